// USER32's message queue: X events become window messages as they are
// read, WM_PAINT is made when nothing else waits and a window's update
// region is not empty, and the quit request comes once the queue is drained.
#include "platform/win32/close_signals.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/x_windows.h"
#include "platform/x11/screen.h"

#include <bitset>
#include <cstdint>
#include <ctime>
#include <deque>
#include <poll.h>

static struct {
    std::deque<MSG> queue;
    bool quitPosted;
    int quitCode;
    std::bitset<256> keysDown;    // by X keycode, to tell auto-repeat from a new press
    unsigned long readAtRequest;  // the next request's serial when the connection was last read
} messageQueue;

static DWORD MessageTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageTime();
    messageQueue.queue.push_back(msg);
}

static void TranslateKey(HWND window, const XKeyEvent* event)
{
    bool press = event->type == KeyPress;
    int virtualKey = X11VirtualKeyOf(event);
    if (!virtualKey)
        return;
    unsigned int keycode = event->keycode & 0xFF;
    bool wasDown = messageQueue.keysDown[keycode];
    messageQueue.keysDown[keycode] = press;

    // The state is the one before this event, so the Alt key's own press
    // does not show it yet; Win32 counts Alt as held for it.
    bool alt = (event->state & X11AltMask()) || (press && virtualKey == VK_MENU);
    bool ctrl = event->state & ControlMask;
    // Alt with Ctrl is AltGr on Win32, which gives plain key messages; F10
    // alone is a system key.
    bool system = !ctrl && (alt || virtualKey == VK_F10);
    UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    uint32_t flags = 1;  // repeat count
    flags |= ((event->keycode - 8) & 0xFF) << 16;
    if (alt)
        flags |= 1u << 29;
    if (!press || wasDown)
        flags |= 1u << 30;  // the key was down before
    if (!press)
        flags |= 1u << 31;
    Post(window, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(flags));
}

static void TranslateEvent(const XEvent* event)
{
    if (X11ScreenEvent(event))
        return;
    if (event->type == MappingNotify) {
        // Another layout (setxkbmap), or new modifiers: read them again.
        X11KeyboardMappingChanged(&event->xmapping);
        return;
    }
    HWND window = X11FindWindow(event->xany.window);
    if (!window) {
        X11ForeignEvent(event);
        return;
    }
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
        TranslateKey(window, &event->xkey);
        break;
    case Expose:
        window->needsPaint = true;
        break;
    case ClientMessage:
        if (event->xclient.message_type == X11Atoms().wmProtocols &&
            static_cast<Atom>(event->xclient.data.l[0]) == X11Atoms().wmDeleteWindow)
            Post(window, WM_CLOSE, 0, 0);
        break;
    case MapNotify:
        window->mapped = true;
        break;
    case UnmapNotify:
        // Hidden by the window manager: nothing to paint until it is back.
        window->mapped = false;
        window->needsPaint = false;
        break;
    case DestroyNotify:
        // Another client destroyed it: the window ends as if DestroyWindow
        // had been called, WM_DESTROY included.
        if (event->xdestroywindow.window == window->backend->xid && !window->destroying) {
            X11NoteWindowGone(window->backend->xid);
            X11EndWindow(window, false);
        }
        break;
    case ConfigureNotify:
        window->clientWidth = event->xconfigure.width;
        window->clientHeight = event->xconfigure.height;
        break;
    case FocusOut:
        // Releases that happen elsewhere never reach us.
        messageQueue.keysDown.reset();
        break;
    }
}

// Takes in what the server has sent: the events Xlib has read already, or
// else what one non-blocking look at the connection finds. Events can also
// wait in Xlib's buffers, where a poll of the socket cannot see them: read
// there while a request was written or answered. So the look reads the
// connection (and flushes our requests) whenever a request has gone out
// since the last such read, and only polls the socket when none has.
static void TakeInEvents()
{
    Display* display = X11Connection();
    if (!display)
        return;
    if (XQLength(display) == 0) {
        unsigned long next = XNextRequest(display);
        if (next != messageQueue.readAtRequest) {
            XEventsQueued(display, QueuedAfterFlush);
            messageQueue.readAtRequest = next;
        } else {
            pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            if (poll(&connection, 1, 0) > 0)
                XEventsQueued(display, QueuedAfterReading);
        }
    }
    while (XQLength(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        TranslateEvent(&event);
    }
    X11SettleHeldErrors();
    // Killed by another client (xkill, XKillClient) or left by its server:
    // the connection's windows have gone with it, each as if destroyed,
    // WM_DESTROY and the program's shutdown included.
    if (X11ConnectionLost()) {
        const auto& windows = EveryWindow();
        for (size_t i = 0; i < windows.size(); ++i) {
            if (!windows[i]->destroyed && !windows[i]->destroying)
                X11EndWindow(windows[i].get(), false);
        }
    }
}

// A close signal becomes WM_CLOSE for the program's window once that is
// shown: until then start-up is still going, and the request waits for the
// loop that follows it.
static void DeliverCloseSignal()
{
    if (!CloseSignalPending())
        return;
    for (const auto& window : EveryWindow()) {
        if (!window->destroyed && (window->style & WS_VISIBLE)) {
            TakeCloseSignal();
            Post(window.get(), WM_CLOSE, 0, 0);
            return;
        }
    }
}

static bool Matches(HWND window, UINT message, HWND filter, UINT first, UINT last)
{
    if (filter && window != filter)
        return false;
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Messages for a window destroyed since they were queued are dropped on
// the way, as Win32 drops them with the window.
static bool TakeQueued(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    auto& queue = messageQueue.queue;
    for (auto queued = queue.begin(); queued != queue.end();) {
        if (queued->hwnd && !LiveWindow(queued->hwnd)) {
            queued = queue.erase(queued);
            continue;
        }
        if (Matches(queued->hwnd, queued->message, filter, first, last)) {
            *msg = *queued;
            if (remove)
                queue.erase(queued);
            return true;
        }
        ++queued;
    }
    return false;
}

// Win32's order: queued messages first, then the quit request, and a paint
// only when nothing else waits. The server is asked only when no queued
// message will do, so a burst of input costs one look, not one a message.
static bool NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    DeliverCloseSignal();
    if (TakeQueued(msg, filter, first, last, remove))
        return true;
    TakeInEvents();
    if (TakeQueued(msg, filter, first, last, remove))
        return true;
    *msg = {};
    msg->time = MessageTime();
    if (messageQueue.quitPosted && Matches(nullptr, WM_QUIT, filter, first, last)) {
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(messageQueue.quitCode);
        if (remove)
            messageQueue.quitPosted = false;
        return true;
    }
    for (const auto& window : EveryWindow()) {
        if (!window->destroyed && window->needsPaint && Matches(window.get(), WM_PAINT, filter, first, last)) {
            // Taking a paint message does not validate; BeginPaint does.
            msg->hwnd = window.get();
            msg->message = WM_PAINT;
            return true;
        }
    }
    return false;
}

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (!msg)
        return FALSE;
    return NextMessage(msg, window, first, last, remove & PM_REMOVE);
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    if (!msg)
        return -1;
    for (;;) {
        if (NextMessage(msg, window, first, last, true))
            return msg->message != WM_QUIT;
        // Nothing can ever arrive without a server.
        Display* display = X11Connection();
        if (!display || X11ConnectionLost())
            return -1;
        X11WaitForEvents(display);
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    // No character messages are made: the program reads virtual keys only.
    if (!msg)
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    }
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode)
{
    messageQueue.quitPosted = true;
    messageQueue.quitCode = exitCode;
}
