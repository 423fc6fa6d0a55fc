// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "x_test_display.h"

#include "x11_internal.h"
#include "xclient.h"
#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

static struct {
    XServer server;
    Display* display;
    pid_t windowManager;
} testX;

namespace {

bool Installed(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A window manager is ready once it answers: asked for a window's frame,
// it sets the frame extents on it.
bool WaitForWindowManager(int timeoutMs)
{
    Display* display = testX.display;
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    Window probe = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWEventMask, &attributes);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = TestAtom("_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    bool answered = false;
    for (int waited = 0; waited < timeoutMs && !answered; waited += 50) {
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &request);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answered = !LongsProperty(probe, "_NET_FRAME_EXTENTS").empty();
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return answered;
}

class XvfbEnvironment : public ::testing::Environment {
public:
    XvfbEnvironment(bool layerInProcess, const char* windowManager)
        : layerInProcess(layerInProcess), windowManager(windowManager)
    {
    }

    void SetUp() override
    {
        if (windowManager && !Installed(windowManager))
            GTEST_SKIP() << windowManager << " is not installed";
        ASSERT_TRUE(StartXvfb(&testX.server));
        setenv("DISPLAY", testX.server.name.c_str(), 1);
        testX.display = XOpenDisplay(testX.server.name.c_str());
        ASSERT_NE(testX.display, nullptr);
        XSetErrorHandler(IgnoreXError);
        if (windowManager) {
            testX.windowManager = fork();
            if (testX.windowManager == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execlp(windowManager, windowManager, static_cast<char*>(nullptr));
                _exit(127);
            }
            ASSERT_TRUE(WaitForWindowManager(10000)) << windowManager << " did not start";
        }
        if (layerInProcess) {
            ASSERT_NE(X11Connection(), nullptr);
        }
    }

    void TearDown() override
    {
        if (testX.windowManager > 0) {
            kill(testX.windowManager, SIGTERM);
            waitpid(testX.windowManager, nullptr, 0);
        }
        if (testX.display)
            XCloseDisplay(testX.display);
        StopXServer(&testX.server);
    }

private:
    bool layerInProcess;
    const char* windowManager;
};

}  // namespace

int RunXTests(int argc, char** argv, bool layerInProcess, const char* windowManager)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(layerInProcess, windowManager));
    return RUN_ALL_TESTS();
}

Display* TestDisplay()
{
    return testX.display;
}

const std::string& TestServerName()
{
    return testX.server.name;
}

Atom TestAtom(const char* name)
{
    return XInternAtom(testX.display, name, False);
}

static std::vector<unsigned char> RawProperty(Window xid, const char* name, int* format, Atom* type)
{
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    *format = 0;
    *type = None;
    if (XGetWindowProperty(testX.display, xid, TestAtom(name), 0, 0x10000, False, AnyPropertyType, type, format,
                           &items, &remaining, &data) == Success &&
        data) {
        size_t unit = *format == 32 ? sizeof(long) : static_cast<size_t>(*format / 8);
        bytes.assign(data, data + items * unit);
    }
    if (data)
        XFree(data);
    return bytes;
}

std::string TextProperty(Window xid, const char* name)
{
    int format;
    Atom type;
    std::vector<unsigned char> bytes = RawProperty(xid, name, &format, &type);
    return format == 8 ? std::string(bytes.begin(), bytes.end()) : std::string();
}

std::vector<long> LongsProperty(Window xid, const char* name)
{
    int format;
    Atom type;
    std::vector<unsigned char> bytes = RawProperty(xid, name, &format, &type);
    std::vector<long> values;
    if (format == 32) {
        const long* longs = reinterpret_cast<const long*>(bytes.data());
        values.assign(longs, longs + bytes.size() / sizeof(long));
    }
    return values;
}

bool HasAtom(Window xid, const char* property, const char* atom)
{
    for (long value : LongsProperty(xid, property)) {
        if (static_cast<Atom>(value) == TestAtom(atom))
            return true;
    }
    return false;
}

XWindowAttributes Attributes(Window xid)
{
    XWindowAttributes attributes = {};
    XGetWindowAttributes(testX.display, xid, &attributes);
    return attributes;
}

Window FindTopLevel(const char* name, int timeoutMs)
{
    return WaitForTopLevelWindow(testX.display, name, true, timeoutMs);
}

void FakeKey(KeySym keysym, bool press)
{
    ASSERT_TRUE(SendFakeKey(testX.display, keysym, press)) << "no key for keysym " << keysym;
}

void TapKey(KeySym keysym)
{
    FakeKey(keysym, true);
    FakeKey(keysym, false);
}

void SetNumLock(bool on)
{
    ASSERT_TRUE(SetNumLock(testX.display, on)) << "NumLock " << (on ? "on" : "off");
}
