// The X window behind each window of ours: the backend's part of its
// record, the lookup from an X window id, the drawable a device context
// draws on, and what keeps a window's record and its X window in step:
// mapping, focus, replacement and the end of a window.
#ifndef TEXFILTER_PLATFORM_X11_X_WINDOWS_H
#define TEXFILTER_PLATFORM_X11_X_WINDOWS_H

#include "platform/win32/handles.h"
#include "platform/x11/connection.h"

struct WindowBackend {
    Window xid;
    Colormap colormap;  // ours to free, for a visual other than the default
    int x;              // the outer top-left asked for, on the root window, kept to recreate the X window
    int y;
};

// The part of a new window whose X window is made, at (x, y) on the root.
BackendPart<WindowBackend> X11NewWindowBackend(Window xid, int x, int y);

// The events every window listens to; the message code turns them into
// messages and paint requests.
const long x11WindowEvents = ExposureMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;

// The live window of an X window; null for one that is not ours.
HWND X11FindWindow(Window xid);
// What a device context draws on: its window's X window, or the root for
// the screen's.
Drawable X11DrawableOf(const DeviceContext& dc);

// Ends the window (EndWindow); its X window is destroyed too unless it is
// gone already (another client destroyed it).
void X11EndWindow(HWND live, bool destroyX);

// Maps the window's X window and returns once it is on the screen, so that
// the first frame drawn afterwards reaches it.
void X11MapWindow(Display* display, HWND window);
// Gives the window the keyboard; 1 on success.
int X11FocusWindow(Display* display, HWND window);
// Gives a window a new X window of this visual and depth, with the same
// geometry, properties, event selection and map state, keeping the HWND.
// SetPixelFormat needs it because X fixes a window's visual at creation,
// while Win32 sets the pixel format afterwards. 1 on success.
int X11ReplaceWindowVisual(HWND window, Visual* visual, int depth);

#endif
