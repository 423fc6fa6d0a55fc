// X events become window messages and window state as they are read: keys,
// close requests, exposure, mapping, size, focus, and the end of a window
// that another client destroyed or whose connection was lost. Events for X
// windows that are not ours go to the handler of a message box while one is
// up.
#ifndef TEXFILTER_PLATFORM_X11_EVENTS_H
#define TEXFILTER_PLATFORM_X11_EVENTS_H

#include "platform/x11/connection.h"

// Takes in what the server has sent, without waiting: what the queue's
// NextMessage asks for when no queued message will do.
void X11TakeInEvents();

// While a message box is up, events for X windows that are not ours (the
// box and its button) go to its handler. A null handler ends that.
typedef void (*X11EventHandler)(const XEvent* event, void* context);
void X11SetModalHandler(X11EventHandler handler, void* context);

#endif
