// What the X tests of the USER32 layer share: a private Xvfb for the test
// process, a connection of the test's own for looking at windows from
// outside, and XTest input.
#ifndef TEXFILTER_TESTS_USER32_X_TEST_DISPLAY_H
#define TEXFILTER_TESTS_USER32_X_TEST_DISPLAY_H

#include "testing/xclient.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

// main() of an X test: starts the server, points DISPLAY at it, runs the
// tests. With layerInProcess the layer's own connection is opened too, after
// the test's, so the layer's error handler is the one in force; without it
// the tests run the layer in child processes only. A window manager, when
// named, runs on the server before the layer connects; the tests are
// skipped where it is not installed.
int RunXTests(int argc, char** argv, bool layerInProcess, const char* windowManager = nullptr);

Display* TestDisplay();
const std::string& TestServerName();

std::string TextProperty(Window xid, const char* name);         // STRING or UTF8_STRING
std::vector<long> LongsProperty(Window xid, const char* name);  // format 32
Atom TestAtom(const char* name);
bool HasAtom(Window xid, const char* property, const char* atom);

XWindowAttributes Attributes(Window xid);

// The viewable top-level window with this WM_NAME, waiting up to timeoutMs.
Window FindTopLevel(const char* name, int timeoutMs);

// Keys through XTest and NumLock on the test's connection, processed by the
// server before they return; see xclient.h for the rest of what the test
// does as an X client (SendDeleteWindow among it).
void FakeKey(KeySym keysym, bool press);
void TapKey(KeySym keysym);
void SetNumLock(bool on);

#endif
