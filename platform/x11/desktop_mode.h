// The desktop's own mode, which every restore of the display goes back to,
// shared by every program of ours on the display through a record on the
// root window.
#ifndef TEXFILTER_PLATFORM_X11_DESKTOP_MODE_H
#define TEXFILTER_PLATFORM_X11_DESKTOP_MODE_H

#include "platform/x11/screen.h"

// What the display shows when no program of ours has changed it, Win32's
// mode stored for the desktop: every output's mode and place, RandR's
// primary and the root window's size.
typedef ScreenLayout DesktopMode;

// Joining, before a first change, gives the mode that a program still
// running has recorded, or else records `current`; leaving, once the program
// has put it back, takes its claim away. Either works on the program's
// connection or the watcher's.
DesktopMode X11JoinDesktopMode(Display* display, const DesktopMode& current);
void X11LeaveDesktopMode(Display* display);

#endif
