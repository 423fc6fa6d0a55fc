// Windows, the message queue and painting, looked at from outside through a
// connection of the test's own to a private Xvfb.

// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "testing/child.h"
#include "testing/polling.h"
#include "testing/processes.h"
#include "platform/x11/x_windows.h"
#include "tests/user32/x_test_display.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// SetUpTestSuite registers this name once and Make passes it for each window, so all messages of
// the fixture's windows reach RecordingProc.
const char className[] = "OpenGL Test";
// There is no sizing border and no minimise or maximise box here. The first test therefore expects
// equal least and greatest sizes in the X hints and only move and close among the functions.
const DWORD windowedStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
const DWORD fullscreenStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// What the window procedure heard, in order.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by all windows of the process, and an entry does not say which window it was for. A test
// with two windows has to tell them apart by msg.hwnd or by a PeekMessageA filter instead.
std::vector<Heard> heard;
// With false, DefWindowProcA is left out and messages are only recorded, so a key cannot set off
// its default action. SetUp puts it back to true for the next test.
bool passToDefault = true;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before anything is handled, so a message sent from inside DefWindowProcA comes
    // after the one that caused it: WM_CLOSE first, then its WM_DESTROY.
    heard.push_back({message, wParam, lParam});
    if (message == WM_PAINT) {
        // BeginPaint is what validates the window. If this branch only returned 0, the window
        // would stay invalid and the loop in DispatchAll would be handed WM_PAINT without end. It
        // is taken whatever passToDefault says.
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        return 0;
    }
    return passToDefault ? DefWindowProcA(window, message, wParam, lParam) : 0;
}

// Counts since heard was last cleared, which SetUp, MakeShown and several tests do.
int Count(UINT message)
{
    int count = 0;
    for (const Heard& each : heard)
        count += each.message == message;
    return count;
}

// Everything the server has sent us so far is read before this returns:
// the test's own requests were processed before our round trip.
void Settle()
{
    // The order matters. This first round trip makes the server finish the test's requests and
    // raise their events; the second one then collects those events on the layer's connection. The
    // other way round, the second could finish too early.
    XSync(TestDisplay(), False);
    XSync(X11Connection(), False);
}

// Dispatches what is queued now, paints included.
void DispatchAll()
{
    Settle();
    MSG msg;
    // WM_QUIT ends the loop but has already been taken out of the queue by then, so a later peek
    // does not see it again.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        // Done once for the whole suite because a second registration of the same name returns 0,
        // and no test here unregisters the class.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }

    void SetUp() override
    {
        // The previous test's TearDown destroys windows through the same window procedure, so
        // messages such as WM_DESTROY can be left in here.
        heard.clear();
        passToDefault = true;
    }

    void TearDown() override
    {
        // Some tests have already ended their windows. DestroyWindow returns FALSE for such a
        // handle, so the result is ignored.
        for (HWND window : made)
            DestroyWindow(window);
        MSG msg;
        // The queue outlives the fixture, so leftovers are thrown away undispatched. The windows
        // must be gone first: taking a WM_PAINT does not validate, and a window still invalid
        // would keep this loop running.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }

    // The style comes before the extended style, the reverse of CreateWindowExA. A failed creation
    // returns null and is not added to made, so callers that expect a refusal can use it too.
    HWND Make(DWORD style, DWORD exStyle, int x, int y, int width, int height, const char* caption = "OpenGL Test")
    {
        HWND window = CreateWindowExA(exStyle, className, caption, style, x, y, width, height, nullptr, nullptr,
                                      nullptr, nullptr);
        if (window)
            made.push_back(window);
        return window;
    }

    // Gives a window that is mapped, painted and focused, with nothing queued and nothing in
    // heard, so a test counts only what it causes itself. The client area is 200 by 150, which the
    // paint test relies on. With two calls, the later window holds the focus.
    HWND MakeShown()
    {
        HWND window = Make(windowedStyle, WS_EX_APPWINDOW, 100, 100, 200, 150);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        // Fake keys go to the X window that has the focus, so the key tests depend on this call.
        SetForegroundWindow(window);
        DispatchAll();
        // Drops WM_CREATE, the first WM_PAINT and whatever else showing the window caused.
        heard.clear();
        return window;
    }

    // GoogleTest builds a new fixture object for each test, so this starts empty.
    std::vector<HWND> made;
};

// Compares what the server reports, not what the layer remembers. X gives x and y relative to the
// parent window, and these equal screen positions here because no window manager puts a frame in
// between.
void ExpectGeometry(Window xid, int mapState, int x, int y, int width, int height)
{
    XWindowAttributes attributes = WindowAttributes(TestDisplay(), xid);
    EXPECT_EQ(attributes.map_state, mapState);
    EXPECT_EQ(attributes.x, x);
    EXPECT_EQ(attributes.y, y);
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
    EXPECT_EQ(attributes.border_width, 0);
}

// Asks the server over the test's own connection. Requests of the layer may still sit in its
// output buffer, so call Settle first when a window should have gone.
bool Exists(Window xid)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(TestDisplay(), xid, &attributes) != 0;
}

