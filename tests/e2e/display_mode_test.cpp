// Real resolution changes: the program on a private Xorg with the dummy
// driver, which starts at 1024x768 and also offers 800x600 and 640x480.
// While the program runs the screen is in its mode; once it has exited the
// screen is back at 1024x768, also after a start that failed past the
// mode change and after the program was killed. Last, an Xvfb without
// RandR, whose one size is the only one a fullscreen start can have.
#include "tests/e2e/harness.h"

#include "tests/e2e/outside_ends.h"
#include "tests/e2e/startup_log.h"
#include "tests/e2e/xorg_program_test.h"

#include <X11/Xatom.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

struct ModeSize {
    int width, height;
};

void PrintTo(const ModeSize& size, std::ostream* out)
{
    *out << size.width << "x" << size.height;
}

class FullscreenModeTest : public XorgProgramTest, public ::testing::WithParamInterface<ModeSize> {};

TEST_P(FullscreenModeTest, SwitchesForTheRunAndBackAtExit)
{
    const ModeSize size = GetParam();
    const std::string wxh = std::to_string(size.width) + "x" + std::to_string(size.height);
    WriteRunFile("main.ini", "[main]\nwidth=" + std::to_string(size.width) + "\nheight=" + std::to_string(size.height) +
                                 "\nfullscr=1\n");
    // The watcher held idle: the mode that is back at exit is the program's
    // own doing.
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {"TEXFILTER_FAULT=idle-watcher"}));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();

    EXPECT_EQ(ScreenSize(), wxh);
    WindowGeometry area = GetWindowGeometry(display, window);
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.width, size.width);
    EXPECT_EQ(area.height, size.height);

    SendDeleteWindow(display, window);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_EQ(ScreenSize(), "1024x768");

    char required[80];
    std::snprintf(required, sizeof required, "%d*%d 32 bpp zbuffer=0 stencil=0 fullscreen", size.width, size.height);
    EXPECT_TRUE(LogMatchesStartup(ReadLog(), StartupLog(IniPath(), required, true))) << Diagnostics();
}

// 1024x768 is the size the screen has already: nothing changes.
INSTANTIATE_TEST_SUITE_P(Sizes, FullscreenModeTest,
                         ::testing::Values(ModeSize{800, 600}, ModeSize{640, 480}, ModeSize{1024, 768}),
                         [](const ::testing::TestParamInfo<ModeSize>& info) {
                             return "Mode" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The state letter of a process from /proc ('T' while it is stopped); 0
// when it cannot be read.
char ProcessState(pid_t pid)
{
    char stat[512] = {};
    if (std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        size_t got = std::fread(stat, 1, sizeof stat - 1, file);
        stat[got] = 0;
        std::fclose(file);
    }
    // The state follows the command name, which may hold parentheses.
    const char* nameEnd = std::strrchr(stat, ')');
    char state = 0;
    return nameEnd && std::sscanf(nameEnd + 1, " %c", &state) == 1 ? state : 0;
}

struct ShutdownRestore {
    const char* name;
    const char* faults;        // TEXFILTER_FAULT
    const char* whileStopped;  // the screen after Shutdown, before the exit hook
};

void PrintTo(const ShutdownRestore& row, std::ostream* out)
{
    *out << row.name;
}

class ShutdownRestoreTest : public XorgProgramTest, public ::testing::WithParamInterface<ShutdownRestore> {};

// Shutdown puts the first mode back itself, before the process ends: the
// program is stopped in its exit hook, before that hook's own restore, with
// the watcher held idle, and the screen is looked at then. A Shutdown
// without the restore shows there as the program's mode, and the exit hook
// alone then puts the first mode back.
TEST_P(ShutdownRestoreTest, ShowsTheFirstModeBeforeTheProcessEnds)
{
    const ShutdownRestore& row = GetParam();
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {std::string("TEXFILTER_FAULT=") + row.faults}));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    ASSERT_EQ(ScreenSize(), "800x600");

    SendDeleteWindow(display, window);
    ASSERT_TRUE(WaitUntil([&] { return ProcessState(program.pid) == 'T'; }, kDefaultTimeoutMs))
        << "the program did not stop at exit" << Diagnostics();
    EXPECT_TRUE(EndsWith(ReadLog(), "Cleaning up & exit\n...deleting OGLRC\n")) << Diagnostics();
    EXPECT_EQ(ScreenSize(), row.whileStopped);

    kill(program.pid, SIGCONT);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_EQ(ScreenSize(), "1024x768");
}

INSTANTIATE_TEST_SUITE_P(
    Shutdowns, ShutdownRestoreTest,
    ::testing::Values(ShutdownRestore{"Restoring", "idle-watcher,stop-at-exit", "1024x768"},
                      ShutdownRestore{"WithoutTheRestore", "idle-watcher,stop-at-exit,no-restore", "800x600"}),
    [](const ::testing::TestParamInfo<ShutdownRestore>& info) { return std::string(info.param.name); });

