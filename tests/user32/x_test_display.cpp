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
#include <cstdlib>
#include <thread>

static struct {
    XServer server;
    Display* display;
} testX;

static int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

namespace {

class XvfbEnvironment : public ::testing::Environment {
public:
    explicit XvfbEnvironment(bool layerInProcess) : layerInProcess(layerInProcess) {}

    void SetUp() override
    {
        ASSERT_TRUE(StartXvfb(&testX.server));
        setenv("DISPLAY", testX.server.name.c_str(), 1);
        testX.display = XOpenDisplay(testX.server.name.c_str());
        ASSERT_NE(testX.display, nullptr);
        XSetErrorHandler(IgnoreXError);
        if (layerInProcess) {
            ASSERT_NE(X11Connection(), nullptr);
        }
    }

    void TearDown() override
    {
        if (testX.display)
            XCloseDisplay(testX.display);
        StopXServer(&testX.server);
    }

private:
    bool layerInProcess;
};

}  // namespace

int RunXTests(int argc, char** argv, bool layerInProcess)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(layerInProcess));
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

void SendDeleteWindow(Window xid)
{
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = xid;
    close.xclient.message_type = TestAtom("WM_PROTOCOLS");
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(TestAtom("WM_DELETE_WINDOW"));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(testX.display, xid, False, NoEventMask, &close);
    XSync(testX.display, False);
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
