// Pictures the program cannot load, and pictures of awkward sizes.
#include "tests/e2e_scene/scene_view.h"

#include <cstdlib>

namespace {

struct Unloadable {
    const char* name;
    bool present;
    std::string contents;
    const char* boxText;
};

// A PNG's signature and the start of its header chunk.
const char pngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0";

const Unloadable unloadable[] = {
    {"Missing", false, "", "Failed to open DIB file texture.bmp.\n"},
    {"Empty", true, "", "Failed to open DIB file texture.bmp.\n"},
    {"Png", true, std::string(pngStart, sizeof pngStart - 1), "Unknown DIB file format."},
};

void PrintTo(const Unloadable& c, std::ostream* out)
{
    *out << c.name;
}

class UnloadablePicture : public SceneTest, public testing::WithParamInterface<Unloadable> {};

// The loader's box, the warning, and both quads plain white.
TEST_P(UnloadablePicture, ShowsTheErrorBoxAndDrawsWhiteQuads)
{
    const Unloadable& c = GetParam();
    if (c.present)
        WriteRunFile("texture.bmp", c.contents);
    const std::string record = testDir + "/boxes";
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {"TEXFILTER_BOX_RECORD=" + record}));
    ASSERT_TRUE(DismissBox("Error")) << Diagnostics();
    ASSERT_TRUE(WaitForMainWindow()) << Diagnostics();
    EXPECT_EQ(ReadTextFile(record), std::string("Error\x1f") + c.boxText + "\x1e");

    std::vector<std::string> lines = SplitLines(ReadLog());
    ASSERT_GE(lines.size(), 3u) << ReadLog();
    EXPECT_TRUE(LinesMatch({lines.end() - 3, lines.end()},
                           {"MAX Texture side size for this card: %d\n", "WARNING ! Texture was not loaded...\n",
                            "===System initialization finished\n"}));

    for (double centre : {kLeftQuad, kRightQuad}) {
        ScreenRect quad = ProjectFacingQuad(View(), centre);
        for (int y = static_cast<int>(quad.top) + 1; y < static_cast<int>(quad.bottom); ++y)
            for (int x = static_cast<int>(quad.left) + 1; x < static_cast<int>(quad.right); ++x)
                ASSERT_EQ(ColourAt(start, x, y), (Rgb{255, 255, 255})) << "(" << x << ", " << y << ")";
    }
    EXPECT_EQ(ColourAt(start, kClientWidth / 2, kClientHeight / 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(ColourAt(start, 2, 2), (Rgb{0, 0, 0}));

    // The filter keys still step the modes, with nothing to show for it.
    Press(XK_1);
    Press(XK_2, 3);
    ScreenGrab now;
    ASSERT_TRUE(WaitForKeysHandled(&now)) << Diagnostics();
    EXPECT_TRUE(now == start);
}

INSTANTIATE_TEST_SUITE_P(Pictures, UnloadablePicture, testing::ValuesIn(unloadable),
                         [](const testing::TestParamInfo<Unloadable>& info) { return info.param.name; });

// Blocks of 15 colours, 5 across and 3 down.
const int kBlocksAcross = 5;
const int kBlocksDown = 3;

Rgb BlockColour(int column, int row)
{
    static const Rgb colours[kBlocksDown][kBlocksAcross] = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}},
        {{255, 0, 255}, {255, 128, 0}, {128, 0, 255}, {0, 128, 0}, {255, 255, 255}},
        {{128, 128, 128}, {0, 0, 128}, {128, 0, 0}, {0, 255, 128}, {255, 128, 255}},
    };
    return colours[row][column];
}

struct OddSize {
    const char* name;
    int width, height;
};

void PrintTo(const OddSize& size, std::ostream* out)
{
    *out << size.name;
}

