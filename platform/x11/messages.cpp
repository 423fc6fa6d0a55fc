// USER32's calls that take messages, over X: PeekMessageA looks without
// waiting, GetMessageA sleeps on the connection and the close signals until
// a message comes. The queue's rules are platform/win32/message_queue's.
#include "platform/win32/message_queue.h"
#include "platform/x11/events.h"

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (!msg)
        return FALSE;
    return NextMessage(msg, window, first, last, remove & PM_REMOVE, X11TakeInEvents);
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    if (!msg)
        return -1;
    for (;;) {
        if (NextMessage(msg, window, first, last, true, X11TakeInEvents))
            return msg->message != WM_QUIT;
        // Nothing can ever arrive without a server.
        Display* display = X11Connection();
        if (!display || X11ConnectionLost())
            return -1;
        X11WaitForEvents(display);
    }
}
