// Windows under a real window manager, which frames, places and focuses
// them: the client is still exactly the size asked for, the frame's corner
// is where the program put the window, and the manager's close request
// ends as Win32's close does.
// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "testing/polling.h"
#include "platform/x11/x_windows.h"
#include "tests/user32/x_test_display.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <vector>

namespace {

// Makes windows in the test's own process through the Win32 calls, then checks over an X
// connection what the window manager did with them. SetUpTestSuite registers the class that Make
// needs, and RecordingProc logs each message it gets to the shared heard list before the default
// handling. Placement happens in the manager's own time, so positions are polled through Settled,
// while the close test pumps messages itself until the window is gone.
const char className[] = "OpenGL Test";
std::vector<UINT> heard;

// The message is noted before it is passed on because DefWindowProcA destroys the window while
// still handling WM_CLOSE. WM_DESTROY thus arrives nested inside that call, and noting afterwards
// would list the two in reverse.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    heard.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = className;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }

    // Width and height are those of the outer window, frame included. A failure is only an EXPECT,
    // since ASSERT cannot be used in a function that returns a value, so callers must check for
    // null.
    HWND Make(DWORD style, DWORD exStyle, int x, int y, int width, int height)
    {
        HWND window = CreateWindowExA(exStyle, className, "OpenGL Test", style, x, y, width, height, nullptr, nullptr,
                                      nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        if (window) {
            ShowWindow(window, SW_SHOW);
            UpdateWindow(window);
        }
        return window;
    }
};

// Asks for the client's origin in root coordinates, because the x and y in a window's attributes
// are relative to its parent, which is the frame once the manager has reparented it.
POINT RootPosition(Window xid)
{
    POINT position = {0, 0};
    int x = 0;
    int y = 0;
    Window child;
    XTranslateCoordinates(TestDisplay(), xid, DefaultRootWindow(TestDisplay()), 0, 0, &x, &y, &child);
    position.x = x;
    position.y = y;
    return position;
}

// The manager frames and places a window after it is mapped.
bool Settled(Window xid, const POINT& expected)
{
    return WaitUntil(
        [&] {
            POINT now = RootPosition(xid);
            return now.x == expected.x && now.y == expected.y;
        },
        kDefaultTimeoutMs, 10);
}

TEST_F(WindowManagerTest, FramedWindowKeepsItsClientSizeAndOuterCorner)
{
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    RECT outer = {0, 0, 320, 240};
    // Grows the client rectangle outwards, so left and top end at zero or below. With borders of
    // 1, a title of 20 and a bottom of 5 it becomes {-1, -20, 321, 245}: a window of 322 by 265
    // whose client starts at 353, 284.
    ASSERT_TRUE(AdjustWindowRectEx(&outer, style, FALSE, WS_EX_APPWINDOW));
    EXPECT_GT(outer.bottom - outer.top, 240) << "the manager's title bar is added";

    HWND window = Make(style, WS_EX_APPWINDOW, 352, 264, outer.right - outer.left, outer.bottom - outer.top);
    ASSERT_NE(window, nullptr);
    XWindowAttributes attributes = WindowAttributes(TestDisplay(), window->backend->xid);
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 240);
    std::vector<long> extents = LongsProperty(TestDisplay(), window->backend->xid, "_NET_FRAME_EXTENTS");
    // The property's order is left, right, top, bottom, unlike RECT's. The size must hold before
    // the four are indexed.
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_EQ(-outer.left, extents[0]);
    EXPECT_EQ(outer.right - 320, extents[1]);
    EXPECT_EQ(-outer.top, extents[2]);
    EXPECT_EQ(outer.bottom - 240, extents[3]);
    EXPECT_TRUE(Settled(window->backend->xid, {352 - outer.left, 264 - outer.top})) << "the frame's corner at 352, 264";

    // The frame offers what the style has: no sizing, no maximising.
    EXPECT_TRUE(HasAtom(TestDisplay(), window->backend->xid, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE"));
    EXPECT_TRUE(HasAtom(TestDisplay(), window->backend->xid, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE"));
    EXPECT_FALSE(HasAtom(TestDisplay(), window->backend->xid, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(
        HasAtom(TestDisplay(), window->backend->xid, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));

    ASSERT_TRUE(SetForegroundWindow(window));
    EXPECT_TRUE(WaitUntil([&] { return GetFocus() == window; }, kDefaultTimeoutMs, 10)) << "the focus is the window's";

    // The manager's own Alt+F4 asks the window to close.
    heard.clear();
    EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Alt_L, true));
    EXPECT_TRUE(TapKey(TestDisplay(), XK_F4));
    // Released even when a step above failed, as those are EXPECTs, so Alt does not stay held
    // down.
    EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Alt_L, false));
    EXPECT_TRUE(WaitUntil(
        [&] {
            MSG msg;
            // The close request is handled only when this thread takes its messages, so the wait
            // has to pump them.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            return LiveWindow(window) == nullptr;
        },
        kDefaultTimeoutMs, 10))
        << "the window is destroyed";
    std::vector<UINT> closing;
    for (UINT message : heard) {
        if (message == WM_CLOSE || message == WM_DESTROY)
            closing.push_back(message);
    }
    EXPECT_EQ(closing, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowManagerTest, FullscreenWindowCoversTheScreenUnframed)
{
    HWND window = Make(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOPMOST, 0, 0, 1024, 768);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Settled(window->backend->xid, {0, 0}));
    XWindowAttributes attributes = WindowAttributes(TestDisplay(), window->backend->xid);
    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 768);
    std::vector<long> extents = LongsProperty(TestDisplay(), window->backend->xid, "_NET_FRAME_EXTENTS");
    // Compared with as many zeros as there are values, so a missing property passes as well as
    // four zeros.
    EXPECT_EQ(extents, (std::vector<long>(extents.size(), 0))) << "no frame";
    DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunXTests(argc, argv, true, "openbox");
}
