// Private X servers: every test that needs a display starts its own, so
// tests can run in parallel without taking each other's keyboard focus. The
// one way the tests, the benchmark and `make pictures` start a server, and
// a window manager on it where one is asked for.
//
// GoogleTest is included here, before any X header can define the macros
// (None, Bool) that break it.
#ifndef TEXFILTER_TESTING_XSERVER_H
#define TEXFILTER_TESTING_XSERVER_H

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>
#include <vector>

struct XServerOptions {
    // Xvfb's one screen, and further options such as {"-extension", "RANDR"}.
    std::string screen = "1024x768x24";
    std::vector<std::string> xvfbOptions;
    // Xorg with the dummy video driver instead of Xvfb, for real
    // display-mode changes (Xvfb has one mode only): one depth-24 screen of
    // 1024x768 whose output also offers 800x600 and 640x480, among the
    // driver's other modes. Needs root, Xorg and the driver
    // (xserver-xorg-core, xserver-xorg-video-dummy).
    bool xorgDummy = false;
    // A window manager to run on the server ("openbox"), which frames,
    // places and focuses the windows; it answers requests once the start
    // returns.
    const char* windowManager = nullptr;
};

struct XServer {
    pid_t pid = 0;
    std::string name;  // ":N", for DISPLAY
    std::string dir;   // Xorg's config and its own log
    pid_t windowManager = 0;
};

// Why this machine cannot have such a server, "" when it can: Xorg with a
// config of our own needs root and an installed Xorg, a window manager must
// be installed.
std::string WhyNoXServer(const XServerOptions& options);
// Starts the server on a free display number, then its window manager.
testing::AssertionResult StartXServer(XServer* server, const XServerOptions& options = {});
// Ends the window manager and the server by their PIDs and waits for them.
void StopXServer(XServer* server);

// StartXServer for a fixture's or an environment's SetUp: the test is
// skipped where the machine cannot have the server, or where the dummy Xorg
// does not start (its driver missing, the machine refusing it), and fails
// where any other server does not start. The caller checks HasFatalFailure()
// and IsSkipped() after it.
void StartTestServer(XServer* server, const XServerOptions& options = {});

// A server started with -displayfd writes its display number, one line, to
// that descriptor once it accepts clients, and closes it unwritten when it
// fails. A pipe for it, whose write end fds[1] alone the server inherits; 1
// on success. Then the number, or -1 for that or after 30 seconds, read from
// fds[0], which it closes.
int DisplayNumberPipe(int fds[2]);
int ReadDisplayNumber(int fd);

// A test's own server and its own connection to it (OpenTestDisplay), for
// a fixture: ServerOptions() says which server, Xvfb 1024x768x24 without a
// window manager unless a fixture says otherwise; its tests are skipped
// where the machine cannot have it (StartTestServer).
class XServerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual XServerOptions ServerOptions() const { return {}; }

    XServer server;
    Display* display = nullptr;
};

// The same for a whole test process, started before its first test and
// named in DISPLAY, so that the layer's connection opens on it; the test's
// connection is opened first, so that the layer's error handler, set when
// it connects, is the one in force. Under ctest every test is a process of
// its own, so each has its own server. One a process.
class XServerEnvironment : public testing::Environment {
public:
    explicit XServerEnvironment(const XServerOptions& options = {});
    void SetUp() override;
    void TearDown() override;

    const XServerOptions options;
    XServer server;
    Display* display = nullptr;
};
// The environment's connection and its server's name.
Display* TestDisplay();
const std::string& TestServerName();

#endif