TEST_F(WindowTest, WindowedWindowIsCreatedHiddenWithTheClientSizePositionAndCaption)
{
    RECT outer = {0, 0, 320, 240};
    ASSERT_TRUE(AdjustWindowRectEx(&outer, windowedStyle, FALSE, WS_EX_APPWINDOW));
    // No window manager: no frame to add.
    EXPECT_EQ(outer.right - outer.left, 320);
    EXPECT_EQ(outer.bottom - outer.top, 240);

    HWND window = Make(windowedStyle, WS_EX_APPWINDOW, 352, 264, 320, 240);
    ASSERT_NE(window, nullptr);
    // Fatal on failure, because the next line reads heard[0].
    ASSERT_EQ(heard.size(), 1u) << "WM_CREATE is sent during the call";
    EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_CREATE));

    // No Settle stands before this, so the layer must have got the creation through to the server
    // by the time CreateWindowExA returns.
    ExpectGeometry(window->backend->xid, IsUnmapped, 352, 264, 320, 240);
    EXPECT_EQ(TextProperty(TestDisplay(), window->backend->xid, "WM_NAME"), "OpenGL Test");
    EXPECT_EQ(TextProperty(TestDisplay(), window->backend->xid, "_NET_WM_NAME"), "OpenGL Test");
    EXPECT_TRUE(HasAtom(TestDisplay(), window->backend->xid, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));
    // A title bar, a close button, no sizing and no minimise or maximise.
    const long move = 4, close = 32, border = 2, title = 8, menu = 16;
    // The five values are flags, functions, decorations, input mode and status. Flags 3 says that
    // both functions (1) and decorations (2) are given. With the constants above, the functions
    // come to 4 + 32 = 36 and the decorations to 2 + 8 + 16 = 26.
    EXPECT_EQ(LongsProperty(TestDisplay(), window->backend->xid, "_MOTIF_WM_HINTS"),
              (std::vector<long>{3, move | close, border | title | menu, 0, 0}));
    EXPECT_TRUE(LongsProperty(TestDisplay(), window->backend->xid, "_NET_WM_STATE").empty());

    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(TestDisplay(), window->backend->xid, &hints, &supplied));
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, NorthWestGravity);
    // The size fields mean something only when their flags are set, hence the check before they
    // are read. Equal least and greatest sizes are how an X client asks not to be resized.
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "not resizable";
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.max_width, 320);
    EXPECT_EQ(hints.min_height, 240);
    EXPECT_EQ(hints.max_height, 240);
}

