// Real resolution changes: the program on a private Xorg with the dummy
// driver, which starts at 1024x768 and also offers 800x600 and 640x480.
// While the program runs the screen is in its mode; once it has exited the
// screen is back at 1024x768, also after a start that failed past the
// mode change and after the program was killed. On desktops of several
// monitors the primary is the program's screen, and every monitor comes
// back as it was; without a watcher the mode is not changed at all. Last,
// an Xvfb without RandR, whose one size is the only one a fullscreen start
// can have.
#include "tests/e2e/harness.h"

#include "tests/e2e/outside_ends.h"
#include "tests/e2e/startup_log.h"
#include "tests/e2e/xorg_program_test.h"
#include "testing/processes.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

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

// A desktop of one monitor or several, and where Win32's primary monitor,
// whose top-left is Win32's (0, 0), is on it: RandR's primary; without one
// the monitor at the root's (0, 0), else the first.
struct Desktop {
    const char* name;
    DummyLayout layout;  // no monitors: DUMMY0 alone, as the server starts
    int primaryX, primaryY, primaryWidth, primaryHeight;
    // The monitors while a fullscreen start of 640x480 runs: the primary's
    // mode is changed alone, every other monitor keeps its mode and place.
    const char* at640x480;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

const Desktop kDesktops[] = {
    {"OneMonitor", {{}, -1}, 0, 0, 1024, 768, "DUMMY0 640x480+0+0 primary, root 640x480"},
    {"PrimaryRightOfAnother",
     {{{0, 1024, 768, 0, 0}, {1, 800, 600, 1024, 0}}, 1},
     1024,
     0,
     800,
     600,
     "DUMMY0 1024x768+0+0, DUMMY1 640x480+1024+0 primary, root 1664x768"},
    {"PrimaryBelowAnother",
     {{{0, 1024, 768, 0, 0}, {1, 800, 600, 0, 768}}, 1},
     0,
     768,
     800,
     600,
     "DUMMY0 1024x768+0+0, DUMMY1 640x480+0+768 primary, root 1024x1248"},
    {"PrimaryBetweenTwo",
     {{{0, 1024, 768, 0, 0}, {1, 800, 600, 1024, 100}, {2, 640, 480, 1824, 0}}, 1},
     1024,
     100,
     800,
     600,
     "DUMMY0 1024x768+0+0, DUMMY1 640x480+1024+100 primary, DUMMY2 640x480+1824+0, root 2464x768"},
    {"NoPrimaryOneAtTheOrigin",
     {{{0, 1024, 768, 800, 0}, {1, 800, 600, 0, 0}}, -1},
     0,
     0,
     800,
     600,
     "DUMMY0 1024x768+800+0, DUMMY1 640x480+0+0, root 1824x768"},
    {"NoPrimaryNoneAtTheOrigin",
     {{{0, 1024, 768, 0, 200}, {1, 800, 600, 1024, 0}}, -1},
     0,
     200,
     1024,
     768,
     "DUMMY0 640x480+0+200, DUMMY1 800x600+1024+0, root 1824x680"},
};

// The program on a desktop of the table, arranged before it starts.
class OnDesktopTest : public XorgProgramTest {
protected:
    void ArrangeDesktop(const Desktop& row)
    {
        ArrangeMonitors(row.layout);
        desktop = Monitors();
    }

