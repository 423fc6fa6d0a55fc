// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "x_test_display.h"

#include "x11_internal.h"
#include "xserver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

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

static int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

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

void SendDeleteWindow(Window xid, Display* display)
{
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = xid;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, xid, False, NoEventMask, &close);
    XSync(display, False);
}

static Window FindViewable(const char* name)
{
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(testX.display, DefaultRootWindow(testX.display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(testX.display, children[i], &attributes) && attributes.map_state == IsViewable &&
            TextProperty(children[i], "WM_NAME") == name)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

Window FindTopLevel(const char* name, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Window found = FindViewable(name);
        if (found || std::chrono::steady_clock::now() > deadline)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FakeKey(KeySym keysym, bool press)
{
    KeyCode keycode = XKeysymToKeycode(testX.display, keysym);
    ASSERT_NE(keycode, 0) << "no key for keysym " << keysym;
    XTestFakeKeyEvent(testX.display, keycode, press, CurrentTime);
    XSync(testX.display, False);
}

void TapKey(KeySym keysym)
{
    FakeKey(keysym, true);
    FakeKey(keysym, false);
}

void SetNumLock(bool on)
{
    unsigned int mask = XkbKeysymToModifiers(testX.display, XK_Num_Lock);
    ASSERT_NE(mask, 0u);
    XkbLockModifiers(testX.display, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(testX.display, False);
}
