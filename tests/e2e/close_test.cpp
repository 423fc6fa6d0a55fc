// The program asked to end from outside, while it runs or while a start-up
// box is up: the window manager's close request, its window destroyed by
// another client, its connection killed by another client, a signal from a
// shell or a logout. Every way ends through the program's one shutdown
// path: the log ends with the close tail and the exit code is 0.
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
#include <ctime>
#include <sstream>
#include <tuple>
#include <unistd.h>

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

// As `xdotool windowkill` and xkill do it: the server closes the program's
// connection. Were the mode changed, the watcher would put it back.
void KillConnection(Display* display, Window main, pid_t)
{
    XKillClient(display, main);
    XSync(display, False);
}

std::vector<OutsideEnd> EveryOutsideEnd()
{
    std::vector<OutsideEnd> ends = kOutsideEnds;
    ends.push_back({"ConnectionKilledByAnotherClient", KillConnection});
    return ends;
}

// The processor time the process has used so far, in seconds; -1 when
// /proc does not tell.
double ProcessorSeconds(pid_t pid)
{
    std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which may hold spaces and
    // parentheses; utime and stime are the 12th and 13th of them.
    size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int n = 1; n <= 13 && fields >> field; ++n) {
        if (n >= 12)
            ticks += std::stoull(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time the program uses during a second of wall time, as a
// share of it.
double ShareOfAProcessor(pid_t pid)
{
    double start = Now();
    double used = ProcessorSeconds(pid);
    timespec second = {1, 0};
    nanosleep(&second, nullptr);
    return (ProcessorSeconds(pid) - used) / (Now() - start);
}

// A box of the scene set-up, and what brings it up.
struct StartupBox {
    const char* name;
    const char* caption;
    bool picture;     // texture.bmp is there
    bool anisotropy;  // the driver offers it
};

void PrintTo(const StartupBox& box, std::ostream* out)
{
    *out << box.name;
}

const StartupBox kStartupBoxes[] = {
    {"NoAnisotropy", "Skipping filtering...", true, false},
    {"NoPicture", "Error", false, true},
};

class CloseDuringBox : public CloseTest, public ::testing::WithParamInterface<std::tuple<StartupBox, OutsideEnd>> {
protected:
    // Starts the program and waits for the box; 1 when it is up.
    int StartWithBox(const StartupBox& box)
    {
        if (box.picture && !WriteTestBmp(runDir, 64, 64, Checkerboard))
            return 0;
        std::vector<std::string> env;
        if (!box.anisotropy)
            env.push_back(kWithoutAnisotropy);
        return StartProgram(TEXFILTER_FAULTS_EXE, env) && FindWindow(box.caption) != 0;
    }
};

// Every way of asking the program to end from outside, taken while a
// start-up box is up and nobody is there to click it. The box waits on the
// server and the close signals together, costing no processor while it is
// up (a loop that polls, or one that wakes for a signal without taking it,
// keeps one busy). The close goes to the main window, still hidden behind
// the box, which is destroyed (or gone with its connection); Shutdown runs,
// and the box ends on the quit message at once, with no key pressed. What
// start-up still does after the box must not touch the deleted context,
// and the loop then ends on the quit message.
TEST_P(CloseDuringBox, EndsTheBoxAndThenTheProgram)
{
    const auto& [box, end] = GetParam();
    ASSERT_TRUE(StartWithBox(box)) << Diagnostics();
    Window main = FindWindow("OpenGL Test", false);
    ASSERT_NE(main, 0u) << Diagnostics();
    EXPECT_LT(ShareOfAProcessor(program.pid), 0.25) << "the box does not sleep";
    end.end(display, main, program.pid);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    ExpectLog(LogEndedDuringSetUp());
}

INSTANTIATE_TEST_SUITE_P(Boxes, CloseDuringBox,
                         ::testing::Combine(::testing::ValuesIn(kStartupBoxes), ::testing::ValuesIn(EveryOutsideEnd())),
                         [](const ::testing::TestParamInfo<CloseDuringBox::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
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

INSTANTIATE_TEST_SUITE_P(Ways, EndWhileRunning, ::testing::ValuesIn(EveryOutsideEnd()),
                         [](const ::testing::TestParamInfo<OutsideEnd>& info) { return info.param.name; });

}  // namespace
