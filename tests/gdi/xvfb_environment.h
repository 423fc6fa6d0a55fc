// One private Xvfb (1024x768x24) for a test process, started before its
// first test and named in DISPLAY, so the layer's connection opens on it.
// Under ctest every test is a process of its own, so each has its own server.
#ifndef TEXFILTER_TESTS_GDI_XVFB_ENVIRONMENT_H
#define TEXFILTER_TESTS_GDI_XVFB_ENVIRONMENT_H

#include "win32.h"

// A hidden window of the given client size on the test's server, with the
// screen's default visual, as CreateWindowExA makes it.
HWND NewTestWindow(int width, int height);
void DeleteTestWindow(HWND window);

#endif
