// Real display-mode changes on a private Xorg with the dummy driver, whose
// output offers 1024x768 (current), 800x600, 640x480 and more. Each change
// runs in a child process, as the program would, so that what happens when
// it exits, or is killed, can be seen from outside.
#include <gtest/gtest.h>

#include "testing/polling.h"
#include "platform/win32.h"
#include "testing/child.h"
#include "testing/processes.h"
#include "testing/xclient.h"
#include "testing/xorg_dummy.h"
#include "testing/xserver.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Size {
    int width, height;
};

// What the server shows on its primary output, and the root window's size,
// asked on a connection of our own.
bool ShownSize(const char* name, Size* mode, Size* root)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    Window rootWindow = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, rootWindow);
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, XRRGetOutputPrimary(display, rootWindow));
    bool ok = false;
    if (output && output->crtc) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
        *mode = {static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
        XRRFreeCrtcInfo(crtc);
        ok = true;
    }
    if (output)
        XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    WindowGeometry shown = GetWindowGeometry(display, rootWindow);
    *root = {shown.width, shown.height};
    XCloseDisplay(display);
    return ok;
}

// Sets the screen to one of its sizes on a connection of our own, as another
// client (the user's settings) would.
bool SetScreenSize(const char* name, int width, int height)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    Window root = DefaultRootWindow(display);
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    bool ok = false;
    if (config) {
        int count = 0;
        XRRScreenSize* sizes = XRRConfigSizes(config, &count);
        Rotation rotation = 0;
        XRRConfigCurrentConfiguration(config, &rotation);
        for (int i = 0; i < count && !ok; ++i)
            if (sizes[i].width == width && sizes[i].height == height)
                ok = XRRSetScreenConfig(display, config, root, i, rotation, CurrentTime) == Success;
        XRRFreeScreenConfigInfo(config);
    }
    XCloseDisplay(display);
    return ok;
}

// In the child: a failed check ends it with 1 and says why.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "child: %s\n", what);
        std::fflush(stderr);
        _exit(1);
    }
}

void CheckShown(int width, int height, const char* what)
{
    Size mode = {}, root = {};
    Check(ShownSize(nullptr, &mode, &root), "no primary output");
    Check(mode.width == width && mode.height == height, what);
    Check(root.width == width && root.height == height, "the screen does not follow the mode");
    Check(GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height,
          "GetSystemMetrics does not follow the mode");
}

// A refresh rate asked for when it is not kNoRate.
const int kNoRate = -1;

LONG Change(int width, int height, int bits = 32, int refresh = kNoRate)
{
    DEVMODEA mode = {};
    mode.dmSize = 148;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | (refresh != kNoRate ? DM_DISPLAYFREQUENCY : 0);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmDisplayFrequency = refresh != kNoRate ? static_cast<DWORD>(refresh) : 0;
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
}

// Reaps a child: its exit code, or 128 + the signal that ended it.
int WaitForStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child started by StartChild: its PID and the processes it had started
// when it reported.
struct Child {
    pid_t pid = 0;
    std::vector<pid_t> children;
    int exitOrder = -1;  // the test's end of the pipe the child waits on
};

class XorgModes : public testing::Test {
protected:
    void SetUp() override
    {
        // A watcher whose program has gone comes to us, so the tests can see
        // it end and reap it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        XServerOptions options;
        options.xorgDummy = true;
        StartTestServer(&server, options);
        if (HasFatalFailure() || IsSkipped())
            return;
        Size mode = {}, root = {};
        ASSERT_TRUE(ShownSize(server.name.c_str(), &mode, &root));
        ASSERT_EQ(mode.width, 1024);
        ASSERT_EQ(mode.height, 768);
    }
    void TearDown() override
    {
        StopXServer(&server);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // Runs `body` in a child on this server; its exit status.
    int RunChild(void (*body)())
    {
        PieceInChild child;
        if (!StartInChild(
                [&](std::string*) {
                    setenv("DISPLAY", server.name.c_str(), 1);
                    body();
                    return 0;
                },
                &child))
            return -1;
        return EndOfChild(&child).exitCode;
    }

    // Runs `body` in a child on this server, in a process group of its own as
    // a job started from a terminal is. Once `body` has passed, the child
    // reports the processes it has started and waits: it exits (running its
    // exit code) when the test closes child.exitOrder, unless it is killed
    // first. child.pid is 0 when it could not start; a failed body leaves
    // child.children empty.
    Child StartChild(void (*body)())
    {
        Child child;
        int report[2], order[2];
        if (pipe(report) != 0)
            return child;
        if (pipe(order) != 0) {
            close(report[0]);
            close(report[1]);
            return child;
        }
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            close(report[0]);
            close(order[1]);
            setenv("DISPLAY", server.name.c_str(), 1);
            body();
            std::vector<pid_t> children = ChildrenOf(getpid());
            Check(write(report[1], children.data(), children.size() * sizeof(pid_t)) >= 0, "no report");
            close(report[1]);
            char unused;
            while (read(order[0], &unused, 1) < 0 && errno == EINTR) {
            }
            std::exit(0);
        }
        close(report[1]);
        close(order[0]);
        if (pid < 0) {
            close(report[0]);
            close(order[1]);
            return child;
        }
        setpgid(pid, pid);
        child.pid = pid;
        child.exitOrder = order[1];
        pollfd ready = {report[0], POLLIN, 0};
        pid_t children[16];
        ssize_t size = poll(&ready, 1, 15000) > 0 ? read(report[0], children, sizeof children) : 0;
        if (size > 0)
            child.children.assign(children, children + size / sizeof(pid_t));
        close(report[0]);
        return child;
    }