    std::string desktop;  // what the monitors show before the program starts
};

// How one of two programs ends.
enum Ending { kClosed, kKilled, kCrashed };

// A desktop for two programs, and what its monitors show while the first
// runs at 800x600, and then the second at 640x480 as well.
struct TwoProgramsDesktop {
    const Desktop& desktop;
    const char* at800x600;
    const char* then640x480;
};

const TwoProgramsDesktop kOneMonitor = {kDesktops[0], "DUMMY0 800x600+0+0 primary, root 800x600",
                                        "DUMMY0 640x480+0+0 primary, root 640x480"};
// The primary away from the root's corner, so that the second program's
// copy of the desktop's mode, read from the root window, says where.
const TwoProgramsDesktop kTwoMonitors = {kDesktops[5], "DUMMY0 800x600+0+200, DUMMY1 800x600+1024+0, root 1824x800",
                                         "DUMMY0 640x480+0+200, DUMMY1 800x600+1024+0, root 1824x680"};

struct TwoPrograms {
    const char* name;
    bool firstStartedEndsFirst;
    Ending first, second;  // the endings in the order they happen
    const TwoProgramsDesktop& on;
};

void PrintTo(const TwoPrograms& row, std::ostream* out)
{
    *out << row.name;
}

class TwoProgramsTest : public OnDesktopTest, public ::testing::WithParamInterface<TwoPrograms> {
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
// monitors are back at the desktop's modes once both are gone: the mode to
// go back to is the desktop's, not the one the second program found.
TEST_P(TwoProgramsTest, TheDesktopModeIsBackAfterTheLast)
{
    const TwoPrograms& row = GetParam();
    ArrangeDesktop(row.on.desktop);
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    ASSERT_EQ(Monitors(), row.on.at800x600);

    const std::string otherDir = testDir + "/other";
    ASSERT_EQ(mkdir(otherDir.c_str(), 0700), 0);
    ASSERT_TRUE(WriteTextFile(otherDir + "/main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n"));
    ASSERT_TRUE(WriteTestBmp(otherDir, 16, 16, Checkerboard));
    ASSERT_TRUE(Spawn({{TEXFILTER_EXE}, otherDir, {"DISPLAY=" + server.name}, testDir + "/other-output"}, &other));
    ASSERT_TRUE(WaitForFileText(otherDir + "/system.log", "===System initialization finished\n", &other))
        << ReadTextFile(otherDir + "/system.log") << ReadTextFile(testDir + "/other-output");
    ASSERT_EQ(Monitors(), row.on.then640x480);

    End(row.firstStartedEndsFirst ? &program : &other, row.first);
    End(row.firstStartedEndsFirst ? &other : &program, row.second);
    EXPECT_EQ(WaitForMonitors(desktop), desktop);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TwoProgramsTest,
    ::testing::Values(TwoPrograms{"FirstClosedFirst", true, kClosed, kClosed, kOneMonitor},
                      TwoPrograms{"SecondClosedFirst", false, kClosed, kClosed, kOneMonitor},
                      TwoPrograms{"FirstKilledSecondClosed", true, kKilled, kClosed, kOneMonitor},
                      TwoPrograms{"SecondKilledFirstClosed", false, kKilled, kClosed, kOneMonitor},
                      TwoPrograms{"FirstClosedSecondCrashes", true, kClosed, kCrashed, kOneMonitor},
                      TwoPrograms{"SecondCrashesFirstKilled", false, kCrashed, kKilled, kOneMonitor},
                      TwoPrograms{"FirstClosedFirstOnTwoMonitors", true, kClosed, kClosed, kTwoMonitors},
                      TwoPrograms{"FirstClosedSecondKilledOnTwoMonitors", true, kClosed, kKilled, kTwoMonitors}),
    [](const ::testing::TestParamInfo<TwoPrograms>& info) { return std::string(info.param.name); });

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

// With or without a window manager.
enum Manager { kBare, kUnderOpenbox };

// The window's place: on the bare server the client area's corner, under a
// window manager, for a window with a frame, that of the frame around it;
// the manager may move it into place after it is mapped.
class PlacementTest : public OnDesktopTest, public ::testing::WithParamInterface<std::tuple<Desktop, Manager>> {
protected:
    XServerOptions ServerOptions() const override
    {
        XServerOptions options = OnDesktopTest::ServerOptions();
        if (std::get<1>(GetParam()) == kUnderOpenbox)
            options.windowManager = "openbox";
        return options;
    }
    void SetUp() override
    {
        OnDesktopTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ArrangeDesktop(row);
    }

    // Starts the program on `ini` and waits for its window.
    Window StartAndWaitForWindow(const std::string& ini, const char* exe, const std::vector<std::string>& env = {})
    {
        WriteRunFile("main.ini", ini);
        if (!StartProgram(exe, env) || !WaitForLog("===System initialization finished\n")) {
            ADD_FAILURE() << "the start did not finish" << Diagnostics();
            return 0;
        }
        Window window = FindWindow("OpenGL Test");
        EXPECT_NE(window, 0u) << Diagnostics();
        return window;
    }

    // Polls the window's place until it is `expected`; where it was last.
    WindowGeometry WaitForPlace(Window window, const WindowGeometry& expected, bool framed)
    {
        WindowGeometry placed;
        WaitUntil(
            [&] {
                placed = GetWindowGeometry(display, window);
                std::vector<long> frame = LongsProperty(display, window, "_NET_FRAME_EXTENTS");
                if (framed && frame.size() == 4) {
                    placed.x -= static_cast<int>(frame[0]);
                    placed.y -= static_cast<int>(frame[2]);
                }
                return placed.x == expected.x && placed.y == expected.y && placed.width == expected.width &&
                       placed.height == expected.height;
            },
            kDefaultTimeoutMs);
        return placed;
    }