TEST_F(WindowTest, FullscreenWindowIsUndecoratedAboveAndCoversTheScreen)
{
    HWND window = Make(fullscreenStyle, WS_EX_TOPMOST, 0, 0, 1024, 768);
    ASSERT_NE(window, nullptr);
    // ShowWindow returns whether the window was visible before, so FALSE is the answer expected of
    // a first showing.
    ASSERT_FALSE(ShowWindow(window, SW_SHOW));
    ExpectGeometry(window->backend->xid, IsViewable, 0, 0, 1024, 768);
    std::vector<long> motif = LongsProperty(TestDisplay(), window->backend->xid, "_MOTIF_WM_HINTS");
    // Guards the reads of motif[0] and motif[2] below. A decorations value of 0 counts as "none"
    // only if bit 2 of the flags is set; without that bit the field is ignored.
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_TRUE(motif[0] & 2) << "decorations given";
    EXPECT_EQ(motif[2], 0) << "none of them";
    EXPECT_TRUE(HasAtom(TestDisplay(), window->backend->xid, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(HasAtom(TestDisplay(), window->backend->xid, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
}

TEST_F(WindowTest, RefusedSizesGiveNullAndTheProcessGoesOn)
{
    // Each pair has at least one side outside 1 to 32767. X carries sizes in 16 bits, so 70000 cut
    // down would become 70000 - 65536 = 4464, a size that looks valid: the check has to come
    // before any narrowing.
    const int sizes[][2] = {{0, 240}, {320, 0}, {-5, 240}, {320, -1}, {32768, 240}, {320, 40000}, {70000, 70000}};
    for (const auto& size : sizes) {
        heard.clear();
        EXPECT_EQ(Make(windowedStyle, 0, 0, 0, size[0], size[1]), nullptr) << size[0] << "x" << size[1];
        EXPECT_TRUE(heard.empty()) << "no WM_CREATE for a window never made";
    }
    EXPECT_NE(Make(windowedStyle, 0, 0, 0, 32767, 1), nullptr) << "the largest X size";
}

TEST_F(WindowTest, CreationFailsForUnknownClassAndInjectedFault)
{
    EXPECT_EQ(CreateWindowExA(0, "no such class", "x", windowedStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The variable holds the name of the call that is to fail. Setting it affects the calls that
    // follow in this same process.
    setenv("TEXFILTER_FAULT", "CreateWindowExA", 1);
    EXPECT_EQ(Make(windowedStyle, 0, 0, 0, 10, 10), nullptr);
    // Replaces the earlier value, so from here on it is registration that fails and no longer
    // creation.
    setenv("TEXFILTER_FAULT", "RegisterClassA", 1);
    WNDCLASSA other = {};
    other.lpfnWndProc = RecordingProc;
    other.lpszClassName = "another class";
    EXPECT_EQ(RegisterClassA(&other), 0);
    // The environment belongs to the process and would carry the fault into later tests. The
    // checks since it was set are all EXPECT, so a failure among them cannot skip this line.
    unsetenv("TEXFILTER_FAULT");
    EXPECT_NE(Make(windowedStyle, 0, 0, 0, 10, 10), nullptr);
    // The same structure is accepted now, which shows that the refused attempt left no class of
    // that name behind.
    EXPECT_NE(RegisterClassA(&other), 0);
    EXPECT_EQ(RegisterClassA(&other), 0) << "a class is registered once";
    other.lpszClassName = "ANOTHER CLASS";
    EXPECT_EQ(RegisterClassA(&other), 0) << "class names ignore case";
}

TEST_F(WindowTest, ShowWindowMapsBeforeItReturnsAndUpdateWindowPaintsAtOnce)
{
    HWND window = Make(windowedStyle, WS_EX_APPWINDOW, 10, 10, 64, 48);
    ASSERT_NE(window, nullptr);
    // Drops WM_CREATE, so that the check for an empty heard further down concerns showing alone.
    heard.clear();
    // The call succeeds for a hidden window even though no paint is sent.
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Count(WM_PAINT), 0) << "a hidden window has nothing to paint";

    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "was hidden";
    // Read over the test's connection without a Settle, so this holds only if ShowWindow has
    // waited until the window is mapped. The same goes for the unmapping at the end of the test.
    EXPECT_EQ(WindowAttributes(TestDisplay(), window->backend->xid).map_state, IsViewable);
    EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "was visible";
    EXPECT_TRUE(heard.empty()) << "no paint before UpdateWindow";
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Count(WM_PAINT), 1);
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Count(WM_PAINT), 1) << "the paint validated the window";

    ASSERT_TRUE(SetForegroundWindow(window));
    EXPECT_EQ(GetFocus(), window);
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(WindowAttributes(TestDisplay(), window->backend->xid).map_state, IsUnmapped);
}

TEST_F(WindowTest, PaintComesWhenNothingElseWaitsAndBeginPaintValidates)
{
    HWND window = MakeShown();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "nothing waits";

    // A null rectangle marks the whole client area, which is why rcPaint is expected to span 200
    // by 150 below.
    ASSERT_TRUE(InvalidateRect(window, nullptr, FALSE));
    PostQuitMessage(7);
    // The quit request first, then the paint; taking the paint does not
    // validate, so it stays until BeginPaint.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // GetMessageA returns 0 for WM_QUIT and removes it, which lets the paint come next. The 7
    // given to PostQuitMessage arrives in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 7u);
    // The second round is the proof: had PM_REMOVE validated the window, it would find nothing.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(msg.hwnd, window);
    }
    PAINTSTRUCT paint;
    // Painted here directly and not through DispatchMessageA, so RecordingProc hears nothing of
    // it. The one WM_PAINT counted at the end comes from the exposure alone.
    HDC dc = BeginPaint(window, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.hdc, dc);
    EXPECT_EQ(paint.rcPaint.right, 200);
    EXPECT_EQ(paint.rcPaint.bottom, 150);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));

    // An exposure from outside marks the window again.
    XClearArea(TestDisplay(), window->backend->xid, 0, 0, 0, 0, True);
    // In the XClearArea call, zero width and height reach to the window's far edges and True asks
    // for an Expose event. Settle brings that event to the layer's connection.
    Settle();
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&msg);
    EXPECT_EQ(Count(WM_PAINT), 1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, GetMessageWaitsForWhatComesLater)
{
    HWND window = MakeShown();
    Window xid = window->backend->xid;
    // Another client closes the window once the queue has been seen empty
    // and this process has gone to sleep in GetMessageA: the pipe tells it
    // the first, /proc the second. It closes the window all the same should
    // the process never sleep, and says so by its exit code.
    int seenEmpty[2];
    ASSERT_EQ(pipe(seenEmpty), 0);
    // Taken before the child starts, since getpid() called in there would name the child.
    const pid_t test = getpid();
    PieceInChild closer;
    ASSERT_TRUE(StartInChild(
        [&](std::string*) {
            // While the child kept its own copy of the writing end open, its read could never see
            // the end of the pipe. With it closed, a parent that gives up early ends the read, and
            // the child leaves with code 2.
            close(seenEmpty[1]);
            char byte;
            if (read(seenEmpty[0], &byte, 1) != 1)
                return 2;
            // False only when the time runs out. The window is closed either way, so GetMessageA
            // in the parent returns and the failure shows as exit code 1 instead of a hang.
            bool slept = WaitUntil([&] { return ProcessState(test) == 'S'; }, kDefaultTimeoutMs, 1);
            // A connection of its own: the parent's must not be shared.
            Display* display = XOpenDisplay(TestServerName().c_str());
            SendDeleteWindow(display, xid);
            XCloseDisplay(display);
            return slept ? 0 : 1;
        },
        &closer));
    close(seenEmpty[0]);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // The byte goes out only after the peek above has found the queue empty. Sent earlier, it
    // could let the close arrive before that check.
    ASSERT_EQ(write(seenEmpty[1], "", 1), 1);
    close(seenEmpty[1]);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(EndOfChild(&closer).exitCode, 0) << "GetMessageA did not sleep while it waited";
}

