// The dummy Xorg of XServerOptions::xorgDummy, for xserver.cpp: its config
// and the server's own log in a directory of its own (server->dir). And its
// monitors, for the tests of desktops with more than one.
#ifndef TEXFILTER_TESTING_XORG_DUMMY_H
#define TEXFILTER_TESTING_XORG_DUMMY_H

#include "testing/xserver.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Starts Xorg on a free display number; the reason, with the end of the
// server's log, when it does not start.
testing::AssertionResult StartXorgDummy(XServer* server);

// The dummy Xorg has sixteen outputs, DUMMY0 to DUMMY15. It starts with
// DUMMY0 alone showing 1024x768 at (0, 0), RandR's primary; the others are
// dark, and report themselves connected once probed. A monitor of a
// layout: an output showing a mode of that size at that place of the root
// window, a mode that DUMMY0 offers.
struct DummyMonitor {
    int output;  // n of DUMMYn
    int width, height, x, y;
};
struct DummyLayout {
    std::vector<DummyMonitor> monitors;  // every output that shows a mode
    int primary;                         // RandR's: an index into monitors, -1 for none
};

// Gives the server that layout, as a user's settings would with xrandr
// (--addmode, --output ... --mode ... --pos ... --primary): every output
// probed, those of the layout given their modes and places and the others
// turned off, the root window the size that holds them, RandR's primary
// set. The reason when the server does not show it afterwards.
testing::AssertionResult ArrangeDummyMonitors(Display* display, const DummyLayout& layout);
// What the outputs show, in their order, and the root window's size:
// "DUMMY0 1024x768+0+0, DUMMY1 800x600+1024+0 primary, root 1824x768".
std::string DescribeMonitors(Display* display);
// The same for a layout as ArrangeDummyMonitors gives it.
std::string DescribeLayout(const DummyLayout& layout);

#endif
