// The bottom of the X11 layer, what every other file of it shares: the one
// connection to the server, the atoms interned on it, the bracket around
// requests that may fail, the waits on its socket and the bits per pixel of
// a depth. It knows nothing of windows, messages or
// contexts.
//
// The process has one thread, and every file of the layer keeps its state in
// plain process-wide records: nothing here locks, and no call may be made
// from a signal handler or another thread.
#ifndef TEXFILTER_PLATFORM_X11_CONNECTION_H
#define TEXFILTER_PLATFORM_X11_CONNECTION_H

#include "platform/win32.h"

#include <X11/Xlib.h>

// The connection, opened on first use; null when there is no X server.
// A failed open is not retried.
Display* X11Connection();
int X11ScreenNumber();
// The server has closed the connection: nothing comes from it any more,
// and every request on it is dropped.
bool X11ConnectionLost();

// The atoms the layer names, interned in one request when the connection is
// opened; all None without a connection.
struct X11AtomTable {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom utf8String;
    Atom motifWmHints;
    Atom netSupported;
    Atom netSupportingWmCheck;
    Atom netActiveWindow;
    Atom netRequestFrameExtents;
    Atom netFrameExtents;
    Atom netWmName;
    Atom netWmPid;
    Atom netWmState;
    Atom netWmStateAbove;
    Atom netWmStateFullscreen;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom netWmWindowTypeDialog;
};
const X11AtomTable& X11Atoms();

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

// The X windows of our windows, which another client may destroy at any
// moment: from then on every request on one fails, GL's drawing included,
// bracketed or not. X11NoteOwnWindow() is told of each X window made for a
// window, X11NoteWindowGone() of its DestroyNotify from another client.
// X11SettleHeldErrors() is called once the queue has been taken in: an error
// outside every bracket on a window of ours that is not gone is a request
// that lacks a bracket after all (the test build aborts there).
void X11NoteOwnWindow(Window xid);
void X11NoteWindowGone(Window xid);
void X11SettleHeldErrors();

// Waits up to timeoutMs for an event of this type on this window and takes
// it from the queue, leaving the others; 1 when it came.
int X11WaitForWindowEvent(Display* display, Window xid, int type, int timeoutMs, XEvent* event);
// Blocks until the server has sent something, or a close signal comes;
// returns at once once the connection is lost.
void X11WaitForEvents(Display* display);

// Bits per pixel of a depth's pixmap format (32 for depth 24): the colour
// depth a Win32 desktop would report.
int X11BitsPerPixel(Display* display, int depth);

#endif
