// USER32's message queue whatever the window system: posted messages, the
// key messages made of key strokes, the quit request, the close request
// that a signal makes, and Win32's order of taking them, a window's paint
// coming when nothing else waits. The backend takes in the window system's
// events when the queue asks for them, posting what they mean.
#ifndef TEXFILTER_PLATFORM_WIN32_MESSAGE_QUEUE_H
#define TEXFILTER_PLATFORM_WIN32_MESSAGE_QUEUE_H

#include "platform/win32.h"

void PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A key pressed or released, as the window system tells of it.
struct KeyStroke {
    int virtualKey;     // not 0
    unsigned scanCode;  // the physical key, 0 to 255
    bool press;
    bool altHeld;  // before this stroke: the Alt key's own press does not show it
    bool ctrlHeld;
};
// Posts the key message Win32 makes of the stroke: WM_SYSKEYDOWN and
// WM_SYSKEYUP with Alt held or for F10, plain ones with Ctrl too (AltGr),
// with the repeat count, the scan code, Alt, the key's state before and the
// transition in lParam. The keys held are tracked to tell a repeat.
void PostKeyStroke(HWND window, const KeyStroke& stroke);
// Every key counts as up again, as when the keyboard goes to another
// window: releases that happen elsewhere never reach us.
void ForgetHeldKeys();

// The next message for the window `filter` (any when null) in the range
// first..last (any when both are 0), in Win32's order: a close signal
// becomes WM_CLOSE for the shown window; then queued messages, the quit
// request once the queue is drained, and a paint only when nothing else
// waits. `takeIn` takes in the window system's events; it is called only
// when no queued message will do, so a burst of input costs one look, not
// one a message. Messages for a window destroyed since they were queued are
// dropped on the way. Without `remove` the message stays.
bool NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove, void (*takeIn)());

#endif