TEST_F(WindowTest, PeekFiltersByWindowAndRange)
{
    HWND first = MakeShown();
    // The second window takes the focus from the first, so the key pressed below belongs to this
    // one.
    HWND second = MakeShown();
    passToDefault = false;
    EXPECT_TRUE(TapKey(TestDisplay(), XK_a));  // the focus is on the second window
    // Only fetches the events. DispatchAll would also take the key messages out of the queue, and
    // the filters would have nothing to pick from.
    Settle();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, first, 0, 0, PM_NOREMOVE));
    // WM_PAINT (0x000F) to WM_CLOSE (0x0010) lies below the key messages, which begin at 0x0100.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_CLOSE, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, second, WM_KEYUP, WM_KEYUP, PM_REMOVE)) << "the later message, by its range";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
    // The key-down was queued first but is taken last: removing the key-up from behind it must
    // leave it in place.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    // The quit request belongs to no window: a window's filter never sees it.
    PostQuitMessage(0);
    EXPECT_FALSE(PeekMessageA(&msg, second, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "taken once";
}

TEST_F(WindowTest, CloseButtonBecomesCloseThenDestroy)
{
    HWND window = MakeShown();
    // Kept now because the checks after the window has ended still need the X id.
    Window xid = window->backend->xid;
    // The layer turns this request into WM_CLOSE. Destroying is left to DefWindowProcA, so the
    // test needs passToDefault true, as SetUp leaves it.
    SendDeleteWindow(TestDisplay(), xid);
    DispatchAll();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(heard[1].message, static_cast<UINT>(WM_DESTROY)) << "sent from inside DefWindowProcA";
    Settle();
    EXPECT_FALSE(Exists(xid));
    EXPECT_EQ(X11FindWindow(xid), nullptr);
    // The stale handle is refused, not followed.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_FALSE(InvalidateRect(window, nullptr, FALSE));
    PAINTSTRUCT paint;
    EXPECT_EQ(BeginPaint(window, &paint), nullptr);
}

// Another client's XDestroyWindow (xdotool windowclose): the window ends as
// if DestroyWindow had been called, and nothing of ours fails on the X
// window that has gone (the test build would abort on an error outside a
// trap).
TEST_F(WindowTest, XWindowDestroyedElsewhereEndsTheWindow)
{
    HWND window = MakeShown();
    Window xid = window->backend->xid;
    XDestroyWindow(TestDisplay(), xid);
    DispatchAll();
    // Exactly one message: there is no WM_CLOSE, because the X window is already gone and there is
    // nothing left to ask.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(LiveWindow(window), nullptr);
    EXPECT_FALSE(DestroyWindow(window));
    // One more round trip, so that an error caused by a late request on the vanished X window
    // turns up in this test and not in a later one.
    Settle();
}

// Key messages that reach the window, modifiers' own left out.
std::vector<Heard> KeysHeard(int virtualKey)
{
    // Dispatches but does not clear heard, so repeated calls return everything since the last
    // clear. The wait in the held-key test builds on that.
    DispatchAll();
    std::vector<Heard> keys;
    for (const Heard& each : heard) {
        // The range also spans WM_CHAR, whose wParam is a character. For the key 1 that is 0x31,
        // the same as its virtual key code, so a recorded WM_CHAR would raise the count to three.
        if (each.message >= WM_KEYDOWN && each.message <= WM_SYSKEYUP && static_cast<int>(each.wParam) == virtualKey)
            keys.push_back(each);
    }
    return keys;
}

struct KeyCase {
    const char* name;
    KeySym modifier;  // held around the key; NoSymbol for none
    KeySym key;
    bool numLock;
    // The key-up is not listed: the test expects it to be this value plus one.
    UINT downMessage;
    int virtualKey;
};

// The rows show which state may change a code. Keypad 1 is VK_NUMPAD1 with NumLock and VK_END
// without, while keypad plus is VK_ADD both times. Shift never matters: Shift+1 types another
// character but stays '1'.
const KeyCase keyCases[] = {
    {"letter", NoSymbol, XK_a, false, WM_KEYDOWN, 'A'},
    {"Shift+1 is still 1", XK_Shift_L, XK_1, false, WM_KEYDOWN, '1'},
    {"Shift+a is still A", XK_Shift_L, XK_a, false, WM_KEYDOWN, 'A'},
    {"Ctrl+Up", XK_Control_L, XK_Up, false, WM_KEYDOWN, VK_UP},
    {"keypad plus, NumLock on", NoSymbol, XK_KP_Add, true, WM_KEYDOWN, VK_ADD},
    {"keypad plus, NumLock off", NoSymbol, XK_KP_Add, false, WM_KEYDOWN, VK_ADD},
    {"keypad minus, NumLock off", NoSymbol, XK_KP_Subtract, false, WM_KEYDOWN, VK_SUBTRACT},
    {"keypad 1, NumLock on", NoSymbol, XK_KP_1, true, WM_KEYDOWN, VK_NUMPAD1},
    {"keypad 1, NumLock off", NoSymbol, XK_KP_1, false, WM_KEYDOWN, VK_END},
    {"Shift+keypad minus", XK_Shift_L, XK_KP_Subtract, true, WM_KEYDOWN, VK_SUBTRACT},
    {"main plus key", NoSymbol, XK_equal, false, WM_KEYDOWN, VK_OEM_PLUS},
    {"main minus key", NoSymbol, XK_minus, false, WM_KEYDOWN, VK_OEM_MINUS},
    {"Alt+Left", XK_Alt_L, XK_Left, false, WM_SYSKEYDOWN, VK_LEFT},
    {"Alt alone", NoSymbol, XK_Alt_L, false, WM_SYSKEYDOWN, VK_MENU},
    {"F10 alone", NoSymbol, XK_F10, false, WM_SYSKEYDOWN, VK_F10},
};

TEST_F(WindowTest, KeysGiveTheirVirtualKeyCodes)
{
    HWND window = MakeShown();
    // The table holds Alt and F10, which DefWindowProcA may act on. Here they are to be recorded
    // and nothing more.
    passToDefault = false;
    for (const KeyCase& key : keyCases) {
        SCOPED_TRACE(key.name);
        EXPECT_TRUE(SetNumLock(TestDisplay(), key.numLock));
        heard.clear();
        if (key.modifier != NoSymbol) {
            EXPECT_TRUE(SendFakeKey(TestDisplay(), key.modifier, true));
        }
        EXPECT_TRUE(TapKey(TestDisplay(), key.key));
        // Released in each round, or the modifier would still be held for the rows that follow.
        if (key.modifier != NoSymbol) {
            EXPECT_TRUE(SendFakeKey(TestDisplay(), key.modifier, false));
        }
        std::vector<Heard> keys = KeysHeard(key.virtualKey);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].message, key.downMessage);
        // WM_KEYDOWN 0x0100 pairs with WM_KEYUP 0x0101, and WM_SYSKEYDOWN 0x0104 with WM_SYSKEYUP
        // 0x0105.
        EXPECT_EQ(keys[1].message, key.downMessage + 1) << "the matching key-up";
        const LPARAM wasDown = 1 << 30;
        EXPECT_EQ(keys[0].lParam & 0xFFFF, 1) << "repeat count";
        EXPECT_FALSE(keys[0].lParam & wasDown);
        EXPECT_TRUE(keys[1].lParam & wasDown);
        // Bit 31 is set on release. Going through uint32_t keeps the shift from filling in copies
        // of the sign bit when LPARAM is wider or negative.
        EXPECT_EQ(static_cast<uint32_t>(keys[1].lParam) >> 31, 1u) << "released";
        // X keycodes lie 8 above the scan codes expected here: keycode 38 has to arrive as 30 in
        // bits 16 to 23.
        EXPECT_EQ(static_cast<unsigned>((keys[0].lParam >> 16) & 0xFF) + 8,
                  XKeysymToKeycode(TestDisplay(), key.key) & 0xFFu)
            << "scan code";
        // Bit 29 says that Alt is held. F10 alone also comes as WM_SYSKEYDOWN but without Alt,
        // hence the exception.
        EXPECT_EQ((keys[0].lParam >> 29) & 1, key.downMessage == WM_SYSKEYDOWN && key.key != XK_F10) << "Alt held";
    }
    EXPECT_EQ(GetFocus(), window);
}