    // Ends the child: sends `signal` to its process group when one is given,
    // then closes the pipe it waits on. Its exit status, as RunChild gives it.
    int EndChild(Child* child, int signal = 0)
    {
        if (child->pid <= 0)
            return -1;
        if (signal)
            kill(-child->pid, signal);
        close(child->exitOrder);
        int status = WaitForStatus(child->pid);
        child->pid = 0;
        return status;
    }

    // Polls the server until it shows this size; false after the timeout.
    bool WaitForShown(int width, int height)
    {
        return WaitUntil(
            [&] {
                Size mode = {}, root = {};
                return ShownSize(server.name.c_str(), &mode, &root) && mode.width == width && mode.height == height &&
                       root.width == width && root.height == height;
            },
            kDefaultTimeoutMs);
    }

    void ExpectShown(int width, int height)
    {
        Size mode = {}, root = {};
        ASSERT_TRUE(ShownSize(server.name.c_str(), &mode, &root));
        EXPECT_EQ(mode.width, width);
        EXPECT_EQ(mode.height, height);
        EXPECT_EQ(root.width, width);
        EXPECT_EQ(root.height, height);
    }

    XServer server;
};

// Waits for a process that has come to us to end, and reaps it; false after
// the timeout, when it is killed so that it does not outlive the test.
bool WaitForEnd(pid_t pid)
{
    if (WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, kDefaultTimeoutMs))
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

TEST_F(XorgModes, AFullscreenChangeIsUndoneWhenTheProcessExits)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "800x600 refused");
                  CheckShown(800, 600, "800x600 not shown");
                  std::exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

TEST_F(XorgModes, ARestoreGoesBackToTheFirstMode)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(640, 480) == DISP_CHANGE_SUCCESSFUL, "640x480 refused");
                  CheckShown(640, 480, "640x480 not shown");
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "800x600 refused after 640x480");
                  CheckShown(800, 600, "800x600 not shown");
                  Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "restore failed");
                  CheckShown(1024, 768, "the first mode is not back");
                  Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "second restore failed");
                  CheckShown(1024, 768, "a second restore changed the mode");
                  // Leave without the exit-time restore: the explicit one did it.
                  _exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

TEST_F(XorgModes, OnlyModesTheOutputOffersAreTaken)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(1000, 700) == DISP_CHANGE_BADMODE, "1000x700 is no mode");
                  Check(Change(800, 600, 16) == DISP_CHANGE_BADMODE, "16 bits on a depth-24 screen");
                  Check(Change(800, 600, 32, 200) == DISP_CHANGE_BADMODE, "800x600 at 200 Hz is no mode");
                  CheckShown(1024, 768, "a refused request changed the mode");
                  Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "the current size refused");
                  Check(Change(800, 600, 24, 60) == DISP_CHANGE_SUCCESSFUL, "800x600 at 60 Hz refused");
                  CheckShown(800, 600, "800x600 not shown");
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "the size just set refused");
                  Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "back to 1024x768 refused");
                  CheckShown(1024, 768, "1024x768 not shown");
                  _exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

// A rate of 0 or 1 asks for the hardware's default, as in Win32: any rate
// of the size will do.
TEST_F(XorgModes, ARateOfZeroOrOneIsTheDefault)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(800, 600, 32, 1) == DISP_CHANGE_SUCCESSFUL, "800x600 at rate 1 refused");
                  CheckShown(800, 600, "800x600 not shown");
                  Check(Change(640, 480, 32, 0) == DISP_CHANGE_SUCCESSFUL, "640x480 at rate 0 refused");
                  CheckShown(640, 480, "640x480 not shown");
                  Check(Change(800, 600, 32, 2) == DISP_CHANGE_BADMODE, "800x600 at 2 Hz is no mode");
                  std::exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

