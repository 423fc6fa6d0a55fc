// What the files of the X11 layer share: the server connection, the bracket
// around X requests that may fail, and the records behind the handles.
#ifndef TEXFILTER_PLATFORM_X11_INTERNAL_H
#define TEXFILTER_PLATFORM_X11_INTERNAL_H

#include "../win32.h"

#include <X11/Xlib.h>

// The connection, opened on first use; null when there is no X server.
// A failed open is not retried.
Display* X11Connection();
int X11ScreenNumber();

// Brackets X requests that may fail. X11BeginTrap() marks where the bracket
// starts and asks nothing of the server; X11EndTrap() returns the error code
// of the first request inside that failed (0: none), waiting for the server
// only when a request inside is still unanswered. X11EndTrapUnchecked() ends
// a bracket whose answer is not needed now: errors that come later for its
// requests are expected and dropped, and nothing waits for them.
//
// Brackets do not nest: a second X11BeginTrap() before the first ends opens
// nothing new (the test build aborts there). An error outside every bracket is a request that lacks one:
// the shipped program drops it, the test build aborts with its text. The
// default Xlib handler, which ends the process, is never in force: a handler
// of our own stays installed from the moment the connection is opened.
void X11BeginTrap();
int X11EndTrap();
void X11EndTrapUnchecked();
// The same brackets on another connection to the server, such as the one the
// display-mode watcher opens after the program is gone. Our handler is in
// force there too: it was installed before the watcher was forked.
void X11BeginTrapOn(Display* display);
int X11EndTrapOn(Display* display);
void X11EndTrapUncheckedOn(Display* display);

// What the server said about a failed request: the error code, the request's
// major and minor opcodes and serial, and a text naming the error and the
// request.
struct X11Error {
    int code;  // 0: no error
    int request;
    int minor;
    unsigned long serial;
    char text[160];
};
// The first error of the last bracket that X11EndTrap() ended on the
// program's connection.
const X11Error& X11LastTrapError();

// Takes in an event that tells of a change of the screen's modes, outputs or
// size (1), so that the screen is read again when next asked about; 0 for
// any other event. display_modes.cpp.
int X11ScreenEvent(const XEvent* event);

// Bits per pixel of a depth's pixmap format (32 for depth 24): the colour
// depth a Win32 desktop would report.
int X11BitsPerPixel(Display* display, int depth);

// The record behind an HWND. Owned by the window code (window.cpp).
struct HWND__ {
    Window xid;
    WNDPROC proc;
    DWORD style;
    DWORD exStyle;
    int clientWidth;
    int clientHeight;
    bool mapped;
    bool needsPaint;  // the update region is not empty
    bool destroying;  // inside DestroyWindow, while WM_DESTROY is sent
    bool destroyed;
    int x;  // the outer top-left asked for, kept to recreate the X window
    int y;
    Colormap colormap;  // ours to free, for a visual other than the default
};

// The record behind an HDC: a window's drawable and the pixel format set on
// it. Owned by the GDI/WGL code (wgl.cpp).
struct HDC__ {
    HWND window;
    Window drawable;
    int pixelFormat;  // 0 until SetPixelFormat
};

// Live windows, by X window (null for one that is not ours) and by handle
// (null unless it is ours and not destroyed).
HWND X11FindWindow(Window xid);
HWND X11LiveWindow(HWND window);

// Gives a window a new X window of this visual and depth, with the same
// geometry, properties, event selection and map state, keeping the HWND.
// SetPixelFormat needs it because X fixes a window's visual at creation,
// while Win32 sets the pixel format afterwards. 1 on success.
int X11ReplaceWindowVisual(HWND window, Visual* visual, int depth);

#endif
