// What the scene should look like, worked out from its projection, and a
// fixture that runs the program on a picture and sends it keys.
#ifndef TEXFILTER_TESTS_E2E_SCENE_SCENE_VIEW_H
#define TEXFILTER_TESTS_E2E_SCENE_SCENE_VIEW_H

#include "tests/e2e/harness.h"

#include <functional>
#include <string>
#include <vector>

// The program's window without a main.ini: 320 x 240.
const int kClientWidth = 320;
const int kClientHeight = 240;

// The view the keys change, as the program keeps it.
struct View {
    int angleX = 0;
    int angleY = 0;
    float distance = -5.0f;
};

// Where the point (u, v) of a quad (both from -1 to 1; v = 1 is the top edge)
// lands in the window, in pixels from the top left: the quad centred at
// x = centreX, moved and turned by the view, under a 45-degree perspective.
struct ScreenPoint {
    double x, y;
};
ScreenPoint ProjectQuadPoint(const View& view, double centreX, double u, double v);
const double kLeftQuad = -1.1;
const double kRightQuad = 1.1;

// The bounds of a quad that faces the viewer.
struct ScreenRect {
    double left, top, right, bottom;
};
ScreenRect ProjectFacingQuad(const View& view, double centreX);

// A pixel of a quad rather than of the black background.
bool IsLit(const Rgb& c);
// Lit pixels in one row from x0 to x1 (inclusive), or one column.
int LitInRow(const ScreenGrab& image, int y, int x0, int x1);
int LitInColumn(const ScreenGrab& image, int x, int y0, int y1);

// The smallest box around the lit pixels in columns x0 to x1; empty (right
// < left) when there are none.
struct PixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
};
PixelBox LitBox(const ScreenGrab& image, int x0, int x1);

// The distance after steps of 0.1 (negative: farther), each rounded to
// single precision as the program stores it, with no limit applied.
float DistanceAfterSteps(float distance, int steps);

// Pictures for texture.bmp, y = 0 the top row.
using Picture = std::function<Rgb(int x, int y)>;
// Red top left, green top right, blue bottom left, yellow bottom right.
Rgb Quadrants(int x, int y, int width, int height);
Rgb PixelCheckerboard(int x, int y);
Rgb White(int x, int y);

class SceneTest : public ProgramTest {
protected:
    // A program that got as far as its window is closed as a person would
    // close it, and must end cleanly (in the sanitizer build, also without
    // a leak).
    void TearDown() override;

    // Writes texture.bmp, starts the program and waits for its first frame
    // (into start). 1 on success.
    int StartScene(int width, int height, const Picture& picture);
    // After StartProgram: waits for the end of start-up, the main window
    // and its first frame.
    int WaitForMainWindow();

    void Press(KeySym key, int times = 1, unsigned modifiers = 0);
    // Waits until the window shows something other than before and has
    // settled. 1 on success.
    int WaitForChange(const ScreenGrab& before, ScreenGrab* after);
    // Waits until the window shows exactly expected. Keys that change the
    // view followed by one that brings back a known picture prove that the
    // program has handled all of them.
    int WaitForImage(const ScreenGrab& expected);
    // Waits until the window passes the test and has settled, still passing.
    int WaitFor(const std::function<bool(const ScreenGrab&)>& done, ScreenGrab* now);
    // Waits until the left quad, facing the viewer, is as tall as the
    // projection makes it at this distance, and the picture has settled: a
    // change of size that shows keys pressed before it were handled, also
    // those whose effect cannot be seen.
    int WaitForQuadHeight(float distance, ScreenGrab* now);
    // At the starting distance: one step farther and back again, so that the
    // window shows that every key pressed before has been handled. *now is
    // the view then, at the starting distance.
    int WaitForKeysHandled(ScreenGrab* now);

    Window window = 0;
    ScreenGrab start;
};

#endif