// A mode wider but not taller than the root as it is, or taller but not
// wider, is given room on the side where it needs it.
TEST_F(XorgModes, AModeLargerThanTheRootOnOneSideIsGivenRoom)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(1024, 576) == DISP_CHANGE_SUCCESSFUL, "1024x576 refused");
                  CheckShown(1024, 576, "1024x576 not shown");
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "800x600, taller, refused after 1024x576");
                  CheckShown(800, 600, "800x600 not shown");
                  Check(Change(1024, 576) == DISP_CHANGE_SUCCESSFUL, "1024x576, wider, refused after 800x600");
                  CheckShown(1024, 576, "1024x576 not shown again");
                  std::exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

// On two monitors, the primary at +1024+0, the metrics are the primary's
// and a change changes it alone; at exit both are back.
TEST_F(XorgModes, OnTwoMonitorsThePrimaryIsMeasuredAndChangedAlone)
{
    Display* display = XOpenDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(ArrangeDummyMonitors(display, {{{0, 1024, 768, 0, 0}, {1, 800, 600, 1024, 0}}, 1}));
    const std::string desktop = DescribeMonitors(display);
    EXPECT_EQ(RunChild([] {
                  Check(GetSystemMetrics(SM_CXSCREEN) == 800 && GetSystemMetrics(SM_CYSCREEN) == 600,
                        "the metrics are not the primary's");
                  Check(Change(640, 480) == DISP_CHANGE_SUCCESSFUL, "640x480 refused");
                  Check(GetSystemMetrics(SM_CXSCREEN) == 640 && GetSystemMetrics(SM_CYSCREEN) == 480,
                        "the metrics do not follow the primary's mode");
                  Display* own = XOpenDisplay(nullptr);
                  Check(own && DescribeMonitors(own) ==
                                   "DUMMY0 1024x768+0+0, DUMMY1 640x480+1024+0 primary, root 1664x768",
                        "not the primary alone changed");
                  XCloseDisplay(own);
                  std::exit(0);
              }),
              0);
    EXPECT_EQ(DescribeMonitors(display), desktop);
    XCloseDisplay(display);
}

// The screen size is kept between calls, until RandR says it changed: a
// size that another client sets is what the next call sees, also when the
// message queue took RandR's news in first, and the size from before it is
// a change to make, not the mode shown.
TEST_F(XorgModes, TheScreenIsSeenAsAnotherClientLeftIt)
{
    EXPECT_EQ(RunChild([] {
                  CheckShown(1024, 768, "1024x768 not shown at first");
                  Check(SetScreenSize(nullptr, 800, 600), "another client's 800x600 refused");
                  MSG msg;
                  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
                  CheckShown(800, 600, "another client's 800x600 not seen");
                  Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "1024x768 refused");
                  CheckShown(1024, 768, "1024x768 taken for the mode shown");
                  std::exit(0);
              }),
              0);
    ExpectShown(800, 600);
}

void SwitchTo800x600()
{
    Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "800x600 refused");
    CheckShown(800, 600, "800x600 not shown");
}

// How a child ends: the signal sent to its whole process group, as the
// terminal sends Ctrl+C and a hangup to its job, and the status it leaves.
struct Ending {
    int signal, status;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << (ending.signal ? sigabbrev_np(ending.signal) : "exit");
}

#ifdef __SANITIZE_ADDRESS__
// The sanitizer reports a crash and ends the process with 1 itself.
const int kCrashStatus = 1;
#else
const int kCrashStatus = 128 + SIGSEGV;
#endif

// The watcher has left the child's process group and session, and puts the
// first mode back once the program has gone.
class XorgModesKilled : public XorgModes, public testing::WithParamInterface<Ending> {};

TEST_P(XorgModesKilled, TheWatcherPutsTheFirstModeBack)
{
    Child child = StartChild(SwitchTo800x600);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.children.size(), 1u) << "one watcher, started at the change";
    ExpectShown(800, 600);
    EXPECT_EQ(EndChild(&child, GetParam().signal), GetParam().status);
    EXPECT_TRUE(WaitForShown(1024, 768)) << "the mode of the killed process is left";
    EXPECT_TRUE(WaitForEnd(child.children[0])) << "the watcher outlives its work";
}

