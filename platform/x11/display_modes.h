// What the display-mode files share: the mode an output shows, the screen's
// size, and the desktop's own mode, which every restore goes back to.
#ifndef TEXFILTER_PLATFORM_X11_DISPLAY_MODES_H
#define TEXFILTER_PLATFORM_X11_DISPLAY_MODES_H

#include "connection.h"

#include <X11/extensions/Xrandr.h>

#include <vector>

// The screen's primary output and what its CRTC shows.
struct OutputState {
    RROutput output;
    RRCrtc crtc;
    RRMode mode;
    int x, y;
    Rotation rotation;
    std::vector<RROutput> outputs;  // every output the CRTC drives
    int width, height;              // of the mode, as the screen shows it
};

// The X screen's own size.
struct ScreenSize {
    int width, height, widthMM, heightMM;
};

// What the display shows when no program of ours has changed it: Win32's
// mode stored for the desktop.
struct DesktopMode {
    OutputState output;
    ScreenSize screen;
};

// display_modes.cpp: takes in an event that tells of a change of the
// screen's modes, outputs or size (1), so that the screen is read again when
// next asked about; 0 for any other event.
int X11ScreenEvent(const XEvent* event);

// display_modes.cpp: shows the desktop mode again, on the program's
// connection or the watcher's.
bool X11ApplyDesktopMode(Display* display, const DesktopMode& desktop);

// desktop_mode.cpp: the desktop mode that every program of ours on this
// display goes back to. Joining, before a first change, gives the mode that
// a program still running has recorded, or else records `current`; leaving,
// once the program has put it back, takes its claim away.
DesktopMode X11JoinDesktopMode(Display* display, const DesktopMode& current);
void X11LeaveDesktopMode(Display* display);

// mode_watcher.cpp: tells the watcher whether the program leaves the display
// changed. The first change starts it, knowing the desktop mode to put back
// should the program end without doing so; a desktop mode joined anew, after
// the program had put the last one back, gets a new watcher.
void X11TellModeWatcher(Display* display, bool changed, const DesktopMode& desktop, int joined);

#endif
