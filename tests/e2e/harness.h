// What the end-to-end tests add to the tests' library: the test pictures
// the program is given, and the window's pixels in their colours. The
// fixture that runs the program (ProgramTest), its log, the servers, the X
// client and the grab are the library's (testing/).
//
//   TEST_F(StartupTest, ShowsThePicture) {
//       ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
//       ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
//       Window window = FindWindow("OpenGL Test");
//       ScreenGrab shown; ASSERT_TRUE(WaitForSettledScreen(display, window, &shown));
//       EXPECT_EQ(ColourAt(shown, 0, 0), (Rgb{0, 0, 0}));
//       EXPECT_TRUE(LinesMatch(SplitLines(ReadLog()), {"===System initialization started\n", ...}));
//   }
#ifndef TEXFILTER_TESTS_E2E_HARNESS_H
#define TEXFILTER_TESTS_E2E_HARNESS_H

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers:
// include this header before any X header.
#include "testing/program_test.h"

#include "tools/bmp_writer.h"

#include <functional>
#include <string>

// Writes dir/name as a 24-bit bottom-up BMP (PictureBmp, bmp_writer.h);
// pixel(x, y) gives the colour with y = 0 the top row. 1 on success.
int WriteTestBmp(const std::string& dir, int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                 const char* name = "texture.bmp");

// A picture for texture.bmp: 8x8-pixel squares of two colours.
Rgb Checkerboard(int x, int y);

// A pixel of a grab as the test pictures give colours.
Rgb ColourAt(const ScreenGrab& grab, int x, int y);

#endif
