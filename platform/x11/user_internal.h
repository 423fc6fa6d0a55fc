// What the window, message and message-box code share beyond the layer's
// common header.
#ifndef TEXFILTER_PLATFORM_X11_USER_INTERNAL_H
#define TEXFILTER_PLATFORM_X11_USER_INTERNAL_H

#include "x11_internal.h"

#include <memory>
#include <vector>

// window.cpp
Atom X11Atom(const char* name);  // interned once per process
const std::vector<std::unique_ptr<HWND__>>& X11AllWindows();  // every window made, destroyed ones included
LRESULT X11SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Another client destroyed the window's X window: the window ends as if
// DestroyWindow had been called, WM_DESTROY included.
void X11WindowDestroyedElsewhere(HWND window);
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

// messages.cpp
void X11PrepareKeyboard(Display* display);
void X11DiscardMessages(HWND window);
// Waits up to timeoutMs for an event of this type on this window and takes
// it from the queue, leaving the others; 1 when it came.
int X11WaitForWindowEvent(Display* display, Window xid, int type, int timeoutMs, XEvent* event);
// Blocks until the server has sent something, or a close signal comes.
void X11WaitForEvents(Display* display);
// While a message box is up, events for X windows that are not ours (the
// box and its button) go to its handler. A null handler ends that.
typedef void (*X11EventHandler)(const XEvent* event, void* context);
void X11SetModalHandler(X11EventHandler handler, void* context);

// close_signals.cpp
// SIGINT, SIGTERM and SIGHUP become a close request that the message pump
// takes (X11CloseSignalPending, then X11TakeCloseSignal); SIGPIPE is
// ignored. The pipe's read end wakes a pump that waits; -1 until caught.
void X11CatchCloseSignals();
bool X11CloseSignalPending();
int X11CloseSignalFd();
void X11TakeCloseSignal();

// stand_in_context.cpp
// Makes a throw-away context current when none is, so that OpenGL and GLU
// calls made after the program's own context was deleted do no harm.
void X11MakeStandInContextCurrent();

#endif