// The mapped top-level window of a process, by its _NET_WM_PID; 0 when
// there is none.
Window WindowOfProcess(Display* display, pid_t pid)
{
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    for (Window window : TopLevelWindows(display)) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        XWindowAttributes attributes;
        bool found = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                        &remaining, &data) == Success &&
                     data && items == 1 && *reinterpret_cast<long*>(data) == pid &&
                     XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        if (data)
            XFree(data);
        if (found)
            return window;
    }
    return 0;
}

// How one of two programs ends.
enum Ending { kClosed, kKilled, kCrashed };

struct TwoPrograms {
    const char* name;
    bool firstStartedEndsFirst;
    Ending first, second;  // the endings in the order they happen
};

void PrintTo(const TwoPrograms& row, std::ostream* out)
{
    *out << row.name;
}

class TwoProgramsTest : public XorgProgramTest, public ::testing::WithParamInterface<TwoPrograms> {
protected:
    void TearDown() override
    {
        KillProcess(&other);
        XorgProgramTest::TearDown();
    }

    // Ends a program as the row says and waits for it to go.
    void End(ProgramProcess* process, Ending ending)
    {
        if (ending == kClosed) {
            Window window = WindowOfProcess(display, process->pid);
            ASSERT_NE(window, 0u) << Diagnostics();
            SendDeleteWindow(display, window);
            EXPECT_EQ(WaitForExit(process), 0) << Diagnostics();
        } else {
            kill(process->pid, ending == kKilled ? SIGKILL : SIGSEGV);
            EXPECT_NE(WaitForExit(process), 0);
        }
    }

    ProgramProcess other;
};

// The first program switches to 800x600, the second, started while the
// first runs, to 640x480. However they end and in whichever order, the
// screen is back at the desktop's 1024x768 once both are gone: the mode to
// go back to is the desktop's, not the one the second program found.
TEST_P(TwoProgramsTest, TheDesktopModeIsBackAfterTheLast)
{
    const TwoPrograms& row = GetParam();
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    ASSERT_EQ(ScreenSize(), "800x600");

    const std::string otherDir = testDir + "/other";
    ASSERT_EQ(mkdir(otherDir.c_str(), 0700), 0);
    ASSERT_TRUE(WriteTextFile(otherDir + "/main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n"));
    ASSERT_TRUE(WriteTestBmp(otherDir, 16, 16, Checkerboard));
    ASSERT_TRUE(StartProcess(&other, TEXFILTER_EXE, otherDir, server.name.c_str(), {}, testDir + "/other-output"));
    ASSERT_TRUE(WaitForFileText(otherDir + "/system.log", "===System initialization finished\n", &other))
        << ReadTextFile(otherDir + "/system.log") << ReadTextFile(testDir + "/other-output");
    ASSERT_EQ(ScreenSize(), "640x480");

    End(row.firstStartedEndsFirst ? &program : &other, row.first);
    End(row.firstStartedEndsFirst ? &other : &program, row.second);
    EXPECT_EQ(WaitForScreenSize("1024x768"), "1024x768");
}

INSTANTIATE_TEST_SUITE_P(Endings, TwoProgramsTest,
                         ::testing::Values(TwoPrograms{"FirstClosedFirst", true, kClosed, kClosed},
                                           TwoPrograms{"SecondClosedFirst", false, kClosed, kClosed},
                                           TwoPrograms{"FirstKilledSecondClosed", true, kKilled, kClosed},
                                           TwoPrograms{"SecondKilledFirstClosed", false, kKilled, kClosed},
                                           TwoPrograms{"FirstClosedSecondCrashes", true, kClosed, kCrashed},
                                           TwoPrograms{"SecondCrashesFirstKilled", false, kCrashed, kKilled}),
                         [](const ::testing::TestParamInfo<TwoPrograms>& info) {
                             return std::string(info.param.name);
                         });

// Ended from outside, the program still leaves through Shutdown, which puts
// the first mode back itself: seen with the watcher held idle and the
// program stopped in its exit hook, before that hook's own restore.
class OutsideEndTest : public XorgProgramTest, public ::testing::WithParamInterface<OutsideEnd> {};

TEST_P(OutsideEndTest, RestoresTheModeThroughShutdown)
{
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {"TEXFILTER_FAULT=idle-watcher,stop-at-exit"}));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    ASSERT_EQ(ScreenSize(), "800x600");

    GetParam().end(display, window, program.pid);
    ASSERT_TRUE(WaitUntil([&] { return ProcessState(program.pid) == 'T'; }, kDefaultTimeoutMs))
        << "the program did not stop at exit" << Diagnostics();
    EXPECT_TRUE(EndsWith(ReadLog(), "Cleaning up & exit\n...deleting OGLRC\n")) << Diagnostics();
    EXPECT_EQ(ScreenSize(), "1024x768");
    kill(program.pid, SIGCONT);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Ends, OutsideEndTest, ::testing::ValuesIn(kOutsideEnds),
                         [](const ::testing::TestParamInfo<OutsideEnd>& info) { return std::string(info.param.name); });