INSTANTIATE_TEST_SUITE_P(Signals, XorgModesKilled,
                         testing::Values(Ending{SIGKILL, 128 + SIGKILL}, Ending{SIGTERM, 128 + SIGTERM},
                                         Ending{SIGINT, 128 + SIGINT}, Ending{SIGHUP, 128 + SIGHUP},
                                         Ending{SIGSEGV, kCrashStatus}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(sigabbrev_np(info.param.signal));
                         });

// A watcher slow to leave the program's process group: the change waits
// for it, so a signal to the whole group straight after the change, as the
// terminal's Ctrl+C is, spares it.
TEST_F(XorgModes, AWatcherSlowToLeaveTheGroupIsSparedByTheGroupsSignal)
{
    Child child = StartChild([] {
        setenv("TEXFILTER_FAULT", "late-watcher", 1);
        SwitchTo800x600();
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.children.size(), 1u);
    EXPECT_EQ(EndChild(&child, SIGTERM), 128 + SIGTERM);
    EXPECT_TRUE(WaitForShown(1024, 768)) << "the watcher went with the program";
    EXPECT_TRUE(WaitForEnd(child.children[0]));
}

TEST_F(XorgModes, AfterARestoreAndANormalExitTheWatcherEndsWithoutActing)
{
    Child child = StartChild([] {
        SwitchTo800x600();
        Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "restore failed");
        CheckShown(1024, 768, "the first mode is not back");
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.children.size(), 1u);
    EXPECT_EQ(EndChild(&child), 0);
    EXPECT_TRUE(WaitForEnd(child.children[0])) << "the watcher outlives its program";
    ExpectShown(1024, 768);
}

// The program put the first mode back itself, by a restore or by a change
// to the desktop's own mode, which disarms the watcher as well; a size the
// user sets after that is theirs, and the watcher of a program killed later
// leaves it.
struct BackToTheDesktop {
    const char* name;
    void (*body)();
};

void PrintTo(const BackToTheDesktop& row, std::ostream* out)
{
    *out << row.name;
}

class XorgModesBack : public XorgModes, public testing::WithParamInterface<BackToTheDesktop> {};

TEST_P(XorgModesBack, TheWatcherLeavesAModeTheProgramDidNotLeave)
{
    Child child = StartChild(GetParam().body);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.children.size(), 1u);
    ASSERT_TRUE(SetScreenSize(server.name.c_str(), 640, 480));
    EXPECT_EQ(EndChild(&child, SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(WaitForEnd(child.children[0]));
    ExpectShown(640, 480);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, XorgModesBack,
    testing::Values(BackToTheDesktop{"Restored",
                                     [] {
                                         SwitchTo800x600();
                                         Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL,
                                               "restore failed");
                                     }},
                    BackToTheDesktop{"ChangedToTheDesktopsMode",
                                     [] {
                                         SwitchTo800x600();
                                         Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "1024x768 refused");
                                         CheckShown(1024, 768, "1024x768 not shown");
                                     }}),
    [](const testing::TestParamInfo<BackToTheDesktop>& info) { return std::string(info.param.name); });

// The watcher answers a SIGTERM sent to it alone, and ends; the program
// still puts the first mode back itself when it exits.
TEST_F(XorgModes, TheWatcherEndsOnASigtermOfItsOwn)
{
    Child child = StartChild(SwitchTo800x600);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(child.children.size(), 1u);
    pid_t watcher = child.children[0];
    ASSERT_EQ(kill(watcher, SIGTERM), 0);
    // Its parent, the child, reaps it only when it ends itself.
    EXPECT_TRUE(WaitUntil(
        [&] {
            char state = ProcessState(watcher);
            return state == 'Z' || state == 0;
        },
        kDefaultTimeoutMs))
        << "the watcher is still " << ProcessState(watcher);
    ExpectShown(800, 600);
    EXPECT_EQ(EndChild(&child), 0);
    ExpectShown(1024, 768);
}

// Without a watcher a kill or a crash would leave the display changed, so
// the mode is not changed: with no descriptor left for the watcher's
// socket, a refused fork, a watcher that ended before it said it was on
// its own (which does not count as one, also for a later change) or one
// that never says it. No process is left behind.
struct NoWatcher {
    const char* name;
    void (*body)();
};

void PrintTo(const NoWatcher& row, std::ostream* out)
{
    *out << row.name;
}

void RefusedTwice()
{
    Check(Change(800, 600) == DISP_CHANGE_FAILED, "800x600 changed without a watcher");
    CheckShown(1024, 768, "the mode changed without a watcher");
    Check(Change(640, 480) == DISP_CHANGE_FAILED, "640x480 changed later without a watcher");
    CheckShown(1024, 768, "the mode changed later without a watcher");
}