// Physical keys on other layouts, switched while the layer runs as a user
// would switch them: the number row gives digits, letters the layout's own
// letter, with Shift or Caps Lock as without.
struct LayoutCase {
    const char* layout;
    const char* key;  // XKB name
    KeySym modifier;  // held around the key; NoSymbol for none
    bool capsLock;
    int virtualKey;
};

// On fr, AD01 sits where us has Q and gives 'A'; on de, AD06 gives 'Z' and AB01 'Y'. The ru row
// expects 'Q', as Cyrillic letters have no virtual key codes of their own. The last rows are us,
// so that layout is in force when the loop ends.
const LayoutCase layoutCases[] = {
    {"fr", "AE01", NoSymbol, false, '1'},     {"fr", "AE01", XK_Shift_L, false, '1'},
    {"fr", "AE02", NoSymbol, true, '2'},      {"fr", "AE10", NoSymbol, false, '0'},
    {"fr", "AD01", NoSymbol, false, 'A'},     {"fr", "AC01", XK_Shift_L, false, 'Q'},
    {"fr", "AC10", NoSymbol, true, 'M'},      {"be", "AE01", NoSymbol, false, '1'},
    {"be", "AE02", XK_Control_L, false, '2'}, {"cz", "AE01", NoSymbol, false, '1'},
    {"cz", "AE02", NoSymbol, true, '2'},      {"de", "AD06", NoSymbol, false, 'Z'},
    {"de", "AB01", XK_Shift_L, false, 'Y'},   {"de", "AE02", NoSymbol, false, '2'},
    {"ru", "AD01", NoSymbol, false, 'Q'},     {"us", "AE01", NoSymbol, false, '1'},
    {"us", "AB01", NoSymbol, true, 'Z'},
};