// The mode is changed, then the window cannot be made: Shutdown puts the
// screen back although the start failed.
TEST_F(XorgProgramTest, FailedStartAfterTheModeChangeRestoresTheMode)
{
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {"TEXFILTER_FAULT=CreateWindowExA"}));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_TRUE(EndsWith(ReadLog(), "...calling CDS\n...creating window\n===FAILED\nCleaning up & exit\n"))
        << Diagnostics();
    EXPECT_EQ(ScreenSize(), "1024x768");
}

// Killed, the program runs none of its own clean-up; the screen still goes
// back, as it does however a process with a fullscreen mode ends on Win32.
TEST_F(XorgProgramTest, KilledProgramStillGetsTheFirstModeBack)
{
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    ASSERT_NE(FindWindow("OpenGL Test"), 0u) << Diagnostics();
    EXPECT_EQ(ScreenSize(), "800x600");
    KillProcess(&program);
    EXPECT_EQ(program.exitCode, 128 + SIGKILL);
    EXPECT_EQ(WaitForScreenSize("1024x768"), "1024x768");
}

// The box of a picture that cannot be loaded comes up after the switch to
// 640x480: it is centred on the screen as it is then, its OK button on it.
TEST_F(XorgProgramTest, BoxIsPlacedForTheModeInForce)
{
    ASSERT_EQ(unlink(RunPath("texture.bmp").c_str()), 0);
    WriteRunFile("main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    Window box = FindWindow("Error");
    ASSERT_NE(box, 0u) << Diagnostics();
    ASSERT_EQ(ScreenSize(), "640x480");
    WindowGeometry area = GetWindowGeometry(display, box);
    EXPECT_NEAR(area.x + area.width / 2, 320, 1);
    EXPECT_NEAR(area.y + area.height / 2, 240, 1);
    Window okButton = FindChildWindow(display, box, "OK");
    ASSERT_NE(okButton, 0u);
    WindowGeometry button = GetWindowGeometry(display, okButton);
    EXPECT_GE(button.x, 0);
    EXPECT_GE(button.y, 0);
    EXPECT_LE(button.x + button.width, 640);
    EXPECT_LE(button.y + button.height, 480);
    ASSERT_TRUE(DismissBox("Error")) << Diagnostics();
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    SendDeleteWindow(display, FindWindow("OpenGL Test"));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
}

// The screen has depth 24 and no visual of 16 bits: a windowed start that
// asks for 16 bits per pixel is refused at the mode change, and the screen
// is left as it was.
TEST_F(XorgProgramTest, WindowedDepthTheScreenCannotShowIsRefused)
{
    WriteRunFile("main.ini", "[main]\ndepth=16\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_TRUE(EndsWith(ReadLog(), "...using current desktop resolution\n...calling CDS\n===FAILED\n"
                                    "Cleaning up & exit\n"))
        << Diagnostics();
    EXPECT_EQ(ScreenSize(), "1024x768");
}

}  // namespace

namespace {

// Without RandR the screen has the one size it was started with: a
// fullscreen start of that size runs on it, any other size is refused at
// the mode change, also one of the right width or the right height.
struct NoRandrSize {
    int width, height;
    bool runs;
};

void PrintTo(const NoRandrSize& size, std::ostream* out)
{
    *out << size.width << "x" << size.height;
}

class NoRandrProgramTest : public ProgramTest, public ::testing::WithParamInterface<NoRandrSize> {
protected:
    XServerOptions ServerOptions() const override
    {
        XServerOptions options;
        options.xvfbOptions = {"-extension", "RANDR"};
        return options;
    }
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        int opcode = 0, eventBase = 0, errorBase = 0;
        ASSERT_FALSE(XQueryExtension(display, "RANDR", &opcode, &eventBase, &errorBase)) << "the server has RandR";
        ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
    }
};

TEST_P(NoRandrProgramTest, RunsOnlyAtTheScreensOwnSize)
{
    const NoRandrSize size = GetParam();
    WriteRunFile("main.ini", "[main]\nwidth=" + std::to_string(size.width) + "\nheight=" + std::to_string(size.height) +
                                 "\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    if (!size.runs) {
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_TRUE(EndsWith(ReadLog(), "...trying fullscreen\n...calling CDS\n===FAILED\nCleaning up & exit\n"))
            << Diagnostics();
        return;
    }
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    WindowGeometry area = GetWindowGeometry(display, window);
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.width, 1024);
    EXPECT_EQ(area.height, 768);
    SendDeleteWindow(display, window);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Sizes, NoRandrProgramTest,
                         ::testing::Values(NoRandrSize{1024, 768, true}, NoRandrSize{1024, 600, false},
                                           NoRandrSize{800, 768, false}, NoRandrSize{800, 600, false}),
                         [](const ::testing::TestParamInfo<NoRandrSize>& info) {
                             return "Mode" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
