// A private Xorg server with the dummy video driver, for tests that need real
// display-mode changes (Xvfb has one mode only). Needs root, Xorg and the
// dummy driver (xserver-xorg-core, xserver-xorg-video-dummy).
#ifndef TEXFILTER_TESTS_XORG_DUMMY_H
#define TEXFILTER_TESTS_XORG_DUMMY_H

#include "xserver.h"

#include <string>

struct XorgDummy {
    XServer server;   // server.name is ":N", for DISPLAY
    std::string dir;  // the config and the server's log
};

// Starts Xorg on a free display number with one depth-24 screen of
// 1024x768 and an output that also offers 800x600 and 640x480, among the
// driver's other modes. 1 on success; 0 with the reason in `why`.
int StartXorgDummy(XorgDummy* xorg, std::string* why);
// Ends the server by its PID, waits for it and removes its directory.
void StopXorgDummy(XorgDummy* xorg);

#endif
