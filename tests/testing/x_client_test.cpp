// The test's X client and the screen grab against a window of the test's
// own: were a window found in the wrong place, a key sent without its
// modifiers or a grab to mix up its channels, the tests, the tools and the
// benchmark built on them would pass or fail for the wrong reason.
#include "testing/xserver.h"

#include "testing/screen_grab.h"
#include "testing/xclient.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

// The X side against a window of the test's own: found by name, its inside
// area's place and pixels, keys with modifiers, NumLock and the close request.
class XClientOnX : public XServerTest {
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        own = XOpenDisplay(server.name.c_str());
        ASSERT_NE(own, nullptr);
        window = XCreateSimpleWindow(own, DefaultRootWindow(own), 100, 50, 64, 32, 0, 0, 0xff0000);
        XStoreName(own, window, "Harness Probe");
        Atom deleteWindow = XInternAtom(own, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(own, window, &deleteWindow, 1);
        XSelectInput(own, window, KeyPressMask | KeyReleaseMask | ExposureMask);
        XMapWindow(own, window);
        XSync(own, False);
    }
    void TearDown() override
    {
        if (own)
            XCloseDisplay(own);
        XServerTest::TearDown();
    }
    // The window's inside area, 64 x 32 of red, as the geometry and the grab
    // see it.
    void ExpectRedInside()
    {
        WindowGeometry geometry = GetWindowGeometry(display, window);
        EXPECT_EQ(geometry.width, 64);
        EXPECT_EQ(geometry.height, 32);
        ScreenGrab image;
        ASSERT_TRUE(WaitForSettledScreen(display, window, &image));
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.At(0, 0), 0xff0000u);
        EXPECT_EQ(image.At(63, 31), 0xff0000u);
    }

    // The next event of this type that the window got, within a few seconds.
    bool NextEvent(int type, XEvent* event)
    {
        return WaitUntil([&] { return XCheckTypedWindowEvent(own, window, type, event) == True; }, 5000, 10);
    }

    Display* own = nullptr;
    Window window = 0;
};

TEST_F(XClientOnX, FindsLooksAtAndTypesIntoAWindow)
{
    ASSERT_EQ(WaitForTopLevelWindow(display, "Harness Probe"), window);
    EXPECT_EQ(FindTopLevelWindow(display, "No Such Window"), 0u);
    WindowGeometry geometry = GetWindowGeometry(display, window);
    EXPECT_EQ(geometry.x, 100);
    EXPECT_EQ(geometry.y, 50);
    ASSERT_NO_FATAL_FAILURE(ExpectRedInside());

    ASSERT_TRUE(PressKey(display, window, XK_F4, kAlt | kShift));
    XEvent event;
    ASSERT_TRUE(NextEvent(KeyPress, &event));  // Shift
    ASSERT_TRUE(NextEvent(KeyPress, &event));  // Alt
    ASSERT_TRUE(NextEvent(KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_F4));
    EXPECT_TRUE(event.xkey.state & Mod1Mask);
    EXPECT_TRUE(event.xkey.state & ShiftMask);
    EXPECT_FALSE(event.xkey.state & ControlMask);

    for (bool on : {true, false, true, false})
        EXPECT_TRUE(SetNumLock(display, on)) << on;

    SendDeleteWindow(display, window);
    ASSERT_TRUE(NextEvent(ClientMessage, &event));
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(own, "WM_DELETE_WINDOW", False));
}

// A window manager reparents the window into a frame of its own: the search
// finds the window itself inside it, not the frame, and looks at the
// window's inside area.
class XClientUnderWindowManager : public XClientOnX {
protected:
    XServerOptions ServerOptions() const override
    {
        XServerOptions options;
        options.windowManager = "openbox";
        return options;
    }

    Window Parent(Window child)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, child, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        return parent;
    }
};

TEST_F(XClientUnderWindowManager, FindsAndLooksAtAWindowInsideItsFrame)
{
    Window root = DefaultRootWindow(display);
    ASSERT_TRUE(WaitUntil([&] { return Parent(window) != root && GetWindowGeometry(display, window).viewable; },
                          kDefaultTimeoutMs))
        << "the manager did not frame the window";
    EXPECT_EQ(WaitForTopLevelWindow(display, "Harness Probe"), window);
    std::vector<Window> tops = TopLevelWindows(display);
    EXPECT_NE(std::find(tops.begin(), tops.end(), window), tops.end());
    EXPECT_EQ(std::find(tops.begin(), tops.end(), Parent(window)), tops.end()) << "the frame is not the window";
    ASSERT_NO_FATAL_FAILURE(ExpectRedInside());

    ASSERT_TRUE(PressKey(display, window, XK_a));
    XEvent event;
    ASSERT_TRUE(NextEvent(KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_a));
}
