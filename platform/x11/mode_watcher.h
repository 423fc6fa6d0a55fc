// The process that puts the desktop mode back when the program ends without
// doing so, killed or crashed. It knows nothing of display modes: it is told
// whether the display is left changed, and given what to do about it.
#ifndef TEXFILTER_PLATFORM_X11_MODE_WATCHER_H
#define TEXFILTER_PLATFORM_X11_MODE_WATCHER_H

#include <X11/Xlib.h>

// What the watcher does, on a connection of its own to the program's
// display, once the program has gone leaving the display changed. It runs in
// the watcher, a fork of the program made at the first change, and sees the
// program's memory as it was then.
typedef void (*X11ModeRestore)(Display* display);

// The display is about to be left changed. The first change starts the
// watcher; a desktop mode joined anew (`joined` differs from the watcher's),
// after the program had put the last one back, gets a new watcher. 1 when a
// watcher is on watch; 0 when none can be had (no descriptor or process
// left, or it did not say it is on its own within a few seconds), and then
// the display must not be changed.
int X11TellModeChanged(Display* display, int joined, X11ModeRestore restore);
// The display shows the desktop mode again: the watcher has nothing to do
// unless it is told of a change again.
void X11TellModeRestored();

#endif
