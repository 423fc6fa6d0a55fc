// What a test, a tool or the benchmark does as an X client of its own,
// beside the program or the layer under test: finding their windows,
// looking at their properties and places, closing them as a window manager
// would, and typing through XTest. Every call takes the caller's
// connection; what the windows show is screen_grab.h's.
#ifndef TEXFILTER_TESTING_XCLIENT_H
#define TEXFILTER_TESTING_XCLIENT_H

#include "testing/polling.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Opens the server, retrying while it comes up, with IgnoreXError as the
// error handler; null when it does not open.
Display* OpenTestDisplay(const std::string& name);
// An error handler for the test's connection: the windows it asks about
// belong to others and can vanish between two requests (the program replaces
// its window when it sets the pixel format), which must not end the test.
int IgnoreXError(Display* display, XErrorEvent* error);

// WM_NAME as Xlib reads it: STRING only, the type a window's title is set
// as. "" for none.
std::string WindowName(Display* display, Window window);

// A property of the window as text (format 8: STRING or UTF8_STRING), ""
// for none; and as the longs of a format-32 property (CARDINAL, ATOM...),
// none for none.
std::string TextProperty(Display* display, Window window, const char* name);
std::vector<long> LongsProperty(Display* display, Window window, const char* name);
// Whether the format-32 property holds the atom of that name.
bool HasAtom(Display* display, Window window, const char* property, const char* atom);

// The window's attributes, all zero once it has gone.
XWindowAttributes WindowAttributes(Display* display, Window window);
// The window's inside (client) area: its place relative to the root, its
// size, and whether it is viewable.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};
WindowGeometry GetWindowGeometry(Display* display, Window window);

// The window's children, bottom first; none when it has gone.
std::vector<Window> ChildWindows(Display* display, Window parent);
// The child whose WM_NAME is name, 0 when there is none: a message box
// names its button and its text's window with their texts.
Window FindChildWindow(Display* display, Window parent, const char* name);

// The top-level windows as their programs made them, bottom first: the
// root's children, and under a window manager, which reparents each window
// into a frame of its own, the window inside each frame in its place.
std::vector<Window> TopLevelWindows(Display* display);
// The top-level window whose WM_NAME is name; with viewable set only one
// that is mapped. 0 when there is none.
Window FindTopLevelWindow(Display* display, const char* name, bool viewable = true);
// The same, polling until one appears; 0 after the timeout.
Window WaitForTopLevelWindow(Display* display, const char* name, bool viewable = true,
                             int timeoutMs = kDefaultTimeoutMs);
// Every top-level window's WM_NAME ("" for none), for failure messages.
std::vector<std::string> TopLevelWindowNames(Display* display);

// The window manager's close request, as the caption's close button sends it.
void SendDeleteWindow(Display* display, Window window);

// Presses (press set) or releases the key of this keysym through XTest; the
// server has processed it on return. 0 when no key has the keysym.
int SendFakeKey(Display* display, KeySym keysym, bool press);
// Presses and releases it, wherever the keyboard's focus is.
int TapKey(Display* display, KeySym keysym);

// Modifiers held around a key press.
enum KeyModifier { kShift = 1, kControl = 2, kAlt = 4 };
// Gives the window the keyboard focus and waits until the server has it.
void FocusWindow(Display* display, Window window);
// Focuses the window, then presses and releases the key of this keysym
// (its unshifted key) with the modifiers held. 1 when the keysym has a key.
int PressKey(Display* display, Window window, KeySym key, unsigned modifiers = 0);
// Presses or releases the physical key of this XKB name ("AE01", the number
// row's first key), whatever the layout puts on it. 0 when there is none.
int SendFakeKeyNamed(Display* display, const char* name, bool press);
// Locks or unlocks NumLock or Caps Lock on the server's keyboard, without a
// key event; 1 when it is as asked.
int SetNumLock(Display* display, bool on);
int SetCapsLock(Display* display, bool on);
// Gives the server's keyboard another layout ("fr") with setxkbmap, as a
// user switching layouts does; 1 on success.
int SetKeyboardLayout(Display* display, const char* layout);

#endif
