#include "testing/xserver.h"

#include "testing/child.h"
#include "testing/files.h"
#include "testing/polling.h"
#include "testing/xclient.h"
#include "testing/xorg_dummy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

int ReadDisplayNumber(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    std::FILE* pipe = poll(&ready, 1, 30000) > 0 ? fdopen(fd, "r") : nullptr;
    int number = -1;
    if (!pipe) {
        close(fd);
        return -1;
    }
    if (std::fscanf(pipe, "%d", &number) != 1)
        number = -1;
    std::fclose(pipe);
    return number;
}

static bool Installed(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// An X server misses a SIGTERM that comes just as it goes to sleep, and
// then sleeps on until its next event or its ten-minute screen-saver
// timeout: it is asked again until it has gone, and killed should it not go.
static void EndProcess(pid_t* pid)
{
    if (*pid > 0) {
        bool ended = WaitUntil(
            [&] {
                if (waitpid(*pid, nullptr, WNOHANG) == *pid)
                    return true;
                kill(*pid, SIGTERM);
                return false;
            },
            kDefaultTimeoutMs, 5);
        if (!ended) {
            kill(*pid, SIGKILL);
            waitpid(*pid, nullptr, 0);
        }
    }
    *pid = 0;
}

static testing::AssertionResult StartXvfb(XServer* server, const XServerOptions& options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return testing::AssertionFailure() << "no pipe for Xvfb";
    // -displayfd: a free display number, written to the pipe. The command is
    // put together before the fork, so the child only calls what is safe there.
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {"Xvfb",      "-displayfd", fd.c_str(), "-screen", "0", options.screen.c_str(),
                                     "-nolisten", "tcp",        "-noreset"};
    for (const std::string& option : options.xvfbOptions)
        argv.push_back(option.c_str());
    argv.push_back(nullptr);
    pid_t test = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return testing::AssertionFailure() << "no fork for Xvfb";
    }
    if (pid == 0) {
        EndWithTheTest(test);
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp("Xvfb", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(fds[1]);
    int number = ReadDisplayNumber(fds[0]);
    if (number < 0) {
        EndProcess(&pid);
        return testing::AssertionFailure() << "Xvfb did not start (screen " << options.screen << ")";
    }
    server->pid = pid;
    server->name = ":" + std::to_string(number);
    return testing::AssertionSuccess();
}

// A window manager is ready once it answers: asked for a window's frame,
// it sets the frame extents on it.
static bool WindowManagerAnswers(Display* display)
{
    Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    bool answered = WaitUntil(
        [&] {
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                       &request);
            return LongsProperty(display, probe, "_NET_FRAME_EXTENTS").size() == 4;
        },
        kDefaultTimeoutMs, 50);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return answered;
}

static testing::AssertionResult StartWindowManager(XServer* server, const char* windowManager)
{
    Display* display = OpenTestDisplay(server->name);
    if (!display)
        return testing::AssertionFailure() << "cannot open " << server->name << " for " << windowManager;
    pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        EndWithTheTest(test);
        setenv("DISPLAY", server->name.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execlp(windowManager, windowManager, static_cast<char*>(nullptr));
        _exit(127);
    }
    server->windowManager = pid;
    bool answered = pid > 0 && WindowManagerAnswers(display);
    XCloseDisplay(display);
    if (!answered)
        return testing::AssertionFailure() << windowManager << " did not start on " << server->name;
    return testing::AssertionSuccess();
}

std::string WhyNoXServer(const XServerOptions& options)
{
    // Xorg reads a config file named on the command line only for root.
    if (options.xorgDummy && geteuid() != 0)
        return "Xorg with a config file of our own needs root";
    if (options.xorgDummy && !Installed("Xorg"))
        return "Xorg is not installed";
    if (options.windowManager && !Installed(options.windowManager))
        return std::string(options.windowManager) + " is not installed";
    return "";
}

testing::AssertionResult StartXServer(XServer* server, const XServerOptions& options)
{
    std::string why = WhyNoXServer(options);
    if (!why.empty())
        return testing::AssertionFailure() << why;
    testing::AssertionResult started = options.xorgDummy ? StartXorgDummy(server) : StartXvfb(server, options);
    if (started && options.windowManager)
        started = StartWindowManager(server, options.windowManager);
    if (!started)
        StopXServer(server);
    return started;
}

void StopXServer(XServer* server)
{
    EndProcess(&server->windowManager);
    EndProcess(&server->pid);
    server->name.clear();
    if (!server->dir.empty())
        RemoveTree(server->dir);
    server->dir.clear();
}

void StartTestServer(XServer* server, const XServerOptions& options)
{
    std::string why = WhyNoXServer(options);
    if (!why.empty())
        GTEST_SKIP() << why;
    testing::AssertionResult started = StartXServer(server, options);
    if (!started && options.xorgDummy)
        GTEST_SKIP() << "no Xorg with the dummy driver here: " << started.message();
    ASSERT_TRUE(started);
}

void XServerEnvironment::SetUp()
{
    StartTestServer(&server, options);
    if (!testing::Test::HasFatalFailure() && !testing::Test::IsSkipped())
        setenv("DISPLAY", server.name.c_str(), 1);
}

void XServerEnvironment::TearDown()
{
    StopXServer(&server);
}
