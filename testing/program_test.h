// The fixture of the tests that run the real program: a private X server
// and the test's connection (XServerTest), a run directory, and the program
// started there, its log read, its windows found, its boxes answered.
//
//   class StartupTest : public ProgramTest {};   // Xvfb 1024x768x24 + run dir
//
//   TEST_F(StartupTest, Closes) {
//       WriteRunFile("main.ini", "[main]\nwidth=640\n");
//       ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
//       ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
//       Window window = FindWindow("OpenGL Test");
//       ScreenGrab pixels; ASSERT_TRUE(WaitForSettledScreen(display, window, &pixels));
//       PressKey(display, window, XK_Up);
//       PressKey(display, window, XK_F4, kAlt);          // or SendDeleteWindow
//       EXPECT_EQ(WaitForProgramExit(), 0);              // -1: killed after the timeout
//   }
//
// The program runs with its run directory as current directory, stdin from
// /dev/null, stdout and stderr to a file beside the run directory (shown when
// a wait fails), DISPLAY set to the test's server, plus the given variables.
// Every wait polls with a timeout (WaitUntil, polling.h); nothing sleeps a
// fixed long time.
#ifndef TEXFILTER_TESTING_PROGRAM_TEST_H
#define TEXFILTER_TESTING_PROGRAM_TEST_H

// GoogleTest and the server before any other X header (see xserver.h).
#include "testing/xserver.h"

#include "testing/files.h"
#include "testing/program_log.h"
#include "testing/screen_grab.h"
#include "testing/spawn.h"
#include "testing/xclient.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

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

#endif
