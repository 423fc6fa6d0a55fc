// End-to-end harness: runs the real program under a private X server and
// looks at it the way a person would.
//
//   class StartupTest : public ProgramTest {};   // Xvfb 1024x768x24 + run dir
//
//   TEST_F(StartupTest, Closes) {
//       WriteRunFile("main.ini", "[main]\nwidth=640\n");
//       WriteTestBmp(runDir, 64, 64, Checkerboard);
//       ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
//       ASSERT_TRUE(WaitForLog("===System initialization finished\n"));
//       Window window = FindWindow("OpenGL Test");
//       WindowGeometry g = GetWindowGeometry(display, window);
//       ScreenGrab pixels; ASSERT_TRUE(WaitForSettledScreen(display, window, &pixels));
//       PressKey(display, window, XK_Up);
//       PressKey(display, window, XK_F4, kAlt);          // or SendDeleteWindow
//       EXPECT_EQ(WaitForProgramExit(), 0);              // -1: killed after the timeout
//       ChosenFormat format; EXPECT_TRUE(ParseChosenFormat(ReadLog(), &format));
//       EXPECT_TRUE(LinesMatch(SplitLines(ReadLog()), {"===System initialization started\n", ...}));
//   }
//
// The program runs with its run directory as current directory, stdin from
// /dev/null, stdout and stderr to a file beside the run directory (shown when
// a wait fails), DISPLAY set to the test's server, plus the given variables.
// Every wait polls with a timeout (WaitUntil, polling.h); nothing sleeps a
// fixed long time.
#ifndef TEXFILTER_TESTS_E2E_HARNESS_H
#define TEXFILTER_TESTS_E2E_HARNESS_H

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers:
// include this header before any X header.
#include <gtest/gtest.h>

#include "tools/bmp_writer.h"
#include "testing/files.h"
#include "testing/polling.h"
#include "testing/screen_grab.h"
#include "testing/spawn.h"
#include "testing/xclient.h"
#include "testing/xserver.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// --- Files: see files.h; and the test picture ------------------------------

// Writes dir/name as a 24-bit bottom-up BMP (PictureBmp, bmp_writer.h);
// pixel(x, y) gives the colour with y = 0 the top row. 1 on success.
int WriteTestBmp(const std::string& dir, int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                 const char* name = "texture.bmp");

// --- The program's log -----------------------------------------------------

// The log split after each line feed; a last piece without one is kept.
std::vector<std::string> SplitLines(const std::string& text);
// A printf-style pattern against one line: %d matches a signed integer,
// %f a decimal number, %s any text (also empty); the rest must be equal.
int LineMatches(const std::string& pattern, const std::string& line);
// Each pattern against the line at the same place; a failure names the
// first line that differs.
testing::AssertionResult LinesMatch(const std::vector<std::string>& lines, const std::vector<std::string>& patterns);
// 1 when text ends exactly with tail.
int EndsWith(const std::string& text, const std::string& tail);

// The numbers of "...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)".
struct ChosenFormat {
    int number = 0, bpp = 0, zbuffer = 0, stencil = 0;
};
// Finds the line in the log; 1 when it is there and parses.
int ParseChosenFormat(const std::string& log, ChosenFormat* format);

// --- The process: see spawn.h ---------------------------------------------

// Polls the file until it contains text; 1 when it does. Gives up early when
// the process has exited and the text still is not there.
int WaitForFileText(const std::string& path, const std::string& text, ProgramProcess* process,
                    int timeoutMs = kDefaultTimeoutMs);

// --- The X side: see xclient.h and screen_grab.h ---------------------------

// A pixel of a grab as the test pictures give colours.
Rgb ColourAt(const ScreenGrab& grab, int x, int y);

// --- A fixture: one private Xvfb, a run directory, one program run ---------

// The server and the test's connection are XServerTest's.
class ProgramTest : public XServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the run directory.
    void WriteRunFile(const std::string& name, const std::string& contents);
    std::string RunPath(const std::string& name) const { return runDir + "/" + name; }

    // Starts exe (TEXFILTER_EXE or TEXFILTER_FAULTS_EXE) in the run
    // directory on this test's server with the extra variables (as Command's
    // env gives them), its output beside the run directory.
    int StartProgram(const char* exe, const std::vector<std::string>& env = {});
    // The same for a command line, such as a shell that starts the program.
    int StartCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // Waits for text in system.log.
    int WaitForLog(const std::string& text, int timeoutMs = kDefaultTimeoutMs);
    std::string ReadLog() const { return ReadTextFile(RunPath("system.log")); }
    // The exit code, -1 after a timeout (the program is killed).
    int WaitForProgramExit(int timeoutMs = kDefaultTimeoutMs);
    // WaitForTopLevelWindow on this test's server.
    Window FindWindow(const char* name, bool viewable = true, int timeoutMs = kDefaultTimeoutMs);
    // What the program printed, the log and the windows: for failure messages.
    std::string Diagnostics() const;
    // Ends a box such as "Error" by pressing Return in it; 1 when it went.
    int DismissBox(const char* caption);

    std::string testDir;  // holds runDir and the program's output
    std::string runDir;   // the program's current directory
    ProgramProcess program;
};

// A picture for texture.bmp: 8x8-pixel squares of two colours.
Rgb Checkerboard(int x, int y);

#endif
