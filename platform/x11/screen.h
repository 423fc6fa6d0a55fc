// The screen's monitors as RandR shows them: where each CRTC shows what,
// which output is Win32's primary monitor, and the one mapping from Win32's
// virtual-screen coordinates, whose (0, 0) is the primary's top-left, to the
// root window's. Win32 puts the primary at (0, 0); X puts outputs anywhere
// in the root window.
#ifndef TEXFILTER_PLATFORM_X11_SCREEN_H
#define TEXFILTER_PLATFORM_X11_SCREEN_H

#include "platform/x11/connection.h"

#include <X11/extensions/Xrandr.h>

#include <vector>

// What a CRTC shows, and where in the root window.
struct CrtcState {
    RRCrtc crtc;
    RRMode mode;
    int x, y;
    Rotation rotation;
    std::vector<RROutput> outputs;  // every output it drives
    int width, height;              // of the mode, as the screen shows it
};

// The root window's size.
struct ScreenSize {
    int width, height, widthMM, heightMM;
};

// Every CRTC that shows a mode, RandR's primary output and Win32's: the
// output whose mode ChangeDisplaySettingsA changes and whose top-left is
// Win32's (0, 0). That is RandR's primary; with none set (or one that is
// dark), the output whose CRTC holds the root's (0, 0); else the first
// connected output that shows a mode.
struct ScreenLayout {
    std::vector<CrtcState> crtcs;
    RROutput randrPrimary;  // None when unset
    RROutput primary;       // None when no output shows a mode
    ScreenSize size;
};

// The CRTC of the layout's primary, or of `crtc`; null when there is none.
const CrtcState* X11PrimaryCrtc(const ScreenLayout& layout);
const CrtcState* X11FindCrtc(const ScreenLayout& layout, RRCrtc crtc);

// A mode of the resources by its id, null when unknown, and its size as the
// screen shows it at this rotation.
const XRRModeInfo* X11FindModeInfo(const XRRScreenResources* resources, RRMode mode);
void X11ShownModeSize(const XRRModeInfo& mode, Rotation rotation, int* width, int* height);

// The screen as the program's connection sees it: read when first asked,
// and kept until RandR reports a change (its events reach us through the
// message queue, or are looked for here) or we change it ourselves.
struct X11Screen {
    XRRScreenResources* resources;  // null without RandR 1.3
    ScreenLayout layout;            // without RandR, its size alone
    std::vector<RRMode> modes;      // what the primary offers, by preference
};
const X11Screen& X11CurrentScreen(Display* display);

// Takes in an event that tells of a change of the screen's modes, outputs or
// size (1), so that the screen is read again when next asked about; 0 for
// any other event.
int X11ScreenEvent(const XEvent* event);
// After a change of our own on `display`: on the program's connection the
// screen is forgotten, to be read again when next asked about, and the
// events of the change are taken in with it.
void X11ScreenChanged(Display* display);

// The same reads on any connection, the watcher's as well: the resources
// (null without RandR 1.3; the caller frees them), the layout they show,
// and the root window's size of the moment.
XRRScreenResources* X11ReadResources(Display* display);
ScreenLayout X11ReadLayout(Display* display, XRRScreenResources* resources, std::vector<RRMode>* primaryModes);
ScreenSize X11RootSize(Display* display);

// A point of Win32's virtual screen as a point of the root window, on the
// screen as it is now.
void X11RootFromVirtual(int* x, int* y);

#endif