    // The window is in its place, and its size hints, which a window
    // manager may place it by, say the same corner.
    void ExpectPlaced(Window window, const WindowGeometry& expected, bool framed)
    {
        WindowGeometry placed = WaitForPlace(window, expected, framed);
        EXPECT_EQ(placed.x, expected.x);
        EXPECT_EQ(placed.y, expected.y);
        EXPECT_EQ(placed.width, expected.width);
        EXPECT_EQ(placed.height, expected.height);
        XSizeHints hints = {};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
        EXPECT_TRUE(hints.flags & USPosition);
        EXPECT_EQ(hints.x, expected.x);
        EXPECT_EQ(hints.y, expected.y);
    }

    void CloseAndExpectTheDesktop(Window window)
    {
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_EQ(Monitors(), desktop);
    }

    const Desktop& row = std::get<0>(GetParam());
};

// The fullscreen window covers the primary exactly, at its new mode, and
// nothing else changes; at exit every monitor is back as it was. The
// watcher is held idle: what is back is the program's own doing.
TEST_P(PlacementTest, FullscreenCoversThePrimaryAloneAndEveryMonitorComesBack)
{
    Window window = StartAndWaitForWindow("[main]\nwidth=640\nheight=480\nfullscr=1\n", TEXFILTER_FAULTS_EXE,
                                          {"TEXFILTER_FAULT=idle-watcher"});
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Monitors(), row.at640x480);
    ExpectPlaced(window, {row.primaryX, row.primaryY, 640, 480}, false);
    CloseAndExpectTheDesktop(window);
}

// A window centred from the screen's metrics is centred on the primary,
// which is what they measure; the monitors stay as they are.
TEST_P(PlacementTest, WindowIsCentredOnThePrimary)
{
    Window window = StartAndWaitForWindow("[main]\nwidth=400\nheight=300\n", TEXFILTER_EXE);
    ASSERT_NE(window, 0u);
    ExpectPlaced(window,
                 {row.primaryX + row.primaryWidth / 2 - 200, row.primaryY + row.primaryHeight / 2 - 150, 400, 300},
                 true);
    EXPECT_EQ(Monitors(), desktop);
    CloseAndExpectTheDesktop(window);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlacementTest,
                         ::testing::Combine(::testing::ValuesIn(kDesktops), ::testing::Values(kBare, kUnderOpenbox)),
                         [](const ::testing::TestParamInfo<std::tuple<Desktop, Manager>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == kBare ? "Bare" : "UnderOpenbox");
                         });

class DesktopTest : public OnDesktopTest, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override
    {
        OnDesktopTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ArrangeDesktop(GetParam());
    }
};

