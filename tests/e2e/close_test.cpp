// The program asked to end from outside, at any time: the window manager's
// close request while a start-up box is up, its window destroyed by another
// client, a signal from a shell or a logout. Every way ends through the
// program's one shutdown path: the log ends with the close tail and the
// exit code is 0.
//
// The test build runs here: an X error that the layer does not trap (a
// request on a window someone else destroyed) stops it with the error's
// text, where the shipped program would silently go on.
#include "tests/e2e/harness.h"

#include "tests/e2e/outside_ends.h"
#include "tests/e2e/startup_log.h"

#include <algorithm>
#include <csignal>
#include <cstring>

namespace {

const char kRequired[] = "320*240 32 bpp zbuffer=0 stencil=0 windowed";
const char kWithoutAnisotropy[] = "MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_filter_anisotropic";

class CloseTest : public ProgramTest {
protected:
    std::vector<std::string> FullLog() const { return StartupLog(RealPath(runDir) + "\\main.ini", kRequired, false); }

    // A start asked to end during the scene set-up: the log as far as the
    // scene's lines, the close tail, and nothing after it.
    std::vector<std::string> LogEndedDuringSetUp() const
    {
        std::vector<std::string> log = FullLog();
        log.erase(std::find(log.begin(), log.end(), std::string(kSceneSetUpLines)) + 1, log.end());
        log.push_back("Cleaning up & exit\n");
        log.push_back("...deleting OGLRC\n");
        return log;
    }

    void ExpectLog(const std::vector<std::string>& expected)
    {
        EXPECT_TRUE(LogMatchesStartup(ReadLog(), expected)) << Diagnostics();
    }
};

// A box of the scene set-up, and what brings it up.
struct StartupBox {
    const char* caption;
    bool picture;     // texture.bmp is there
    bool anisotropy;  // the driver offers it
};

void PrintTo(const StartupBox& box, std::ostream* out)
{
    *out << box.caption;
}

class CloseDuringBox : public CloseTest, public ::testing::WithParamInterface<StartupBox> {};

// The close request goes to the main window, still hidden behind the box:
// it is destroyed, Shutdown runs, and the box ends on the quit message.
// What start-up still does after the box must not touch the deleted
// context, and the loop then ends on the quit message.
TEST_P(CloseDuringBox, EndsTheBoxAndThenTheProgram)
{
    const StartupBox& box = GetParam();
    if (box.picture) {
        ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    }
    std::vector<std::string> env;
    if (!box.anisotropy)
        env.push_back(kWithoutAnisotropy);
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, env));
    ASSERT_TRUE(FindWindow(box.caption)) << Diagnostics();
    Window main = FindWindow("OpenGL Test", false);
    ASSERT_NE(main, 0u) << Diagnostics();
    SendDeleteWindow(display, main);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    ExpectLog(LogEndedDuringSetUp());
}

INSTANTIATE_TEST_SUITE_P(Boxes, CloseDuringBox,
                         ::testing::Values(StartupBox{"Skipping filtering...", true, false},
                                           StartupBox{"Error", false, true}),
                         [](const ::testing::TestParamInfo<StartupBox>& info) {
                             return info.param.picture ? "NoAnisotropy" : "NoPicture";
                         });

class EndWhileRunning : public CloseTest, public ::testing::WithParamInterface<OutsideEnd> {};

TEST_P(EndWhileRunning, EndsThroughTheShutdown)
{
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window main = FindWindow("OpenGL Test");
    ASSERT_NE(main, 0u) << Diagnostics();
    GetParam().end(display, main, program.pid);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    ExpectLog(FullLog());
}

INSTANTIATE_TEST_SUITE_P(Ways, EndWhileRunning, ::testing::ValuesIn(kOutsideEnds),
                         [](const ::testing::TestParamInfo<OutsideEnd>& info) { return info.param.name; });

class SignalDuringStartUp : public CloseTest, public ::testing::WithParamInterface<int> {};

// Sent while a start-up box is up, the request waits for the message loop:
// start-up finishes first.
TEST_P(SignalDuringStartUp, TakesEffectOnceTheLoopRuns)
{
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE));
    ASSERT_TRUE(FindWindow("Error")) << Diagnostics();
    ASSERT_EQ(kill(program.pid, GetParam()), 0);
    ASSERT_TRUE(DismissBox("Error")) << Diagnostics();
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    ExpectLog(FullLog());
    EXPECT_NE(ReadLog().find("WARNING ! Texture was not loaded...\n"), std::string::npos) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringStartUp, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

}  // namespace