TEST_F(WindowTest, PhysicalKeysGiveTheLayoutsCodes)
{
    MakeShown();
    passToDefault = false;
    for (const LayoutCase& key : layoutCases) {
        SCOPED_TRACE(std::string(key.layout) + " " + key.key);
        ASSERT_TRUE(SetKeyboardLayout(TestDisplay(), key.layout));
        ASSERT_TRUE(SetCapsLock(TestDisplay(), key.capsLock));
        heard.clear();
        if (key.modifier != NoSymbol) {
            EXPECT_TRUE(SendFakeKey(TestDisplay(), key.modifier, true));
        }
        // Pressed by its place on the keyboard. Looking it up by symbol would find a different key
        // on each layout and defeat the test.
        ASSERT_TRUE(SendFakeKeyNamed(TestDisplay(), key.key, true));
        ASSERT_TRUE(SendFakeKeyNamed(TestDisplay(), key.key, false));
        if (key.modifier != NoSymbol) {
            EXPECT_TRUE(SendFakeKey(TestDisplay(), key.modifier, false));
        }
        std::vector<Heard> keys = KeysHeard(key.virtualKey);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].message, static_cast<UINT>(WM_KEYDOWN));
    }
    // The server keeps its lock state beyond this test, and the last row turns Caps Lock on.
    SetCapsLock(TestDisplay(), false);
}

