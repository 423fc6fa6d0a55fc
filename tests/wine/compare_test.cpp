// The Windows build under Wine against the Linux build on a 1024x768x24
// Xvfb: for the same main.ini, picture and keys, the same log line for
// line, the same screen pixel for pixel, the same boxes and the same close.
//
// Wine is not Windows. Where it is known to differ, the difference is
// allowed here and nowhere else:
// - It refuses a display-mode request that sets only the colour depth
//   (DM_BITSPERPEL), which the program makes for every windowed start, so
//   every start compared here is a fullscreen one at the screen's size, and
//   the windowed start is held to the refusal (WindowedStartTest).
// - It lists 32, 16 and 8 bits per pixel for every size, where our layer
//   offers only the depths that the X screen has visuals for: no depth
//   other than 32 is asked for here.
// - It does not put back a CDS_FULLSCREEN mode when its process is killed;
//   the runs are closed, and tests/e2e covers the killed Linux build.
#include "tests/wine/side_by_side.h"

#include "tests/e2e/startup_log.h"

#include <algorithm>

namespace {

const char kFullscreen[] = "[main]\nwidth=1024\nheight=768\nfullscr=1\n";
const char kFinished[] = "===System initialization finished\n";

class CompareTest : public SideBySideTest<ProgramTest> {
protected:
    // The sample picture of the demo, whose fine patterns show every
    // difference of filtering.
    void WriteSamplePicture()
    {
        std::string printed;
        ASSERT_EQ(RunCommand({{TEXFILTER_MAKE_SAMPLE_EXE, RunPath("texture.bmp")}}, &printed), 0) << printed;
    }

    // Starts the build and waits for its window and first frame.
    Window StartAndWaitForWindow(const std::vector<std::string>& env = {})
    {
        EXPECT_TRUE(StartBuild(env));
        if (!WaitForLog(kFinished)) {
            ADD_FAILURE() << "the start did not finish" << Diagnostics();
            return 0;
        }
        Window window = FindWindow("OpenGL Test");
        EXPECT_NE(window, 0u) << "no window \"OpenGL Test\"" << Diagnostics();
        return window;
    }

