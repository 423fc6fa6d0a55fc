// One private Xvfb (1024x768x24) for a test process, started before its
// first test and named in DISPLAY, so the layer's connection opens on it.
// Under ctest every test is a process of its own, so each has its own server.
#ifndef TEXFILTER_TESTS_GDI_XVFB_ENVIRONMENT_H
#define TEXFILTER_TESTS_GDI_XVFB_ENVIRONMENT_H

#include "platform/win32.h"

// A hidden, undecorated window of the given client size on the test's
// server, from CreateWindowExA.
HWND NewTestWindow(int width, int height);

#endif
