// The message box, run in a child process as the program would run it and
// driven from outside as a person would: find it by its caption, look at
// it, press a key or click its button.

// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "platform/win32/close_signals.h"
#include "platform/x11/x_windows.h"
#include "testing/child.h"
#include "testing/polling.h"
#include "testing/xclient.h"
#include "tests/user32/x_test_display.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <tuple>
#include <unistd.h>

namespace {

const char caption[] = "Skipping filtering...";
const char text[] = "\nAnisotropic texture filtering not found !";

// The box in a child with the layer's connection its own; the child ends
// with what MessageBoxA returns.
PieceInChild ShowBox(UINT type = MB_OK | MB_ICONINFORMATION, const char* boxText = text)
{
    // The server destroys an ended child's box when it sees the connection
    // close, which may be after the child is reaped: until then the old box
    // could be found, and typed at, instead of the new one.
    WaitUntil([] { return !FindTopLevelWindow(TestDisplay(), caption, false); }, kDefaultTimeoutMs);
    PieceInChild child;
    StartInChild([=](std::string*) { return MessageBoxA(nullptr, boxText, caption, type); }, &child);
    return child;
}

Window FocusedWindow()
{
    Window focus = None;
    int revert;
    XGetInputFocus(TestDisplay(), &focus, &revert);
    return focus;
}

// The box, once it is up and has taken the keyboard.
Window FindBox()
{
    Window box = WaitForTopLevelWindow(TestDisplay(), caption, true, 10000);
    if (box)
        WaitUntil([&] { return FocusedWindow() == box; }, 5000, 10);
    return box;
}

Window OkButton(Window box)
{
    return FindChildWindow(TestDisplay(), box, "OK");
}

// Moves the pointer to this point of a window.
void PointAt(Window xid, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    XTranslateCoordinates(TestDisplay(), xid, DefaultRootWindow(TestDisplay()), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(TestDisplay(), -1, rootX, rootY, CurrentTime);
    XSync(TestDisplay(), False);
}

void Click(bool press)
{
    XTestFakeButtonEvent(TestDisplay(), 1, press, CurrentTime);
    XSync(TestDisplay(), False);
}

// In a child: a window of a class of its own with this procedure; null
// when it cannot be made.
HWND MakeWindow(WNDPROC proc, const char* title)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = title;
    if (!RegisterClassA(&windowClass))
        return nullptr;
    return CreateWindowExA(0, title, title, WS_CAPTION, 10, 10, 100, 80, nullptr, nullptr, nullptr, nullptr);
}

TEST(MessageBox, IsACentredFixedDialogWithTheCaption)
{
    PieceInChild child = ShowBox();
    Window box = FindBox();
    ASSERT_NE(box, None);
    EXPECT_EQ(FocusedWindow(), box) << "the box takes the keyboard";
    EXPECT_EQ(TextProperty(TestDisplay(), box, "_NET_WM_NAME"), caption);
    EXPECT_TRUE(HasAtom(TestDisplay(), box, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(HasAtom(TestDisplay(), box, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));
    XWindowAttributes attributes = WindowAttributes(TestDisplay(), box);
    EXPECT_NEAR(attributes.x + attributes.width / 2, 512, 1);
    EXPECT_NEAR(attributes.y + attributes.height / 2, 384, 1);
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(TestDisplay(), box, &hints, &supplied));
    EXPECT_EQ(hints.min_width, attributes.width);
    EXPECT_EQ(hints.max_width, attributes.width);
    EXPECT_EQ(hints.min_height, attributes.height);
    EXPECT_EQ(hints.max_height, attributes.height);
    EXPECT_NE(OkButton(box), None);
    EXPECT_NE(FindChildWindow(TestDisplay(), box, text), None) << "the box reads as its text to other programs";
    EXPECT_TRUE(TapKey(TestDisplay(), XK_Return));
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
}

// True once the box has drawn its text in its text's place: after the
// place was cleared, that shows the box has taken in every event sent to
// it before the clear, and is still up.
bool TextDrawn(Window box)
{
    Window textWindow = FindChildWindow(TestDisplay(), box, text);
    if (!textWindow)
        return false;
    XWindowAttributes place = WindowAttributes(TestDisplay(), textWindow);
    XImage* image = XGetImage(TestDisplay(), box, place.x, place.y, static_cast<unsigned>(place.width),
                              static_cast<unsigned>(place.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    unsigned long black = BlackPixel(TestDisplay(), DefaultScreen(TestDisplay()));
    bool drawn = false;
    for (int y = 0; y < place.height && !drawn; ++y) {
        for (int x = 0; x < place.width && !drawn; ++x)
            drawn = XGetPixel(image, x, y) == black;
    }
    XDestroyImage(image);
    return drawn;
}

// Clears the box and waits for it to draw itself again: false when it does
// not, because the keys typed before have ended it.
bool StillUpAfterWhatWasTyped(Window box)
{
    XClearArea(TestDisplay(), box, 0, 0, 0, 0, True);
    XSync(TestDisplay(), False);
    return WaitUntil([&] { return TextDrawn(box); }, 5000, 10);
}

// Return, Enter, Space (for the OK button, which always has the keyboard),
// Escape and Alt+F4 end the box; F4 alone, Tab and a letter do not.
TEST(MessageBox, EndsOnlyOnTheKeysThatChooseOk)
{
    const KeySym others[] = {XK_F4, XK_Tab, XK_a};
    const KeySym keys[] = {XK_Return, XK_KP_Enter, XK_space, XK_Escape, XK_F4};
    for (KeySym key : keys) {
        bool withAlt = key == XK_F4;
        SCOPED_TRACE(std::string(withAlt ? "Alt+" : "") + XKeysymToString(key));
        PieceInChild child = ShowBox();
        Window box = FindBox();
        ASSERT_NE(box, None);
        for (KeySym other : others) {
            EXPECT_TRUE(TapKey(TestDisplay(), other));
            ASSERT_TRUE(StillUpAfterWhatWasTyped(box)) << XKeysymToString(other) << " ended the box";
        }
        if (withAlt) {
            EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Alt_L, true));
        }
        EXPECT_TRUE(TapKey(TestDisplay(), key));
        if (withAlt) {
            EXPECT_TRUE(SendFakeKey(TestDisplay(), XK_Alt_L, false));
        }
        EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
    }
}

TEST(MessageBox, EndsOnAClickWhenPressAndReleaseAreOnOk)
{
    PieceInChild child = ShowBox(MB_OK | MB_ICONERROR);
    Window box = FindBox();
    Window button = OkButton(box);
    ASSERT_NE(button, None);
    XWindowAttributes buttonAttributes = WindowAttributes(TestDisplay(), button);

    // Pressed on the button, released beside it: no click.
    PointAt(button, buttonAttributes.width / 2, buttonAttributes.height / 2);
    Click(true);
    PointAt(box, 2, 2);
    Click(false);
    // Pressed beside it, released on it: no click either.
    Click(true);
    PointAt(button, buttonAttributes.width / 2, buttonAttributes.height / 2);
    Click(false);
    EXPECT_EQ(EndOfChild(&child, 300).exitCode, -1) << "the box stayed up";
}

TEST(MessageBox, EndsOnAClickOnOk)
{
    PieceInChild child = ShowBox(MB_OK | MB_ICONERROR);
    Window button = OkButton(FindBox());
    ASSERT_NE(button, None);
    PointAt(button, 5, 5);
    Click(true);
    Click(false);
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
}

TEST(MessageBox, EndsOnTheCloseButton)
{
    PieceInChild child = ShowBox(MB_OK);
    Window box = FindBox();
    ASSERT_NE(box, None);
    SendDeleteWindow(TestDisplay(), box);
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
}

// As `xdotool windowclose` does it: the box is gone as if closed, and
// nothing fails on it afterwards (the test build would abort on an error
// outside a trap).
TEST(MessageBox, EndsWhenAnotherClientDestroysIt)
{
    PieceInChild child = ShowBox(MB_OK | MB_ICONERROR);
    Window box = FindBox();
    ASSERT_NE(box, None);
    XDestroyWindow(TestDisplay(), box);
    XSync(TestDisplay(), False);
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
}

TEST(MessageBox, GrowsWithItsTextAndIcon)
{
    XWindowAttributes sizes[3];
    // Lines wider than the narrowest box, so each one sets the width.
    const char* texts[] = {"A line long enough to set the width",
                           ("A line long enough to set the width\n"
                            "and a second line that is longer still"),
                           "A line long enough to set the width"};
    const UINT types[] = {MB_OK, MB_OK, MB_OK | MB_ICONINFORMATION};
    for (int i = 0; i < 3; ++i) {
        PieceInChild child = ShowBox(types[i], texts[i]);
        Window box = FindBox();
        ASSERT_NE(box, None);
        sizes[i] = WindowAttributes(TestDisplay(), box);
        EXPECT_TRUE(TapKey(TestDisplay(), XK_Escape));
        ASSERT_EQ(EndOfChild(&child).exitCode, IDOK);
    }
    EXPECT_GT(sizes[1].height, sizes[0].height);
    EXPECT_GT(sizes[1].width, sizes[0].width);
    EXPECT_GT(sizes[2].width, sizes[0].width) << "room for the icon";
}

TEST(MessageBox, WrapsWhatIsTooWideForTheScreen)
{
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "wrapped ";
    const std::string texts[] = {words, std::string(400, 'x'), "short\n" + words};
    for (const std::string& wide : texts) {
        PieceInChild child = ShowBox(MB_OK | MB_ICONERROR, wide.c_str());
        Window box = FindBox();
        ASSERT_NE(box, None);
        XWindowAttributes attributes = WindowAttributes(TestDisplay(), box);
        EXPECT_LE(attributes.width, 1024);
        EXPECT_GE(attributes.x, 0) << "the whole box, its button too, is on the screen";
        EXPECT_GT(attributes.height, 100) << "on more lines";
        EXPECT_TRUE(TapKey(TestDisplay(), XK_Return));
        EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
    }
}

TEST(MessageBox, TellsTheTestBuildWhatItSaid)
{
    char path[] = "/tmp/texfilter-box-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    PieceInChild child;
    ASSERT_TRUE(StartInChild(
        [&](std::string*) {
            setenv("TEXFILTER_BOX_RECORD", path, 1);
            return MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
        },
        &child));
    ASSERT_NE(FindBox(), None);
    EXPECT_TRUE(TapKey(TestDisplay(), XK_Return));
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
    std::ifstream record(path, std::ios::binary);
    std::string said((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, std::string(caption) + "\x1f" + text + "\x1e");
    unlink(path);
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        // Tell the test through the pipe on standard output.
        if (write(1, "p", 1) != 1)
            _exit(100);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool ReadPaint(int fd)
{
    pollfd readable = {fd, POLLIN, 0};
    char byte = 0;
    return poll(&readable, 1, 5000) == 1 && read(fd, &byte, 1) == 1 && byte == 'p';
}

TEST(MessageBox, OtherWindowsKeepPaintingWhileItIsUp)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    PieceInChild child;
    ASSERT_TRUE(StartInChild(
        [&](std::string*) {
            dup2(fds[1], 1);
            HWND owner = MakeWindow(OwnerProc, "Owner");
            if (!owner)
                return 101;
            ShowWindow(owner, SW_SHOW);
            UpdateWindow(owner);
            return MessageBoxA(owner, "Still painting", caption, MB_OK);
        },
        &child));
    close(fds[1]);
    EXPECT_TRUE(ReadPaint(fds[0])) << "the first paint";
    Window owner = WaitForTopLevelWindow(TestDisplay(), "Owner", true, 5000);
    Window box = FindBox();
    ASSERT_NE(box, None);
    Window transientFor = None;
    EXPECT_TRUE(XGetTransientForHint(TestDisplay(), box, &transientFor));
    EXPECT_EQ(transientFor, owner);

    XClearArea(TestDisplay(), owner, 0, 0, 0, 0, True);
    XSync(TestDisplay(), False);
    EXPECT_TRUE(ReadPaint(fds[0])) << "painted while the box is up";
    EXPECT_TRUE(TapKey(TestDisplay(), XK_Return));
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
    close(fds[0]);
}

// The window that has the keyboard before the box: the test's own, as
// another program's, or one of the box's own process.
enum class FocusBefore { kAnotherProgramsWindow, kOwnWindow };

void PrintTo(FocusBefore before, std::ostream* out)
{
    *out << (before == FocusBefore::kOwnWindow ? "OwnWindow" : "AnotherProgramsWindow");
}

class MessageBoxFocus : public testing::TestWithParam<FocusBefore> {};

// The box takes the keyboard while it is up and gives it back when it ends
// to the window that had it. The child stays on after the box, so that
// nothing else moves the keyboard meanwhile.
TEST_P(MessageBoxFocus, GoesBackToTheWindowThatHadItWhenTheBoxEnds)
{
    Window before = None;
    if (GetParam() == FocusBefore::kAnotherProgramsWindow) {
        before = XCreateSimpleWindow(TestDisplay(), DefaultRootWindow(TestDisplay()), 10, 10, 100, 80, 0, 0, 0);
        XStoreName(TestDisplay(), before, "Before");
        XMapRaised(TestDisplay(), before);
        ASSERT_NE(WaitForTopLevelWindow(TestDisplay(), "Before", true, 5000), None);
        XSetInputFocus(TestDisplay(), before, RevertToParent, CurrentTime);
        XSync(TestDisplay(), False);
    }
    int done[2];
    int stay[2];
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(stay), 0);
    WaitUntil([] { return !FindTopLevelWindow(TestDisplay(), caption, false); }, kDefaultTimeoutMs);
    const bool own = GetParam() == FocusBefore::kOwnWindow;
    PieceInChild child;
    ASSERT_TRUE(StartInChild(
        [&](std::string*) {
            close(done[0]);
            close(stay[1]);
            if (own) {
                HWND window = MakeWindow(DefWindowProcA, "Before");
                if (!window)
                    return 101;
                ShowWindow(window, SW_SHOW);
                if (!SetForegroundWindow(window))
                    return 102;
            }
            int result = MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
            char byte = 'd';
            if (write(done[1], &byte, 1) != 1)
                return 103;
            while (read(stay[0], &byte, 1) > 0) {
            }
            return result;
        },
        &child));
    close(done[1]);
    close(stay[0]);
    if (own)
        before = WaitForTopLevelWindow(TestDisplay(), "Before", true, 5000);
    ASSERT_NE(before, None);
    Window box = FindBox();
    ASSERT_NE(box, None);
    EXPECT_EQ(FocusedWindow(), box) << "the box has the keyboard while it is up";
    EXPECT_TRUE(TapKey(TestDisplay(), XK_Return));
    char byte = 0;
    pollfd ended = {done[0], POLLIN, 0};
    EXPECT_TRUE(poll(&ended, 1, 10000) == 1 && read(done[0], &byte, 1) == 1) << "the box did not end";
    EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == before; }, 5000, 10))
        << "the keyboard is with " << FocusedWindow() << ", not with " << before;
    close(stay[1]);
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
    close(done[0]);
    if (!own)
        XDestroyWindow(TestDisplay(), before);
}

