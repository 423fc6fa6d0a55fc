// What the X tests of the USER32 layer share: a private Xvfb for the test
// process, the test's own connection to it (TestDisplay(), xserver.h) for
// looking at windows from outside as an X client (xclient.h), and the
// layer's connection beside it.
#ifndef TEXFILTER_TESTS_USER32_X_TEST_DISPLAY_H
#define TEXFILTER_TESTS_USER32_X_TEST_DISPLAY_H

#include "testing/xclient.h"
#include "testing/xserver.h"

// main() of an X test: starts the server, points DISPLAY at it, runs the
// tests. With layerInProcess the layer's own connection is opened too, after
// the test's, so the layer's error handler is the one in force; without it
// the tests run the layer in child processes only. A window manager, when
// named, runs on the server before the layer connects; the tests are
// skipped where it is not installed.
int RunXTests(int argc, char** argv, bool layerInProcess, const char* windowManager = nullptr);

#endif