TEST_F(WindowTest, HeldKeyRepeatsItsPressWithoutReleases)
{
    MakeShown();
    passToDefault = false;
    // Held past the server's auto-repeat delay, until it has pressed the
    // key twice more.
    EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Up, true));
    // Each poll dispatches what has come, and heard keeps growing. Three messages are the first
    // press and two repeats, as the key is not released until afterwards.
    EXPECT_TRUE(WaitUntil([] { return KeysHeard(VK_UP).size() >= 3; }, kDefaultTimeoutMs)) << "no repeats";
    EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Up, false));
    std::vector<Heard> keys = KeysHeard(VK_UP);
    ASSERT_GE(keys.size(), 3u);
    const LPARAM wasDown = 1 << 30;
    // Stops before the last entry, which must be the key-up. Writing i + 1 on the left avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        EXPECT_EQ(keys[i].message, static_cast<UINT>(WM_KEYDOWN)) << i;
        EXPECT_EQ((keys[i].lParam & wasDown) != 0, i > 0) << "repeats say the key was down";
    }
    EXPECT_EQ(keys.back().message, static_cast<UINT>(WM_KEYUP));
}

TEST_F(WindowTest, AltF4ClosesTheWindow)
{
    HWND window = MakeShown();
    // Read while the window still lives, for the lookup after Alt+F4 has ended it.
    Window xid = window->backend->xid;
    EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Alt_L, true));
    EXPECT_TRUE(TapKey(TestDisplay(), XK_F4));
    EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Alt_L, false));
    DispatchAll();
    EXPECT_EQ(Count(WM_CLOSE), 1);
    EXPECT_EQ(Count(WM_DESTROY), 1);
    EXPECT_EQ(X11FindWindow(xid), nullptr);
    // F4 without Alt is an ordinary key.
    HWND other = MakeShown();
    EXPECT_TRUE(TapKey(TestDisplay(), XK_F4));
    DispatchAll();
    // MakeShown has cleared heard, so the close of the first window is not counted here.
    EXPECT_EQ(Count(WM_CLOSE), 0);
    EXPECT_NE(LiveWindow(other), nullptr);
}

