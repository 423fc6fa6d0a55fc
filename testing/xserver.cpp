/*
 * Starts private X servers for tests and ends them again. StartXServer checks that the machine can
 * have the server, starts Xvfb or the dummy Xorg, then runs a window manager if one is asked for;
 * after any failure it hands the partly filled XServer to StopXServer. StartTestServer turns the
 * outcome into a skip or a fatal failure for the fixture and the environment, which then open
 * their own connection. XServer carries the pids, name and directory that the teardown needs.
 */
#include "testing/xserver.h"

#include "testing/files.h"
#include "testing/polling.h"
#include "testing/spawn.h"
#include "testing/xclient.h"
#include "testing/xorg_dummy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// A server that dies closes the write end, which also wakes poll; fscanf then meets end of file
// and the result is -1 without the full wait.
int ReadDisplayNumber(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    std::FILE* pipe = poll(&ready, 1, 30000) > 0 ? fdopen(fd, "r") : nullptr;
    int number = -1;
    if (!pipe) {
        // Once fdopen succeeds, fclose closes the descriptor too, so only this path closes it
        // directly.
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
    std::string found;
    // The name travels as $1 and not inside the script text, so the shell does not interpret it.
    return RunCommand({{"sh", "-c", "command -v \"$1\"", "sh", program}}, &found) == 0;
}

// An X server misses a SIGTERM that comes just as it goes to sleep, and
// then sleeps on until its next event or its ten-minute screen-saver
// timeout: it is asked again until it has gone, and killed should it not go.
static void EndProcess(pid_t* pid)
{
    // Pid 0 means nothing to end, and kill with pid 0 would signal our own process group.
    if (*pid > 0) {
        bool ended = WaitUntil(
            [&] {
                // Looked at before each signal: until it is reaped here, the pid cannot pass to
                // another process.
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

int DisplayNumberPipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    // Both ends were made close-on-exec; clearing it on the write end alone lets that one survive
    // exec.
    fcntl(fds[1], F_SETFD, 0);
    return 1;
}

static testing::AssertionResult StartXvfb(XServer* server, const XServerOptions& options)
{
    int fds[2];
    if (!DisplayNumberPipe(fds))
        return testing::AssertionFailure() << "no pipe for Xvfb";
    Command command = {
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", options.screen, "-nolisten", "tcp", "-noreset"}};
    command.argv.insert(command.argv.end(), options.xvfbOptions.begin(), options.xvfbOptions.end());
    command.endsWithUs = true;
    ProgramProcess xvfb;
    int spawned = Spawn(command, &xvfb);
    // Our copy of the write end must go before the read, or a server that fails would never bring
    // end of file.
    close(fds[1]);
    if (!spawned) {
        close(fds[0]);
        return testing::AssertionFailure() << "Xvfb could not be started";
    }
    int number = ReadDisplayNumber(fds[0]);
    if (number < 0) {
        EndProcess(&xvfb.pid);
        return testing::AssertionFailure() << "Xvfb did not start (screen " << options.screen << ")";
    }
    server->pid = xvfb.pid;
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
            // Sent anew on each try, because a request that arrives before the manager listens on
            // the root window is lost.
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
    Command command = {{windowManager}, "", {"DISPLAY=" + server->name}};
    command.endsWithUs = true;
    ProgramProcess manager;
    bool answered = Spawn(command, &manager) && WindowManagerAnswers(display);
    // Stored before the result is judged, so that StopXServer also ends a manager that started but
    // never answered.
    server->windowManager = manager.pid;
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
    // Works after a start that stopped halfway, since pids still 0 are skipped.
    if (!started)
        StopXServer(server);
    return started;
}

// May be called again on the same server: the first call leaves the pids 0 and the strings empty.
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
    // Asked here as well as in StartXServer, where the same reason would count as a failure and
    // not a skip.
    std::string why = WhyNoXServer(options);
    if (!why.empty())
        GTEST_SKIP() << why;
    testing::AssertionResult started = StartXServer(server, options);
    if (!started && options.xorgDummy)
        GTEST_SKIP() << "no Xorg with the dummy driver here: " << started.message();
    ASSERT_TRUE(started);
}

// Opens the test's own connection to a server just started.
static void OpenOnServer(const XServer& server, Display** display)
{
    *display = OpenTestDisplay(server.name);
    ASSERT_NE(*display, nullptr) << "cannot open " << server.name;
}

static void CloseOnServer(XServer* server, Display** display)
{
    // Closed while the server still runs, as Xlib ends the whole process on a lost connection.
    if (*display)
        XCloseDisplay(*display);
    *display = nullptr;
    StopXServer(server);
}

void XServerTest::SetUp()
{
    StartTestServer(&server, ServerOptions());
    // A skip or fatal failure returns only from StartTestServer, so it has to be checked here.
    if (!HasFatalFailure() && !IsSkipped())
        OpenOnServer(server, &display);
}

void XServerTest::TearDown()
{
    CloseOnServer(&server, &display);
}

// Set by the constructor and read unchecked by TestDisplay and TestServerName, so an environment
// must exist before either is called.
static XServerEnvironment* processEnvironment = nullptr;

XServerEnvironment::XServerEnvironment(const XServerOptions& options) : options(options)
{
    processEnvironment = this;
}

void XServerEnvironment::SetUp()
{
    StartTestServer(&server, options);
    if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped())
        return;
    // Replaces a DISPLAY inherited from the user's session, and only once the server is up.
    setenv("DISPLAY", server.name.c_str(), 1);
    OpenOnServer(server, &display);
}

void XServerEnvironment::TearDown()
{
    CloseOnServer(&server, &display);
}

Display* TestDisplay()
{
    return processEnvironment->display;
}

// The reference is to the environment's own string, which StopXServer empties at teardown.
const std::string& TestServerName()
{
    return processEnvironment->server.name;
}