    void CloseAndExpectExit(Window window)
    {
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    }
};

// One key pressed `times` times in a row; every press changes the screen.
struct KeyGroup {
    KeySym key;
    int times;
    const char* what;
};

// Tilts, turns, distance steps and filter changes on both sides, each
// compared at every press (PressKeys). The quads are tilted and farther
// before the filters change, so that every filter draws its own picture.
const KeyGroup kSession[] = {
    {XK_Up, 30, "tilt top edges away"},
    {XK_Left, 10, "turn right edges nearer"},
    {XK_KP_Subtract, 8, "farther"},
    {XK_1, 3, "left filter: bilinear, trilinear, anisotropic"},
    {XK_2, 2, "right filter: bilinear, trilinear"},
    {XK_KP_Add, 12, "nearer"},
    {XK_Down, 45, "tilt top edges nearer"},
    {XK_Right, 20, "turn right edges away"},
    {XK_2, 2, "right filter: anisotropic, nearest"},
    {XK_1, 1, "left filter: nearest"},
};

TEST_F(CompareTest, FullscreenStartLogFramesAndKeys)
{
    WriteRunFile("main.ini", kFullscreen);
    ASSERT_NO_FATAL_FAILURE(WriteSamplePicture());
    auto session = [&] {
        Window window = StartAndWaitForWindow();
        ASSERT_NE(window, 0u);
        ASSERT_NO_FATAL_FAILURE(ExpectScreen("the first frame"));
        for (const KeyGroup& group : kSession)
            ASSERT_NO_FATAL_FAILURE(PressKeys(window, group.key, group.times, group.what));
        CloseAndExpectExit(window);
    };
    ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
    ExpectLogsAgree();
}

TEST_F(CompareTest, AltF4ClosesBoth)
{
    WriteRunFile("main.ini", kFullscreen);
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    auto session = [&] {
        Window window = StartAndWaitForWindow();
        ASSERT_NE(window, 0u);
        PressKey(display, window, XK_F4, kAlt);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    };
    ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
    ExpectLogsAgree();
    EXPECT_TRUE(EndsWith(logs[kWindowsBuild], kFinished + std::string("Cleaning up & exit\n...deleting OGLRC\n")));
}

TEST_F(CompareTest, DepthAndStencilBitsGranted)
{
    WriteRunFile("main.ini", std::string(kFullscreen) + "zbuff=24\nstencil=8\n");
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    auto session = [&] {
        Window window = StartAndWaitForWindow();
        ASSERT_NE(window, 0u);
        ASSERT_NO_FATAL_FAILURE(ExpectScreen("the first frame"));
        CloseAndExpectExit(window);
    };
    ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
    ExpectLogsAgree();
    ChosenFormat linuxFormat, wineFormat;
    ASSERT_TRUE(ParseChosenFormat(logs[kLinuxBuild], &linuxFormat));
    ASSERT_TRUE(ParseChosenFormat(logs[kWindowsBuild], &wineFormat));
    EXPECT_EQ(wineFormat.bpp, linuxFormat.bpp);
    EXPECT_EQ(wineFormat.zbuffer, linuxFormat.zbuffer);
    EXPECT_EQ(wineFormat.stencil, linuxFormat.stencil);
    EXPECT_GE(linuxFormat.zbuffer, 24);
    EXPECT_GE(linuxFormat.stencil, 8);
}

// A box shown during the start, before the window: what it says, that
// Return ends it, and the start that goes on after it.
enum PictureFile { kNoFile, kPngFile, kSampleFile };

struct BoxCase {
    const char* name;
    PictureFile picture;
    const char* variable;  // set for the run, or ""
    const char* caption;
    const char* text;
};

void PrintTo(const BoxCase& box, std::ostream* out)
{
    *out << box.name;
}

const BoxCase kBoxes[] = {
    {"NoPicture", kNoFile, "", "Error", "Failed to open DIB file texture.bmp.\n"},
    {"UnreadablePicture", kPngFile, "", "Error", "Unknown DIB file format."},
    {"NoAnisotropicFiltering", kSampleFile, "MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_filter_anisotropic",
     "Skipping filtering...", "\nAnisotropic texture filtering not found !"},
};

class BoxTest : public CompareTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxTest, SameBoxAndStart)
{
    const BoxCase& box = GetParam();
    WriteRunFile("main.ini", kFullscreen);
    if (box.picture == kSampleFile) {
        ASSERT_NO_FATAL_FAILURE(WriteSamplePicture());
    }
    if (box.picture == kPngFile) {
        const char pngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
        WriteRunFile("texture.bmp", std::string(pngStart, sizeof pngStart - 1));
    }
    std::vector<std::string> env;
    if (*box.variable)
        env.push_back(box.variable);
    auto session = [&] {
        ASSERT_TRUE(StartBuild(env));
        ASSERT_NO_FATAL_FAILURE(ExpectBox(box.caption, {box.caption, {box.text, "OK"}}));
        ASSERT_TRUE(WaitForLog(kFinished)) << Diagnostics();
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        ASSERT_NO_FATAL_FAILURE(ExpectScreen("the first frame after the box"));
        CloseAndExpectExit(window);
    };
    ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
    ExpectLogsAgree();
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxTest, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

class FullDiskTest : public CompareTest {
protected:
    void TearDown() override
    {
        UnmountSmallDisk(runDir);
        CompareTest::TearDown();
    }
};

// The disk fills up with the extension string: each build's log ends at
// the line before, and both run on and close as usual.
TEST_F(FullDiskTest, EndsTheLogAtTheLineBefore)
{
    // A page for main.ini, one for the picture and one for the log.
    std::string why = MountSmallDisk(runDir, 3 * 4096);
    if (!why.empty())
        GTEST_SKIP() << why;
    WriteRunFile("main.ini", kFullscreen);
    ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
    auto session = [&] {
        ASSERT_TRUE(StartBuild());
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        ASSERT_NO_FATAL_FAILURE(ExpectScreen("the first frame"));
        CloseAndExpectExit(window);
    };
    ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
    ExpectLogsAgree();
    for (const std::string& log : logs)
        EXPECT_TRUE(EndsWith(log, "Application defined pre-initialization\n")) << log;
}

// Without a main.ini the start is windowed at the desktop's resolution,
// which asks for the colour depth alone: Wine refuses that request, so its
// start fails at the mode change, through the program's path for a refused
// mode, where the Linux build's goes on.
TEST_F(CompareTest, WindowedStartFailsAtTheModeChangeUnderWine)
{
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    RunBuild(kLinuxBuild, [&] {
        Window window = StartAndWaitForWindow();
        ASSERT_NE(window, 0u);
        CloseAndExpectExit(window);
    });
    ASSERT_FALSE(HasFatalFailure());
    RunBuild(kWindowsBuild, [&] {
        ASSERT_TRUE(StartBuild());
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    });

    std::vector<std::string> linuxLines = SplitLines(logs[kLinuxBuild]);
    auto cds = std::find(linuxLines.begin(), linuxLines.end(), "...calling CDS\n");
    ASSERT_NE(cds, linuxLines.end()) << logs[kLinuxBuild];
    std::string failed;
    for (auto line = linuxLines.begin(); line != cds + 1; ++line)
        failed += *line;
    failed += "===FAILED\nCleaning up & exit\n";
    EXPECT_TRUE(LogsAgree(failed, logs[kWindowsBuild], runDir));
    EXPECT_TRUE(EndsWith(logs[kWindowsBuild], "...using current desktop resolution\n...calling CDS\n===FAILED\n"
                                              "Cleaning up & exit\n"));
}

}  // namespace
