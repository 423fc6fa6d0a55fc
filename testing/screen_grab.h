// What a window shows on the screen, in one XGetImage whose pixels are
// converted by the image's own masks, not by a call per pixel: a whole
// 1024x768 screen takes a few milliseconds.
#ifndef TEXFILTER_TESTING_SCREEN_GRAB_H
#define TEXFILTER_TESTING_SCREEN_GRAB_H

#include "testing/polling.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenGrab {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top to bottom
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const ScreenGrab& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
    bool operator!=(const ScreenGrab& o) const { return !(*this == o); }
};

// The window's inside as the screen shows it now (the root window: the
// whole screen). 0 when the window is not viewable or the grab fails.
int GrabScreen(Display* display, Window window, ScreenGrab* grab);
// Grabs until two grabs in a row are equal: what the window shows once it
// has settled. 0 after the timeout.
int WaitForSettledScreen(Display* display, Window window, ScreenGrab* grab, int timeoutMs = kDefaultTimeoutMs);

#endif
