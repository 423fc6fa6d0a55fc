// What the scene's set-up writes to system.log, checked against what the
// driver itself reports, and the run without anisotropic filtering.
#include "testing/child.h"
#include "tests/e2e_scene/scene_view.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>
#include <sstream>

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace {

struct DriverValues {
    std::string extensions;
    int maxAnisotropy = 0;
    int maxTextureSize = 0;
};

// The extension string, a line feed and the two limits; "" on failure.
std::string QueryDriver(const char* displayName)
{
    // Nothing opened here is closed on any path: the connection, window and context last until the
    // child process that ReadDriverValues starts for this call ends.
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return "";
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual)
        return "";
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes windowAttributes = {};
    // A window whose visual may differ from the root's needs its own colormap and a border pixel,
    // or the server can refuse it with BadMatch. The border pixel is the 0 from the initialiser.
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    Window window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual,
                                  CWColormap | CWBorderPixel, &windowAttributes);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    // The queries below need a current context; without one glGetString gives null.
    if (!context || !glXMakeCurrent(display, window, context))
        return "";
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    GLint maxAnisotropy = 0, maxTextureSize = 0;
    // A driver that does not know this limit raises a GL error and leaves the variable at 0.
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (!extensions)
        return "";
    // The extension names are separated by spaces, so the first line feed marks their end, as in
    // "GL_A GL_B\n16 16384".
    return reinterpret_cast<const char*>(extensions) + std::string("\n") + std::to_string(maxAnisotropy) + " " +
           std::to_string(maxTextureSize);
}

// Asks the test's X server for a legacy OpenGL context, as the program
// does, and reads what the program logs. A child process does it, so that
// the driver's state (and what it keeps until exit) stays out of the test.
int ReadDriverValues(const std::string& displayName, DriverValues* values)
{
    std::string report;
    if (!RunInChild([&] { return QueryDriver(displayName.c_str()); }, &report))
        return 0;
    std::istringstream in(report);
    // An empty report, QueryDriver's sign of failure, makes getline fail and the result 0.
    // Otherwise getline takes the extensions and the two reads take the numbers, 16 and 16384 in
    // the example above.
    return std::getline(in, values->extensions) && in >> values->maxAnisotropy >> values->maxTextureSize;
}

// The lines from "Application defined pre-initialization\n" on.
std::vector<std::string> SceneLines(const std::string& log)
{
    // The lines keep their line feeds, which is why the marker here and the expected lines in the
    // tests end in one.
    std::vector<std::string> lines = SplitLines(log);
    for (size_t n = 0; n < lines.size(); ++n)
        if (lines[n] == "Application defined pre-initialization\n")
            return std::vector<std::string>(lines.begin() + static_cast<long>(n), lines.end());
    return {};
}

bool HasWord(const std::string& list, const std::string& word)
{
    // The added spaces let the first and last words match and keep a longer name from matching its
    // own beginning: "GL_EXT_texture" is not found in a list that holds just
    // "GL_EXT_texture_filter_anisotropic".
    return (" " + list + " ").find(" " + word + " ") != std::string::npos;
}

using SceneLog = SceneTest;

// Whatever the driver (llvmpipe, softpipe, a GPU's), the log holds its own
// extension string and limits, and the level used is a tenth below its
// largest.
TEST_F(SceneLog, NamesTheDriversExtensionsAndLimits)
{
    DriverValues driver;
    ASSERT_TRUE(ReadDriverValues(server.name, &driver));
    if (!HasWord(driver.extensions, "GL_EXT_texture_filter_anisotropic"))
        GTEST_SKIP() << "the driver has no anisotropic filtering: its start is the box's (WithoutAnisotropy...)";
    // The least the extension and OpenGL 1.1 allow.
    EXPECT_GE(driver.maxAnisotropy, 2);
    EXPECT_GE(driver.maxTextureSize, 64);

    ASSERT_TRUE(StartScene(64, 64, Checkerboard)) << Diagnostics();
    char level[64];
    std::snprintf(level, sizeof level, "%f", static_cast<double>(driver.maxAnisotropy) - 0.1);
    const std::vector<std::string> expected = {
        "Application defined pre-initialization\n",
        "Supported extensions: " + driver.extensions + "\n",
        "MAX anisotropy: " + std::to_string(driver.maxAnisotropy) + "\n",
        "MAX Texture side size for this card: " + std::to_string(driver.maxTextureSize) + "\n",
        std::string("Using anisotropy level: ") + level + "\n",
        "===System initialization finished\n",
    };
    std::vector<std::string> lines = SceneLines(ReadLog());
    ASSERT_EQ(lines.size(), expected.size()) << ReadLog();
    for (size_t n = 0; n < lines.size(); ++n)
        EXPECT_EQ(lines[n], expected[n]) << "line " << n;
}

// Mesa reads this variable in the program's environment; the minus sign takes the extension out of
// the list it reports.
const char kWithoutAnisotropy[] = "MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_filter_anisotropic";
const char kBoxCaption[] = "Skipping filtering...";

// The box stops start-up until it is closed: the main window is not shown
// and the log stops at the extension string.
TEST_F(SceneLog, WithoutAnisotropyTheUserIsToldAndThreeFiltersCycle)
{
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE, {kWithoutAnisotropy}));
    ASSERT_TRUE(FindWindow(kBoxCaption)) << Diagnostics();
    std::string logWithBox = ReadLog();
    EXPECT_NE(logWithBox.find("Supported extensions: "), std::string::npos) << logWithBox;
    EXPECT_EQ(logWithBox.find("not found !"), std::string::npos) << logWithBox;
    EXPECT_FALSE(FindTopLevelWindow(display, "OpenGL Test"));
    ASSERT_TRUE(DismissBox(kBoxCaption)) << Diagnostics();
    ASSERT_TRUE(WaitForMainWindow()) << Diagnostics();

    std::vector<std::string> lines = SceneLines(ReadLog());
    EXPECT_TRUE(
        LinesMatch(lines, {"Application defined pre-initialization\n", "Supported extensions: %s\n",
                           "GL_EXT_texture_filter_anisotropic not found !\n",
                           "MAX Texture side size for this card: %d\n", "===System initialization finished\n"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(HasWord(lines[1].substr(0, lines[1].size() - 1), "GL_EXT_texture_filter_anisotropic")) << lines[1];

    ScreenGrab bilinear;
    Press(XK_1);
    ASSERT_TRUE(WaitForChange(start, &bilinear)) << Diagnostics();
    Press(XK_1, 2);
    EXPECT_TRUE(WaitForImage(start)) << "three presses of 1 did not come back to nearest" << Diagnostics();
}

TEST_F(SceneLog, WithoutAnisotropyTheBoxSaysSo)
{
    const std::string record = testDir + "/boxes";
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {kWithoutAnisotropy, "TEXFILTER_BOX_RECORD=" + record}));
    ASSERT_TRUE(DismissBox(kBoxCaption)) << Diagnostics();
    ASSERT_TRUE(WaitForMainWindow()) << Diagnostics();
    // The record holds the caption, \x1f, the box's text and \x1e. The line feed after \x1f
    // belongs to the text. Comparing the whole file also shows that no other box was recorded.
    EXPECT_EQ(ReadTextFile(record), std::string(kBoxCaption) + "\x1f\nAnisotropic texture filtering not found !\x1e");
}

}  // namespace