class XorgModesWithoutWatcher : public XorgModes, public testing::WithParamInterface<NoWatcher> {};

TEST_P(XorgModesWithoutWatcher, TheModeIsNotChanged)
{
    Child child = StartChild(GetParam().body);
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(child.children.empty()) << child.children.size() << " processes left";
    EXPECT_EQ(EndChild(&child), 0);
    ExpectShown(1024, 768);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, XorgModesWithoutWatcher,
    testing::Values(NoWatcher{"NoDescriptorLeft",
                              [] {
                                  // The connection is open; of the descriptors, one is left.
                                  CheckShown(1024, 768, "1024x768 not shown at first");
                                  rlimit limit = {};
                                  getrlimit(RLIMIT_NOFILE, &limit);
                                  int lowestFree = dup(0);
                                  close(lowestFree);
                                  rlimit few = {static_cast<rlim_t>(lowestFree) + 1, limit.rlim_max};
                                  Check(setrlimit(RLIMIT_NOFILE, &few) == 0, "no limit");
                                  Check(Change(800, 600) == DISP_CHANGE_FAILED, "800x600 changed without a watcher");
                                  setrlimit(RLIMIT_NOFILE, &limit);
                                  CheckShown(1024, 768, "the mode changed without a watcher");
                              }},
                    NoWatcher{"RefusedFork",
                              [] {
                                  setenv("TEXFILTER_FAULT", "refused-fork", 1);
                                  RefusedTwice();
                              }},
                    NoWatcher{"WatcherEndedBeforeItsWord",
                              [] {
                                  setenv("TEXFILTER_FAULT", "dying-watcher", 1);
                                  RefusedTwice();
                              }},
                    NoWatcher{"WatcherNeverSaysItsWord",
                              [] {
                                  setenv("TEXFILTER_FAULT", "mute-watcher", 1);
                                  Check(Change(800, 600) == DISP_CHANGE_FAILED, "800x600 changed without a watcher");
                                  CheckShown(1024, 768, "the mode changed without a watcher");
                              }}),
    [](const testing::TestParamInfo<NoWatcher>& info) { return std::string(info.param.name); });

// A program killed together with its watcher leaves the display changed
// and its claim on the desktop mode behind. The claim has gone with the
// program's connection: the next program, which the server may give the
// same window ids, takes the screen as it finds it for the desktop's, and
// goes back to that.
TEST_F(XorgModes, TheClaimOfAProgramThatHasGoneDoesNotStick)
{
    Child first = StartChild(SwitchTo800x600);
    ASSERT_GT(first.pid, 0);
    ASSERT_EQ(first.children.size(), 1u);
    kill(first.children[0], SIGKILL);
    EXPECT_EQ(EndChild(&first, SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(WaitForEnd(first.children[0]));
    ExpectShown(800, 600);

    EXPECT_EQ(RunChild([] {
                  Check(Change(640, 480) == DISP_CHANGE_SUCCESSFUL, "640x480 refused");
                  CheckShown(640, 480, "640x480 not shown");
                  std::exit(0);
              }),
              0);
    ExpectShown(800, 600);
}

// Once the program has put the desktop mode back, a size the user sets is
// the desktop's: a later change goes back to it, at exit and from the
// watcher alike.
class XorgModesRejoined : public XorgModes, public testing::WithParamInterface<Ending> {};

TEST_P(XorgModesRejoined, ALaterChangeGoesBackToTheDesktopAsItIsThen)
{
    Child child = StartChild([] {
        SwitchTo800x600();
        Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "restore failed");
        Check(SetScreenSize(nullptr, 640, 480), "the user's 640x480 refused");
        SwitchTo800x600();
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_FALSE(child.children.empty());
    EXPECT_EQ(EndChild(&child, GetParam().signal), GetParam().status);
    EXPECT_TRUE(WaitForShown(640, 480));
}

INSTANTIATE_TEST_SUITE_P(Endings, XorgModesRejoined, testing::Values(Ending{0, 0}, Ending{SIGKILL, 128 + SIGKILL}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.signal ? sigabbrev_np(info.param.signal) : "Exit");
                         });

TEST_F(XorgModes, NoWatcherWithoutAChange)
{
    Child child = StartChild([] {
        Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "the current size refused");
        Check(Change(1000, 700) == DISP_CHANGE_BADMODE, "1000x700 is no mode");
        Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "restore failed");
    });
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(child.children.empty()) << child.children.size() << " processes started";
    EXPECT_EQ(EndChild(&child), 0);
}

}  // namespace