class OddSizedPicture : public SceneTest, public testing::WithParamInterface<OddSize> {
protected:
    // The middle of every block on a quad: each must be the block's colour,
    // within tolerance for the filters that blend.
    void ExpectBlocks(const ScreenGrab& image, double centre, int tolerance, const char* what)
    {
        ScreenRect quad = ProjectFacingQuad(View(), centre);
        for (int row = 0; row < kBlocksDown; ++row) {
            for (int column = 0; column < kBlocksAcross; ++column) {
                int x = static_cast<int>(quad.left + (column + 0.5) / kBlocksAcross * (quad.right - quad.left));
                int y = static_cast<int>(quad.top + (row + 0.5) / kBlocksDown * (quad.bottom - quad.top));
                Rgb seen = ColourAt(image, x, y);
                Rgb expected = BlockColour(column, row);
                bool close = std::abs(seen.r - expected.r) <= tolerance && std::abs(seen.g - expected.g) <= tolerance &&
                             std::abs(seen.b - expected.b) <= tolerance;
                EXPECT_TRUE(close) << what << ": block " << column << ", " << row << " at (" << x << ", " << y
                                   << ") is " << seen << ", expected " << expected;
            }
        }
    }
};

TEST_P(OddSizedPicture, IsDrawnWithoutGarbage)
{
    const OddSize& size = GetParam();
    auto picture = [&](int x, int y) {
        return BlockColour(x * kBlocksAcross / size.width, y * kBlocksDown / size.height);
    };
    ASSERT_TRUE(StartScene(size.width, size.height, picture)) << Diagnostics();
    ExpectBlocks(start, kLeftQuad, 0, "nearest, left");
    ExpectBlocks(start, kRightQuad, 0, "nearest, right");

    // Trilinear on the left, anisotropic on the right: built by GLU from the
    // same rows.
    Press(XK_1, 2);
    Press(XK_2, 3);
    ScreenGrab mipmapped;
    ASSERT_TRUE(WaitForKeysHandled(&mipmapped)) << Diagnostics();
    ExpectBlocks(mipmapped, kLeftQuad, 8, "trilinear, left");
    ExpectBlocks(mipmapped, kRightQuad, 8, "anisotropic, right");
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddSizedPicture,
                         testing::Values(OddSize{"Width100", 100, 60}, OddSize{"Width102", 102, 60}),
                         [](const testing::TestParamInfo<OddSize>& info) { return info.param.name; });

// The start a new user sees: the generator's picture in the run directory,
// on both quads, upright. Nearest filtering picks whole texels, so a point
// well inside one of the picture's plain areas shows its colour exactly.
using SamplePicture = SceneTest;

TEST_F(SamplePicture, TheProgramOpensOnItUpright)
{
    std::string printed;
    ASSERT_EQ(RunCommand({{TEXFILTER_MAKE_SAMPLE_EXE, RunPath("texture.bmp")}}, &printed), 0) << printed;
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE)) << Diagnostics();
    ASSERT_TRUE(WaitForMainWindow()) << Diagnostics();
    EXPECT_EQ(FindTopLevelWindow(display, "Error"), 0u);

    const int side = 512;
    const struct {
        const char* name;
        int x, y;  // a texel of the picture, y from the top
        Rgb colour;
    } areas[] = {
        {"the yellow behind the mark, top left", 8, 6, {255, 210, 0}},
        {"the mark's top stroke", 64, 28, {0, 0, 0}},
        {"the first band, bottom right", 272, 320, {230, 30, 30}},
        {"the last band", 496, 320, {240, 40, 180}},
    };
    for (double centre : {kLeftQuad, kRightQuad}) {
        ScreenRect quad = ProjectFacingQuad(View(), centre);
        for (const auto& area : areas) {
            int x = static_cast<int>(quad.left + (area.x + 0.5) / side * (quad.right - quad.left));
            int y = static_cast<int>(quad.top + (area.y + 0.5) / side * (quad.bottom - quad.top));
            EXPECT_EQ(ColourAt(start, x, y), area.colour) << area.name << " at (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
