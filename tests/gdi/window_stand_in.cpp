// Until the window code is linked in: what SetPixelFormat needs of it.
#include "x11/x11_internal.h"

// A new X window of the visual, in the old one's place.
int X11ReplaceWindowVisual(HWND window, Visual* visual, int depth)
{
    Display* display = X11Connection();
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, DefaultRootWindow(display), visual, AllocNone);
    Window fresh = XCreateWindow(display, DefaultRootWindow(display), 0, 0,
                                 static_cast<unsigned>(window->clientWidth), static_cast<unsigned>(window->clientHeight),
                                 0, depth, InputOutput, visual, CWColormap | CWBorderPixel, &attributes);
    XDestroyWindow(display, window->xid);
    window->xid = fresh;
    return fresh != 0;
}
