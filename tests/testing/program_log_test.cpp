// The log's patterns and its reader against known answers: if a pattern
// matched too much, the tests of the log built on it would pass for the
// wrong reason.
#include "testing/program_log.h"

#include <string>
#include <vector>

// Rows of one pattern differ in a single detail, which pins each rule: the line end must be
// exactly a line feed, %d needs a digit and takes a sign, %f needs digits after the point, %s may
// be empty and hold spaces but no line feed, and %% stands for one percent sign.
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

// The pieces joined together give back the text, so an empty line stays as a lone line feed and
// empty text gives no piece at all.
TEST(LogPatterns, SplitKeepsLineFeedsAndAnUnfinishedLine)
{
    EXPECT_EQ(SplitLines("a\nb\n"), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_EQ(SplitLines("a\n\nrest"), (std::vector<std::string>{"a\n", "\n", "rest"}));
    EXPECT_TRUE(SplitLines("").empty());

    EXPECT_TRUE(LinesMatch({"x=1\n", "y\n"}, {"x=%d\n", "y\n"}));
    testing::AssertionResult shorter = LinesMatch({"x=1\n"}, {"x=%d\n", "y\n"});
    EXPECT_FALSE(shorter);
    EXPECT_NE(std::string(shorter.message()).find("line 2"), std::string::npos) << shorter.message();
    // A line left over without a pattern fails too.
    EXPECT_FALSE(LinesMatch({"x=1\n", "y\n"}, {"x=%d\n"}));
}

TEST(LogPatterns, ChosenFormatParses)
{
    ChosenFormat format;
    // Stops here on failure, since the fields checked below would not have been read. The lines
    // around the chosen format must not disturb the search.
    ASSERT_TRUE(ParseChosenFormat("a\n...checking for hardware acceleration\n"
                                  "...choosed PFD=7 (bpp=32 zbuffer=24 stencil=8)\nb\n",
                                  &format));
    EXPECT_EQ(format.number, 7);
    EXPECT_EQ(format.bpp, 32);
    EXPECT_EQ(format.zbuffer, 24);
    EXPECT_EQ(format.stencil, 8);
    // A line cut short after bpp is no match.
    EXPECT_FALSE(ParseChosenFormat("...choosed PFD=7 (bpp=32)\n", &format));
    EXPECT_FALSE(ParseChosenFormat("nothing\n", &format));
}
