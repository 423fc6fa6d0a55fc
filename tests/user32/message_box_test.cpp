// The message box, run in a child process as the program would run it and
// driven from outside as a person would: find it by its caption, look at
// it, press a key or click its button.

// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "tests/support/polling.h"
#include "platform/x11/registry.h"
#include "tests/support/xclient.h"
#include "tests/user32/x_test_display.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char caption[] = "Skipping filtering...";
const char text[] = "\nAnisotropic texture filtering not found !";

// Runs the body in a child with the layer's connection its own; the child
// ends with what the body returns. A child that hangs is killed.
pid_t Fork(const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        _exit(body());
    }
    return pid;
}

// The child's exit code, or -1 when it was killed or is still running
// after timeoutMs (it is then killed).
int Wait(pid_t pid, int timeoutMs = 10000)
{
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, timeoutMs, 10)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t ShowBox(UINT type = MB_OK | MB_ICONINFORMATION, const char* boxText = text)
{
    // The server destroys an ended child's box when it sees the connection
    // close, which may be after the child is reaped: until then the old box
    // could be found, and typed at, instead of the new one.
    WaitUntil([] { return !FindTopLevelWindow(TestDisplay(), caption, false); }, kDefaultTimeoutMs);
    return Fork([=] { return MessageBoxA(nullptr, boxText, caption, type); });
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
    Window box = FindTopLevel(caption, 10000);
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

TEST(MessageBox, IsACentredFixedDialogWithTheCaption)
{
    pid_t child = ShowBox();
    Window box = FindBox();
    ASSERT_NE(box, None);
    EXPECT_EQ(FocusedWindow(), box) << "the box takes the keyboard";
    EXPECT_EQ(TextProperty(box, "_NET_WM_NAME"), caption);
    EXPECT_TRUE(HasAtom(box, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(HasAtom(box, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));
    XWindowAttributes attributes = Attributes(box);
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
    TapKey(XK_Return);
    EXPECT_EQ(Wait(child), IDOK);
}

TEST(MessageBox, EndsOnEachKeyThatChoosesOk)
{
    const KeySym keys[] = {XK_Return, XK_KP_Enter, XK_space, XK_Escape};
    for (KeySym key : keys) {
        SCOPED_TRACE(XKeysymToString(key));
        pid_t child = ShowBox();
        ASSERT_NE(FindBox(), None);
        TapKey(XK_a);  // any other key leaves it up
        TapKey(key);
        EXPECT_EQ(Wait(child), IDOK);
    }
    pid_t child = ShowBox();
    ASSERT_NE(FindBox(), None);
    FakeKey(XK_Alt_L, true);
    TapKey(XK_F4);
    FakeKey(XK_Alt_L, false);
    EXPECT_EQ(Wait(child), IDOK) << "Alt+F4";
}

TEST(MessageBox, EndsOnAClickWhenPressAndReleaseAreOnOk)
{
    pid_t child = ShowBox(MB_OK | MB_ICONERROR);
    Window box = FindBox();
    Window button = OkButton(box);
    ASSERT_NE(button, None);
    XWindowAttributes buttonAttributes = Attributes(button);

    // Pressed on the button, released beside it: no click.
    PointAt(button, buttonAttributes.width / 2, buttonAttributes.height / 2);
    Click(true);
    PointAt(box, 2, 2);
    Click(false);
    // Pressed beside it, released on it: no click either.
    Click(true);
    PointAt(button, buttonAttributes.width / 2, buttonAttributes.height / 2);
    Click(false);
    EXPECT_EQ(Wait(child, 300), -1) << "the box stayed up";
}

TEST(MessageBox, EndsOnAClickOnOk)
{
    pid_t child = ShowBox(MB_OK | MB_ICONERROR);
    Window button = OkButton(FindBox());
    ASSERT_NE(button, None);
    PointAt(button, 5, 5);
    Click(true);
    Click(false);
    EXPECT_EQ(Wait(child), IDOK);
}

TEST(MessageBox, EndsOnTheCloseButton)
{
    pid_t child = ShowBox(MB_OK);
    Window box = FindBox();
    ASSERT_NE(box, None);
    SendDeleteWindow(TestDisplay(), box);
    EXPECT_EQ(Wait(child), IDOK);
}

// As `xdotool windowclose` does it: the box is gone as if closed, and
// nothing fails on it afterwards (the test build would abort on an error
// outside a trap).
TEST(MessageBox, EndsWhenAnotherClientDestroysIt)
{
    pid_t child = ShowBox(MB_OK | MB_ICONERROR);
    Window box = FindBox();
    ASSERT_NE(box, None);
    XDestroyWindow(TestDisplay(), box);
    XSync(TestDisplay(), False);
    EXPECT_EQ(Wait(child), IDOK);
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
        pid_t child = ShowBox(types[i], texts[i]);
        Window box = FindBox();
        ASSERT_NE(box, None);
        sizes[i] = Attributes(box);
        TapKey(XK_Escape);
        ASSERT_EQ(Wait(child), IDOK);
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
        pid_t child = ShowBox(MB_OK | MB_ICONERROR, wide.c_str());
        Window box = FindBox();
        ASSERT_NE(box, None);
        XWindowAttributes attributes = Attributes(box);
        EXPECT_LE(attributes.width, 1024);
        EXPECT_GE(attributes.x, 0) << "the whole box, its button too, is on the screen";
        EXPECT_GT(attributes.height, 100) << "on more lines";
        TapKey(XK_Return);
        EXPECT_EQ(Wait(child), IDOK);
    }
}

TEST(MessageBox, TellsTheTestBuildWhatItSaid)
{
    char path[] = "/tmp/texfilter-box-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    pid_t child = Fork([&] {
        setenv("TEXFILTER_BOX_RECORD", path, 1);
        return MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
    });
    ASSERT_NE(FindBox(), None);
    TapKey(XK_Return);
    EXPECT_EQ(Wait(child), IDOK);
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
    pid_t child = Fork([&] {
        dup2(fds[1], 1);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.lpszClassName = "owner";
        if (!RegisterClassA(&windowClass))
            return 101;
        HWND owner =
            CreateWindowExA(0, "owner", "Owner", WS_CAPTION, 10, 10, 100, 80, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(owner, SW_SHOW);
        UpdateWindow(owner);
        return MessageBoxA(owner, "Still painting", caption, MB_OK);
    });
    close(fds[1]);
    EXPECT_TRUE(ReadPaint(fds[0])) << "the first paint";
    Window owner = FindTopLevel("Owner", 5000);
    Window box = FindBox();
    ASSERT_NE(box, None);
    Window transientFor = None;
    EXPECT_TRUE(XGetTransientForHint(TestDisplay(), box, &transientFor));
    EXPECT_EQ(transientFor, owner);

    XClearArea(TestDisplay(), owner, 0, 0, 0, 0, True);
    XSync(TestDisplay(), False);
    EXPECT_TRUE(ReadPaint(fds[0])) << "painted while the box is up";
    TapKey(XK_Return);
    EXPECT_EQ(Wait(child), IDOK);
    close(fds[0]);
}

TEST(MessageBox, WithoutAServerNothingBlocksAndNothingRegisters)
{
    pid_t child = Fork([] {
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
    });
    EXPECT_EQ(Wait(child), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunXTests(argc, argv, false);
}
