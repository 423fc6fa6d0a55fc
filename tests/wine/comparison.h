// What the Linux build and the Windows build under Wine must agree on, and
// the values of the machine in which they may differ.
#ifndef TEXFILTER_TESTS_WINE_COMPARISON_H
#define TEXFILTER_TESTS_WINE_COMPARISON_H

#include "tests/e2e/harness.h"

#include "testing/screen_grab.h"

#include <cstdint>
#include <string>

// The two logs of the same start, line for line. Only the machine's values
// may differ: the path of main.ini (the Linux path and the Windows one of
// the same run directory, each checked), the pixel-format number, and in
// the extension string Wine's WGL names, which its OpenGL adds to the
// driver's; the extension string is compared as a set of words. A failure
// names the first difference.
testing::AssertionResult LogsAgree(const std::string& linuxLog, const std::string& wineLog, const std::string& runDir);

// "" when the screens are equal, else how they differ: the number of pixels,
// the box around them and the first one.
std::string ImageDifference(const ScreenGrab& expected, const ScreenGrab& actual);

// 1 when the screens differ only in whether a few pixels on the outline of a
// quad are covered: at most `most` pixels, each of them the black background
// in one screen and lit in the other, with both background and lit pixels
// around it in `expected`.
int DiffersOnlyOnOutlines(const ScreenGrab& expected, const ScreenGrab& actual, int most);

// A hash of the screen's size and pixels: what is kept of a frame that is
// not kept whole.
uint64_t FrameHash(const ScreenGrab& frame);

#endif
