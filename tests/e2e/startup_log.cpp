/*
 * Builds the list of log lines a start should leave and compares a real log with it. StartupLog
 * gives the full list for a start and a normal close, and FailedStartupLog cuts such a list short
 * at a given step and adds the failure ending. LogMatchesStartup takes either list. Where the list
 * holds the scene placeholder, it compares the lines before and after it one by one and checks
 * those in between for shape only.
 */
#include "tests/e2e/startup_log.h"

#include "tests/e2e/harness.h"

#include <algorithm>

// Found by its text, not its address, so it must differ from every real entry in the list.
const char kSceneSetUpLines[] = "<scene set-up>";

// A text that may hold a '%', as a pattern that matches only itself.
static std::string Literal(const std::string& text)
{
    std::string pattern;
    // A path such as "/tmp/50%d" becomes "/tmp/50%%d", so its "%d" is not taken for a number to
    // fill in.
    for (char c : text)
        pattern += c == '%' ? std::string("%%") : std::string(1, c);
    return pattern;
}

std::vector<std::string> StartupLog(const std::string& iniPath, const std::string& required, bool fullscreen)
{
    // Only iniPath is escaped; required goes in as it is, so a '%' in it would count as part of a
    // pattern.
    return {
        "===System initialization started\n",
        "Reading config values\n",
        "...trying to use : " + Literal(iniPath) + "\n",
        "...required : " + required + "\n",
        "System Init:\n",
        "...registering window class\n",
        "...setting desired video mode\n",
        fullscreen ? "...trying fullscreen\n" : "...using current desktop resolution\n",
        "...calling CDS\n",
        "...creating window\n",
        "Initializing OpenGL subsystem\n",
        "...getting DC\n",
        "...choosing desired PF\n",
        "...getting information about PF\n",
        "...checking for hardware acceleration\n",
        "...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n",
        "...setting pixel format\n",
        "...creating OGLRC\n",
        "...making current\n",
        "...driver stats:\n",
        "GL_VENDOR:%s\n",
        "GL_RENDERER:%s\n",
        "GL_VERSION:%s\n",
        "Application defined pre-initialization\n",
        kSceneSetUpLines,
        "===System initialization finished\n",
        "Cleaning up & exit\n",
        "...deleting OGLRC\n",
    };
}

std::vector<std::string> FailedStartupLog(const std::vector<std::string>& startup, const std::string& lastStep,
                                          bool contextExists)
{
    std::vector<std::string> failed;
    // Compares whole entries as text, so lastStep must be spelled as in the list, with its line
    // feed.
    auto last = std::find(startup.begin(), startup.end(), lastStep);
    // The step itself is kept: failing at "...registering window class\n", the sixth entry, leaves
    // six lines before "===FAILED\n".
    if (last != startup.end())
        failed.assign(startup.begin(), last + 1);
    failed.push_back("===FAILED\n");
    failed.push_back("Cleaning up & exit\n");
    if (contextExists)
        failed.push_back("...deleting OGLRC\n");
    return failed;
}

// The anisotropy detection and the picture write a few lines whose order
// and values are the scene's business; here only their shape counts.
static testing::AssertionResult SceneLinesHaveTheirShape(const std::vector<std::string>& lines)
{
    static const char* const shapes[] = {
        "MAX anisotropy: %d\n",
        "GL_EXT_texture_filter_anisotropic not found !\n",
        "MAX Texture side size for this card: %d\n",
        "Using anisotropy level: %f\n",
        "WARNING ! Texture was not loaded...\n",
    };
    if (lines.empty() || !LineMatches("Supported extensions: %s\n", lines[0]))
        return testing::AssertionFailure() << "the scene set-up does not begin with the extension string";
    for (size_t n = 1; n < lines.size(); ++n) {
        bool known = std::any_of(std::begin(shapes), std::end(shapes),
                                 [&](const char* shape) { return LineMatches(shape, lines[n]); });
        if (!known)
            return testing::AssertionFailure() << "unexpected scene set-up line: " << lines[n];
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult LogMatchesStartup(const std::string& log, const std::vector<std::string>& expected)
{
    std::vector<std::string> lines = SplitLines(log);
    auto scene = std::find(expected.begin(), expected.end(), std::string(kSceneSetUpLines));
    // A list cut before the scene set-up has no placeholder, so the whole log is compared line by
    // line.
    if (scene == expected.end())
        return LinesMatch(lines, expected);

    // The scene's lines run from after the heading before them to the
    // line that follows them in the list.
    std::vector<std::string> before(expected.begin(), scene);
    std::vector<std::string> after(scene + 1, expected.end());
    // Keeps head and tail from overlapping and leaves the scene at least one line. A full list has
    // 24 entries before the placeholder and 3 after, so 28 lines are the least; a log of 30 gives
    // the scene 3.
    if (lines.size() < before.size() + after.size() + 1)
        return testing::AssertionFailure() << "the log is too short: " << lines.size() << " lines";
    std::vector<std::string> head(lines.begin(), lines.begin() + static_cast<long>(before.size()));
    std::vector<std::string> tail(lines.end() - static_cast<long>(after.size()), lines.end());
    std::vector<std::string> middle(lines.begin() + static_cast<long>(before.size()),
                                    lines.end() - static_cast<long>(after.size()));
    testing::AssertionResult headMatches = LinesMatch(head, before);
    if (!headMatches)
        return headMatches;
    testing::AssertionResult tailMatches = LinesMatch(tail, after);
    if (!tailMatches)
        return testing::AssertionFailure() << "after the scene set-up, " << tailMatches.message();
    return SceneLinesHaveTheirShape(middle);
}
