// What a window says to the window manager and what the manager says back:
// the ICCCM, EWMH and Motif properties of a top-level window, the features
// the manager supports, and the frame it puts around a window. It works on
// X window ids and keeps no window records.
#ifndef TEXFILTER_PLATFORM_X11_WM_HINTS_H
#define TEXFILTER_PLATFORM_X11_WM_HINTS_H

#include "platform/x11/connection.h"

// The frame's extents on each side of the client area.
struct X11Frame {
    long left;
    long right;
    long top;
    long bottom;
};

// The frame the window manager puts around a window of this Win32 style,
// asked of it once for fixed-size and once for resizable windows; none for a
// window with neither caption nor sizing border, or under a manager that
// cannot tell before the window is mapped.
X11Frame X11FrameForStyle(DWORD style);

// Everything a top-level window of ours carries for the manager: its title,
// class, input and size hints, WM_DELETE_WINDOW, process, type, frame for
// `style` and the states for `exStyle`. The position is the outer top-left,
// on the root window, and the size the client's.
void X11SetWindowManagerProperties(Display* display, Window xid, const char* caption, const char* className, int x,
                                   int y, int width, int height, DWORD style, DWORD exStyle);
// Gives `to` the properties above as `from` has them, for a window whose X
// window is made anew.
void X11CopyWindowManagerProperties(Display* display, Window from, Window to);

// WM_NAME and _NET_WM_NAME.
void X11SetTitle(Display* display, Window xid, const char* title);
// A size the window manager must not change.
void X11SetFixedSize(Display* display, Window xid, int x, int y, int width, int height);
// The frame's buttons and functions for a Win32 style: a title bar for
// WS_CAPTION, close for WS_SYSMENU, sizing for WS_THICKFRAME, and so on;
// no frame at all for a window with neither caption nor sizing border.
void X11SetDecorations(Display* display, Window xid, DWORD style);
// Asks the window manager to send WM_DELETE_WINDOW instead of killing us.
void X11AcceptDeleteWindow(Display* display, Window xid);
// A dialog's window type, such as a message box has.
void X11SetDialogType(Display* display, Window xid);

// Asks a window manager that follows the desktop conventions to make the
// window the active one; nothing without such a manager.
void X11AskToActivate(Display* display, Window xid);

#endif
