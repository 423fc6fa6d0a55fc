// The harness's own pieces that the end-to-end tests lean on: if the log
// patterns matched too much, or the test picture were not a valid BMP, the
// tests built on them would pass or fail for the wrong reason.
#include "harness.h"

#include "platform/dib/dib.h"

#include <cstdlib>

TEST(LogPatterns, MatchLinesLikeTheirFormat)
{
    static const struct {
        const char* pattern;
        const char* line;
        int matches;
    } cases[] = {
        {"...registering window class\n", "...registering window class\n", 1},
        {"...registering window class\n", "...registering window class", 0},
        {"...registering window class\n", "...registering window class\r\n", 0},
        {"...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", "...choosed PFD=12 (bpp=32 zbuffer=24 stencil=8)\n", 1},
        {"...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", "...choosed PFD= (bpp=32 zbuffer=24 stencil=8)\n", 0},
        {"...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", "...choosed PFD=1x (bpp=32 zbuffer=24 stencil=8)\n", 0},
        {"MAX anisotropy: %d\n", "MAX anisotropy: -3\n", 1},
        {"Using anisotropy level: %f\n", "Using anisotropy level: 15.900000\n", 1},
        {"Using anisotropy level: %f\n", "Using anisotropy level: 15.\n", 0},
        {"GL_VENDOR:%s\n", "GL_VENDOR:Mesa\n", 1},
        {"GL_VENDOR:%s\n", "GL_VENDOR:\n", 1},
        {"GL_VENDOR:%s\n", "GL_VENDOR:a\nb\n", 0},
        {"%s:%s\n", "GL_VERSION:4.5 (Compatibility Profile) Mesa 22.3.6\n", 1},
        {"100%%\n", "100%\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineMatches(c.pattern, c.line), c.matches) << c.pattern << " / " << c.line;
}

TEST(LogPatterns, SplitKeepsLineFeedsAndAnUnfinishedLine)
{
    EXPECT_EQ(SplitLines("a\nb\n"), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_EQ(SplitLines("a\n\nrest"), (std::vector<std::string>{"a\n", "\n", "rest"}));
    EXPECT_TRUE(SplitLines("").empty());

    std::string why;
    EXPECT_TRUE(LinesMatch({"x=1\n", "y\n"}, {"x=%d\n", "y\n"}, &why)) << why;
    EXPECT_FALSE(LinesMatch({"x=1\n"}, {"x=%d\n", "y\n"}, &why));
    EXPECT_NE(why.find("line 2"), std::string::npos) << why;
    EXPECT_FALSE(LinesMatch({"x=1\n", "y\n"}, {"x=%d\n"}, &why));
}

TEST(LogPatterns, ChosenFormatParses)
{
    ChosenFormat format;
    ASSERT_TRUE(ParseChosenFormat("a\n...checking for hardware acceleration\n"
                                  "...choosed PFD=7 (bpp=32 zbuffer=24 stencil=8)\nb\n",
                                  &format));
    EXPECT_EQ(format.number, 7);
    EXPECT_EQ(format.bpp, 32);
    EXPECT_EQ(format.zbuffer, 24);
    EXPECT_EQ(format.stencil, 8);
    EXPECT_FALSE(ParseChosenFormat("...choosed PFD=7 (bpp=32)\n", &format));
    EXPECT_FALSE(ParseChosenFormat("nothing\n", &format));
}

// Odd widths need row padding; the loader must see the picture the test
// meant, top row first in the test's terms.
TEST(TestBmp, LoaderReadsWhatWasWritten)
{
    std::string runDir;
    std::string dir = MakeTestDir(&runDir);
    ASSERT_FALSE(dir.empty());
    auto pixel = [](int x, int y) {
        return Rgb{static_cast<unsigned char>(x * 20), static_cast<unsigned char>(y * 30), 77};
    };
    for (int width : {1, 2, 3, 5, 8}) {
        ASSERT_TRUE(WriteTestBmp(runDir, width, 4, pixel));
        RgbImage* image = nullptr;
        ASSERT_EQ(DibReadFile((runDir + "/texture.bmp").c_str(), &image), DIB_OK) << width;
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, 4);
        // The loader's rows run bottom row first.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = image->pixels + ((3 - y) * width + x) * 3;
                EXPECT_EQ((Rgb{p[0], p[1], p[2]}), pixel(x, y)) << "width " << width << " at " << x << "," << y;
            }
        }
        std::free(image->pixels);
        std::free(image);
    }
    RemoveTree(dir);
    EXPECT_FALSE(FileExists(dir));
}
