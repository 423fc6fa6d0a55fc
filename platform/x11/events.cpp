// The X events of our windows taken in as messages and window state, as
// the queue asks for them, and the events of other X windows handed to the
// handler of a box.
#include "platform/x11/events.h"

#include "platform/win32/message_queue.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/screen.h"
#include "platform/x11/x_windows.h"

#include <poll.h>

static struct {
    unsigned long readAtRequest;  // the next request's serial when the connection was last read
    X11EventHandler modalHandler;
    void* modalContext;
} events;

void X11SetModalHandler(X11EventHandler handler, void* context)
{
    events.modalHandler = handler;
    events.modalContext = context;
}

// An event for an X window that is not ours.
static void ForeignEvent(const XEvent* event)
{
    if (events.modalHandler)
        events.modalHandler(event, events.modalContext);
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
        ForeignEvent(event);
        return;
    }
    switch (event->type) {
    case KeyPress:
    case KeyRelease: {
        KeyStroke stroke;
        if (X11KeyStrokeOf(&event->xkey, &stroke))
            PostKeyStroke(window, stroke);
        break;
    }
    case Expose:
        window->needsPaint = true;
        break;
    case ClientMessage:
        if (event->xclient.message_type == X11Atoms().wmProtocols &&
            static_cast<Atom>(event->xclient.data.l[0]) == X11Atoms().wmDeleteWindow)
            PostToQueue(window, WM_CLOSE, 0, 0);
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
        ForgetHeldKeys();
        break;
    }
}

// Takes in what the server has sent: the events Xlib has read already, or
// else what one non-blocking look at the connection finds. Events can also
// wait in Xlib's buffers, where a poll of the socket cannot see them: read
// there while a request was written or answered. So the look reads the
// connection (and flushes our requests) whenever a request has gone out
// since the last such read, and only polls the socket when none has.
void X11TakeInEvents()
{
    Display* display = X11Connection();
    if (!display)
        return;
    if (XQLength(display) == 0) {
        unsigned long next = XNextRequest(display);
        if (next != events.readAtRequest) {
            XEventsQueued(display, QueuedAfterFlush);
            events.readAtRequest = next;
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