// A window larger than the primary is placed as the program computes it,
// left of and above the primary by half of what it overhangs: the negative
// positions move with the primary too.
TEST_P(DesktopTest, ALargerWindowOverhangsThePrimaryEvenly)
{
    const Desktop& row = GetParam();
    WriteRunFile("main.ini", "[main]\nwidth=1024\nheight=768\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    WindowGeometry area = GetWindowGeometry(display, window);
    EXPECT_EQ(area.x, row.primaryX + row.primaryWidth / 2 - 512);
    EXPECT_EQ(area.y, row.primaryY + row.primaryHeight / 2 - 384);
    SendDeleteWindow(display, window);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
}

// The box of a picture that cannot be loaded comes up after the switch to
// 640x480: it is centred on the primary as it is then, its OK button on it.
TEST_P(DesktopTest, BoxIsCentredOnThePrimaryInTheModeInForce)
{
    const Desktop& row = GetParam();
    ASSERT_EQ(unlink(RunPath("texture.bmp").c_str()), 0);
    WriteRunFile("main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    Window box = FindWindow("Error");
    ASSERT_NE(box, 0u) << Diagnostics();
    ASSERT_EQ(Monitors(), row.at640x480);
    WindowGeometry area = GetWindowGeometry(display, box);
    EXPECT_NEAR(area.x + area.width / 2, row.primaryX + 320, 1);
    EXPECT_NEAR(area.y + area.height / 2, row.primaryY + 240, 1);
    Window okButton = FindChildWindow(display, box, "OK");
    ASSERT_NE(okButton, 0u);
    WindowGeometry button = GetWindowGeometry(display, okButton);
    EXPECT_GE(button.x, row.primaryX);
    EXPECT_GE(button.y, row.primaryY);
    EXPECT_LE(button.x + button.width, row.primaryX + 640);
    EXPECT_LE(button.y + button.height, row.primaryY + 480);
    ASSERT_TRUE(DismissBox("Error")) << Diagnostics();
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    SendDeleteWindow(display, FindWindow("OpenGL Test"));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_EQ(Monitors(), desktop);
}

// `killall -9 texfilter`, the way a user ends a hung program, ends every
// process of that name: not the watcher, which has a name of its own and
// puts every monitor back. Only this test's program and its children are
// looked at, never another test's.
TEST_P(DesktopTest, KilledByNameTheProgramStillGetsEveryMonitorBack)
{
    const Desktop& row = GetParam();
    WriteRunFile("main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    ASSERT_EQ(Monitors(), row.at640x480);
    std::vector<pid_t> watchers = ChildrenOf(program.pid);
    ASSERT_EQ(watchers.size(), 1u) << "one watcher";
    const std::string name = "texfilter";
    EXPECT_EQ(CommandName(program.pid), name);
    EXPECT_EQ(CommandName(watchers[0]).find(name), std::string::npos) << CommandName(watchers[0]);
    EXPECT_EQ(CommandLine(watchers[0]).find(name), std::string::npos) << CommandLine(watchers[0]);

    // killall matches the command name, or the base name of the first
    // argument where the command name is cut short; pkill -f the command
    // line.
    for (pid_t pid : {program.pid, watchers[0]}) {
        std::string line = CommandLine(pid);
        std::string first = line.substr(0, line.find(' '));
        if (CommandName(pid) == name || first.substr(first.rfind('/') + 1) == name)
            kill(pid, SIGKILL);
    }
    EXPECT_EQ(WaitForProgramExit(), 128 + SIGKILL);
    EXPECT_EQ(WaitForMonitors(desktop), desktop) << "the watcher went with the program";
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(watchers[0]) == 0; }, kDefaultTimeoutMs))
        << "the watcher outlives its work";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

// Another client makes the other monitor RandR's primary while the program
// runs: at exit the primary is the desktop's again, with every mode.
TEST_F(OnDesktopTest, ThePrimaryComesBackAsItWas)
{
    ArrangeDesktop(kDesktops[1]);
    WriteRunFile("main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n");
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    ASSERT_TRUE(ArrangeDummyMonitors(display, {{{0, 1024, 768, 0, 0}, {1, 640, 480, 1024, 0}}, 0}));
    SendDeleteWindow(display, FindWindow("OpenGL Test"));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_EQ(Monitors(), desktop);
}

// Without a watcher a kill or a crash would leave the display changed, so
// the mode is not changed at all: the start ends at the mode change and no
// monitor has changed. The ways to have none: no descriptor left for the
// watcher's socket, a refused fork, a watcher that ended before it said it
// was on its own (which does not count as one), and one that never says it.
struct NoWatcher {
    const char* name;
    const char* fault;    // TEXFILTER_FAULT, or null
    bool fewDescriptors;  // started under `ulimit -n 8`
};

void PrintTo(const NoWatcher& row, std::ostream* out)
{
    *out << row.name;
}

// Runs $0 as from a fresh terminal, with 0, 1 and 2 the only descriptors
// open, under `ulimit -n 8`: what the program opens before the mode change
// leaves one descriptor, and the watcher's socket needs two.
const char kUnderEightDescriptors[] = "for fd in /proc/self/fd/*; do fd=${fd##*/}; "
                                      "if [ \"$fd\" -gt 2 ]; then eval \"exec $fd>&-\"; fi; done 2>/dev/null; "
                                      "ulimit -n 8 && exec \"$0\"";

class NoWatcherTest : public XorgProgramTest, public ::testing::WithParamInterface<NoWatcher> {};

TEST_P(NoWatcherTest, TheModeIsNotChanged)
{
    const NoWatcher& row = GetParam();
    const Desktop& twoMonitors = kDesktops[1];
    ArrangeMonitors(twoMonitors.layout);
    const std::string desktop = Monitors();
    WriteRunFile("main.ini", "[main]\nwidth=640\nheight=480\nfullscr=1\n");
    if (row.fewDescriptors)
        ASSERT_TRUE(StartCommand({TEXFILTER_BASH, "-c", kUnderEightDescriptors, TEXFILTER_EXE}));
    else
        ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE, {std::string("TEXFILTER_FAULT=") + row.fault}));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_TRUE(EndsWith(ReadLog(), "...trying fullscreen\n...calling CDS\n===FAILED\nCleaning up & exit\n"))
        << Diagnostics();
    EXPECT_EQ(Monitors(), desktop);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoWatcherTest,
                         ::testing::Values(NoWatcher{"NoDescriptorLeft", nullptr, true},
                                           NoWatcher{"RefusedFork", "refused-fork", false},
                                           NoWatcher{"WatcherEndedBeforeItsWord", "dying-watcher", false},
                                           NoWatcher{"WatcherNeverSaysItsWord", "mute-watcher", false}),
                         [](const ::testing::TestParamInfo<NoWatcher>& info) { return std::string(info.param.name); });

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
