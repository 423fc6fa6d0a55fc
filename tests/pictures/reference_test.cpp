// The reference tool on views whose answer is known: a quad that shows its
// picture texel for pixel, where every filter must come out as the
// reference, and a checkerboard so far and steep that nearest sampling
// turns it into noise while anisotropic filtering gives the even grey of a
// perfect filter.
#include "tests/e2e/harness.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"
#include "tools/run_tool.h"

#include <cmath>

namespace {

class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartXServer(&server));
        dir = MakeTempDir("reference");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        StopXServer(&server);
        RemoveTree(dir);
    }

    int Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {TEXFILTER_REFERENCE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunTool(argv, dir, server.name, &output);
    }
    // Runs the tool on the view the keys make; 1 when it succeeded and its
    // report reads.
    int Measure(const std::string& keys)
    {
        return Run({"--keys", keys, "--save", dir}) == 0 && ParseReferenceReport(output, &report);
    }

    XServer server;
    std::string dir;
    std::string output;
    ReferenceReport report;
};

const char* const filters[] = {"nearest", "bilinear", "trilinear", "anisotropic"};

// Changes by at most 100 * 2 pi / 128, about 4.9, from one texel to the next,
// and repeats every 128 texels, so that the wrap at the quads' edges is as
// smooth as the rest.
Rgb SmoothWaves(int x, int y)
{
    const double step = 2.0 * 3.14159265358979 / 128.0;
    auto level = [](double wave) { return static_cast<unsigned char>(std::lround(128.0 + 100.0 * wave)); };
    return {level(std::sin(step * x)), level(std::cos(step * y)), level(std::sin(step * (x + y)))};
}

// At the starting distance of -5 the quads are 265 * 2 / (2 * 5 * tan 22.5)
// = 127.95 pixels tall in a window 265 pixels high: within a twentieth of a
// pixel of the picture's 128 texels. Each pixel then holds about one texel,
// and the only difference left is where in it the filters look: nearest
// takes the texel under the pixel's centre, up to half a texel from the
// pixel's average, which is at most 2.5 off on this picture; the other
// filters interpolate between the texels and so follow the average to
// within a level.
TEST_F(ReferenceTest, EveryFilterMatchesTheReferenceOnAQuadShownTexelForPixel)
{
    ASSERT_TRUE(WriteTestBmp(dir, 128, 128, SmoothWaves));
    ASSERT_TRUE(WriteTextFile(dir + "/main.ini", "[main]\nwidth=400\nheight=265\n"));
    ASSERT_TRUE(Measure("")) << output;

    const FilterError* left = FindError(report, "nearest", "left");
    const FilterError* right = FindError(report, "nearest", "right");
    ASSERT_TRUE(left && right) << output;
    // Both quads are counted, the pixels of their borders that they only
    // partly cover are not: 127 x 127 of the 128 x 128 they touch.
    EXPECT_EQ(left->pixels, 127 * 127) << output;
    EXPECT_EQ(right->pixels, left->pixels) << output;
    for (const char* filter : filters) {
        const FilterError* error = FindError(report, filter);
        ASSERT_NE(error, nullptr) << filter << "\n" << output;
        EXPECT_EQ(error->pixels, left->pixels + right->pixels) << filter;
        EXPECT_LE(error->meanError, std::string(filter) == "nearest" ? 2.5 : 1.0) << filter << "\n" << output;
        EXPECT_EQ(error->farOffShare, 0.0) << filter << "\n" << output;
    }
}

// A checkerboard of single texels, tilted 60 degrees and moved to a distance
// of -10, where a pixel covers dozens of texels: a perfect filter shows grey
// (127.5), nearest sampling picks black or white, 127.5 off, at every pixel.
TEST_F(ReferenceTest, FarCheckerboardIsNoiseUnderNearestAndGreyUnderAnisotropic)
{
    ASSERT_TRUE(WriteTestBmp(dir, 256, 256, [](int x, int y) {
        return (x + y) % 2 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }));
    ASSERT_TRUE(Measure("Up*60 KP_Subtract*50")) << output;
    EXPECT_EQ(report.angleX, -60);
    EXPECT_NEAR(report.distance, -10.0, 1e-5);

    const FilterError* nearest = FindError(report, "nearest");
    const FilterError* anisotropic = FindError(report, "anisotropic");
    ASSERT_TRUE(nearest && anisotropic) << output;
    EXPECT_GT(nearest->pixels, 1000) << output;
    EXPECT_GT(nearest->meanError, 110.0) << output;
    EXPECT_GT(nearest->farOffShare, 0.95) << output;
    EXPECT_LT(anisotropic->meanError, 8.0) << output;
    EXPECT_LT(anisotropic->farOffShare, 0.01) << output;

    // The reference itself is that grey wherever a quad covers a pixel.
    RgbPicture ideal;
    ASSERT_TRUE(ReadPng(dir + "/reference.png", &ideal));
    EXPECT_EQ(ideal.width, 320);
    EXPECT_EQ(ideal.height, 240);
    long grey = 0, lit = 0;
    for (int y = 0; y < ideal.height; ++y) {
        for (int x = 0; x < ideal.width; ++x) {
            const unsigned char* p = ideal.At(x, y);
            if (p[0] < 100)
                continue;  // background, or a border pixel only partly covered
            ++lit;
            grey += p[0] <= 150 && p[0] == p[1] && p[1] == p[2];
        }
    }
    EXPECT_GT(lit, nearest->pixels / 2);
    EXPECT_EQ(grey, lit);
}

// The view is the program's: its key handler applies the keys, limits
// included, and its projection sizes the window.
TEST_F(ReferenceTest, KeysGoThroughTheProgramsKeyHandler)
{
    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, Checkerboard));
    const struct {
        const char* keys;
        int angleX, angleY;
        double distance;
    } cases[] = {
        {"", 0, 0, -5.0},
        {"Up*100 Right*3", -74, 3, -5.0},
        {"Down*2 Left KP_Add*30", 2, -1, -2.5},
        {"KP_Subtract*200 1 2*3", 0, 0, -20.0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Measure(c.keys)) << c.keys << "\n" << output;
        EXPECT_EQ(report.angleX, c.angleX) << c.keys;
        EXPECT_EQ(report.angleY, c.angleY) << c.keys;
        EXPECT_EQ(report.distance, c.distance) << c.keys;
        EXPECT_EQ(report.width, 320) << c.keys;
        EXPECT_EQ(report.height, 240) << c.keys;
    }
}

TEST_F(ReferenceTest, RefusesWhatItCannotMeasure)
{
    // No picture: the loader's message, and no box waiting for a person.
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(output.find("Failed to open DIB file texture.bmp."), std::string::npos) << output;

    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, Checkerboard));
    for (const char* keys : {"Escape", "Up*0", "Up*x", "Up*-3"}) {
        EXPECT_EQ(Run({"--keys", keys}), 2) << keys;
        EXPECT_NE(output.find("usage:"), std::string::npos) << keys << "\n" << output;
    }
    EXPECT_EQ(Run({"--frobnicate"}), 2);

    // Wider than any driver's largest texture: there is no full-size level
    // to draw the reference from.
    ASSERT_TRUE(WriteTestBmp(dir, 65537, 1, Checkerboard));
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(output.find("refused the full-size picture"), std::string::npos) << output;
    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, Checkerboard));
    EXPECT_EQ(Run({"--save", dir + "/missing"}), 1);
    EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
}

}  // namespace
