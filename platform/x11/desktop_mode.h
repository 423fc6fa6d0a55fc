// The desktop's own mode, which every restore of the display goes back to,
// shared by every program of ours on the display through a record on the
// root window.
#ifndef TEXFILTER_PLATFORM_X11_DESKTOP_MODE_H
#define TEXFILTER_PLATFORM_X11_DESKTOP_MODE_H

#include "platform/x11/connection.h"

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

// Joining, before a first change, gives the mode that a program still
// running has recorded, or else records `current`; leaving, once the program
// has put it back, takes its claim away. Either works on the program's
// connection or the watcher's.
DesktopMode X11JoinDesktopMode(Display* display, const DesktopMode& current);
void X11LeaveDesktopMode(Display* display);

#endif