TEST_F(WindowTest, ReplacingTheVisualKeepsTheWindowAsItWas)
{
    // A visual other than the root's, as a pixel format may need: X then
    // wants a colormap and a border of the window's own.
    Display* display = X11Connection();
    XVisualInfo wanted;
    ASSERT_TRUE(XMatchVisualInfo(display, X11ScreenNumber(), 32, TrueColor, &wanted));
    Visual* visual = wanted.visual;
    int depth = wanted.depth;

    HWND hidden = Make(windowedStyle, WS_EX_APPWINDOW, 30, 40, 120, 90, "Hidden one");
    // An X window cannot change its visual, so the layer has to make a new one. The old id is kept
    // to check that the old window is gone and the new one is found in its place.
    Window before = hidden->backend->xid;
    ASSERT_EQ(X11ReplaceWindowVisual(hidden, visual, depth), 1);
    Settle();
    EXPECT_NE(hidden->backend->xid, before);
    EXPECT_FALSE(Exists(before));
    EXPECT_EQ(X11FindWindow(hidden->backend->xid), hidden);
    // Position, size and hidden state have to be carried over, as do the caption, protocols and
    // size hints checked below.
    ExpectGeometry(hidden->backend->xid, IsUnmapped, 30, 40, 120, 90);
    EXPECT_EQ(WindowAttributes(TestDisplay(), hidden->backend->xid).depth, 32);
    EXPECT_EQ(TextProperty(TestDisplay(), hidden->backend->xid, "_NET_WM_NAME"), "Hidden one");
    EXPECT_TRUE(HasAtom(TestDisplay(), hidden->backend->xid, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(TestDisplay(), hidden->backend->xid, &hints, &supplied));
    EXPECT_EQ(hints.max_width, 120);

    HWND shown = MakeShown();
    ASSERT_EQ(X11ReplaceWindowVisual(shown, visual, depth), 1);
    EXPECT_EQ(WindowAttributes(TestDisplay(), shown->backend->xid).map_state, IsViewable);
    EXPECT_EQ(GetFocus(), shown) << "the focus moves to the new X window";
    passToDefault = false;
    EXPECT_TRUE(TapKey(TestDisplay(), XK_Right));
    EXPECT_EQ(KeysHeard(VK_RIGHT).size(), 2u) << "input still arrives";
    // A null visual is refused with 0, where a successful replacement gives 1.
    EXPECT_EQ(X11ReplaceWindowVisual(shown, nullptr, depth), 0);
}

TEST_F(WindowTest, StockIconAndCursorOnly)
{
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // A null instance asks for stock resources. Neither a number that is not a stock icon nor a
    // resource name is found there.
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "arrow"), nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    // True opens the layer's connection in this process, which the tests need because they call
    // the layer directly and Settle uses X11Connection(). No window manager is named, and the
    // expected positions and frame sizes depend on that.
    return RunXTests(argc, argv, true);
}
