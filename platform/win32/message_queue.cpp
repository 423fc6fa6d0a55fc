// The queue of posted messages, the state of the keys and of the quit
// request; TranslateMessage, DispatchMessageA and PostQuitMessage.
#include "platform/win32/message_queue.h"

#include "platform/win32/close_signals.h"
#include "platform/win32/handles.h"

#include <bitset>
#include <cstdint>
#include <ctime>
#include <deque>

static struct {
    std::deque<MSG> queue;
    bool quitPosted;
    int quitCode;
    std::bitset<256> keysDown;  // by scan code, to tell auto-repeat from a new press
} messageQueue;

static DWORD MessageTime()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageTime();
    messageQueue.queue.push_back(msg);
}

void PostKeyStroke(HWND window, const KeyStroke& stroke)
{
    bool press = stroke.press;
    unsigned scanCode = stroke.scanCode & 0xFF;
    bool wasDown = messageQueue.keysDown[scanCode];
    messageQueue.keysDown[scanCode] = press;

    // Win32 counts Alt as held for the Alt key's own press.
    bool alt = stroke.altHeld || (press && stroke.virtualKey == VK_MENU);
    // Alt with Ctrl is AltGr on Win32, which gives plain key messages; F10
    // alone is a system key.
    bool system = !stroke.ctrlHeld && (alt || stroke.virtualKey == VK_F10);
    UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);

    uint32_t flags = 1;  // repeat count
    flags |= scanCode << 16;
    if (alt)
        flags |= 1u << 29;
    if (!press || wasDown)
        flags |= 1u << 30;  // the key was down before
    if (!press)
        flags |= 1u << 31;
    PostToQueue(window, message, static_cast<WPARAM>(stroke.virtualKey), static_cast<LPARAM>(flags));
}

void ForgetHeldKeys()
{
    messageQueue.keysDown.reset();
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
            PostToQueue(window.get(), WM_CLOSE, 0, 0);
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

bool NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove, void (*takeIn)())
{
    DeliverCloseSignal();
    if (TakeQueued(msg, filter, first, last, remove))
        return true;
    takeIn();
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