INSTANTIATE_TEST_SUITE_P(Before, MessageBoxFocus,
                         testing::Values(FocusBefore::kAnotherProgramsWindow, FocusBefore::kOwnWindow),
                         [](const testing::TestParamInfo<FocusBefore>& info) {
                             return testing::PrintToString(info.param);
                         });

// What the box's process has besides the box when a close signal comes:
// no window, a window whose procedure keeps it on WM_CLOSE, or one that
// the default procedure destroys (posting no quit message). The box ends
// in each case; the program's own case, whose window's end posts the quit
// message, is in the end-to-end tests.
enum class WindowBehind { kNone, kKeptOnClose, kDestroyedOnClose };

LRESULT CALLBACK KeepOnClose(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void PrintTo(WindowBehind behind, std::ostream* out)
{
    static const char* const names[] = {"NoWindow", "WindowKeptOnClose", "WindowDestroyedOnClose"};
    *out << names[static_cast<int>(behind)];
}

class MessageBoxSignal : public testing::TestWithParam<std::tuple<WindowBehind, int>> {};

TEST_P(MessageBoxSignal, EndsTheBox)
{
    const WindowBehind behind = std::get<0>(GetParam());
    const int number = std::get<1>(GetParam());
    WaitUntil([] { return !FindTopLevelWindow(TestDisplay(), caption, false); }, kDefaultTimeoutMs);
    PieceInChild child;
    ASSERT_TRUE(StartInChild(
        [&](std::string*) {
            CatchCloseSignals();
            HWND window = nullptr;
            if (behind != WindowBehind::kNone) {
                window = MakeWindow(behind == WindowBehind::kKeptOnClose ? KeepOnClose : DefWindowProcA, "Behind");
                if (!window)
                    return 101;
            }
            int result = MessageBoxA(nullptr, text, caption, MB_OK);
            bool kept = LiveWindow(window) != nullptr;
            if (kept != (behind == WindowBehind::kKeptOnClose))
                return 102;
            return result;
        },
        &child));
    ASSERT_NE(FindBox(), None);
    kill(child.process.pid, number);
    EXPECT_EQ(EndOfChild(&child).exitCode, IDOK);
}

std::string SignalCaseName(const testing::TestParamInfo<MessageBoxSignal::ParamType>& info)
{
    return testing::PrintToString(std::get<0>(info.param)) + "_SIG" + sigabbrev_np(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxSignal,
                         testing::Combine(testing::Values(WindowBehind::kNone, WindowBehind::kKeptOnClose,
                                                          WindowBehind::kDestroyedOnClose),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         SignalCaseName);

TEST(MessageBox, WithoutAServerNothingBlocksAndNothingRegisters)
{
    PieceInChild child;
    ASSERT_TRUE(StartInChild(
        [](std::string*) {
            setenv("DISPLAY", ":65000", 1);
            if (MessageBoxA(nullptr, text, caption, MB_OK) != 0)
                return 1;
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcA;
            windowClass.lpszClassName = "OpenGL Test";
            if (RegisterClassA(&windowClass) != 0)
                return 2;
            MSG msg;
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                return 3;
            return 0;
        },
        &child));
    EXPECT_EQ(EndOfChild(&child).exitCode, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunXTests(argc, argv, false);
}
