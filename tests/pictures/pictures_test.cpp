// `make pictures` as a new user runs it, with no display: every picture, the
// contact sheet and the table are written, and each picture shows what its
// name says.
#include "tests/e2e/harness.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"
#include "tools/run_tool.h"

#include <map>
#include <sys/stat.h>

namespace {

const char* const filters[] = {"nearest", "bilinear", "trilinear", "anisotropic"};

struct Shot {
    const char* file;
    const char* left;
    const char* right;
};

// The tilted view's pictures; the first frame has nearest on both sides.
const Shot tiltedShots[] = {
    {"tilted-left-nearest-right-nearest.png", "nearest", "nearest"},
    {"tilted-left-nearest-right-bilinear.png", "nearest", "bilinear"},
    {"tilted-left-bilinear-right-trilinear.png", "bilinear", "trilinear"},
    {"tilted-left-trilinear-right-anisotropic.png", "trilinear", "anisotropic"},
    {"tilted-left-nearest-right-anisotropic.png", "nearest", "anisotropic"},
};

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("pictures-test");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { RemoveTree(dir); }

    std::string dir;
};

// Columns [0, width / 2) are the left quad's, the rest the right quad's.
long HalfDiffers(const RgbPicture& a, const RgbPicture& b, bool left)
{
    int middle = a.width / 2;
    return left ? DifferingPixels(a, b, 0, middle) : DifferingPixels(a, b, middle, a.width);
}

TEST_F(PicturesTest, WritesEveryPictureShowingWhatItsNameSays)
{
    std::string out = dir + "/pictures";
    std::string output;
    // No display of its own: it starts its own server.
    ASSERT_EQ(RunTool({TEXFILTER_PICTURES_EXE, out}, dir, "", &output), 0) << output;

    std::map<std::string, RgbPicture> pictures;
    for (const char* file :
         {"start-left-nearest-right-nearest.png", "start-reference.png", "tilted-reference.png", "compare.png"})
        ASSERT_TRUE(ReadPng(out + "/" + file, &pictures[file])) << file;
    for (const Shot& shot : tiltedShots)
        ASSERT_TRUE(ReadPng(out + "/" + shot.file, &pictures[shot.file])) << shot.file;
    const RgbPicture& first = pictures["start-left-nearest-right-nearest.png"];
    EXPECT_EQ(first.width, 640);  // demo/main.ini
    EXPECT_EQ(first.height, 480);
    // The sheet holds the reference and the four pairs, one under another.
    EXPECT_GE(pictures["compare.png"].width, first.width);
    EXPECT_GT(pictures["compare.png"].height, 5 * 100);

    // Within the tilted view, a half shows the same pixels in every picture
    // whose name gives it the same filter, and other pixels, thousands of
    // them, where the name gives it another.
    for (bool left : {true, false}) {
        for (const Shot& a : tiltedShots) {
            for (const Shot& b : tiltedShots) {
                std::string filterA = left ? a.left : a.right, filterB = left ? b.left : b.right;
                long differ = HalfDiffers(pictures[a.file], pictures[b.file], left);
                if (filterA == filterB)
                    EXPECT_EQ(differ, 0) << a.file << " ~ " << b.file << (left ? " left" : " right");
                else
                    EXPECT_GT(differ, 1000) << a.file << " ~ " << b.file << (left ? " left" : " right");
            }
        }
    }

    // And each half is what the program's drawing code gives for its filter
    // in that view, drawn here again by the reference tool.
    XServer server;
    ASSERT_TRUE(StartXServer(&server));
    std::string run = dir + "/run";
    std::string frames = dir + "/frames";
    ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(run + "/main.ini", ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini")));
    ASSERT_EQ(RunTool({TEXFILTER_MAKE_SAMPLE_EXE, "texture.bmp"}, run, "", &output), 0) << output;
    int status = RunTool({TEXFILTER_REFERENCE_EXE, "--keys", "Up*60 KP_Subtract*5", "--save", frames}, run, server.name,
                         &output);
    StopXServer(&server);
    ASSERT_EQ(status, 0) << output;
    std::map<std::string, RgbPicture> drawn;
    for (const char* filter : filters)
        ASSERT_TRUE(ReadPng(frames + "/" + filter + ".png", &drawn[filter])) << filter;
    for (const Shot& shot : tiltedShots) {
        for (bool left : {true, false}) {
            std::string named = left ? shot.left : shot.right;
            for (const char* filter : filters) {
                long differ = HalfDiffers(pictures[shot.file], drawn[filter], left);
                if (named == filter)
                    EXPECT_EQ(differ, 0) << shot.file << (left ? " left " : " right ") << filter;
                else
                    EXPECT_GT(differ, 1000) << shot.file << (left ? " left " : " right ") << filter;
            }
        }
    }

    // The table: both views, every filter, every picture named.
    std::string table = ReadTextFile(out + "/errors.md");
    for (const char* text : {"## First frame", "## Tilted", "angleX -60, angleY 0, distance -5.5"})
        EXPECT_NE(table.find(text), std::string::npos) << text << "\n" << table;
    for (const char* filter : filters) {
        size_t first = table.find(std::string("| ") + filter + " | ");
        ASSERT_NE(first, std::string::npos) << filter;
        EXPECT_NE(table.find(std::string("| ") + filter + " | ", first + 1), std::string::npos) << filter;
    }
    for (const Shot& shot : tiltedShots)
        EXPECT_NE(table.find(shot.file), std::string::npos) << shot.file;
}

}  // namespace
