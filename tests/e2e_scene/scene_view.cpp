/*
 * Predicts where the scene's quads land in the window, measures the lit pixels of screen grabs,
 * and drives the program by comparing the two. Start-up fills in the window handle and the first
 * settled picture, which the key presses and later waits rely on, so it has to succeed first. The
 * waits poll the window and return 0 on failure, leaving it to the caller to fail the test.
 */
#include "tests/e2e_scene/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

static const double pi = 3.14159265358979323846;

ScreenPoint ProjectQuadPoint(const View& view, double centreX, double u, double v)
{
    // Turned about its own vertical line by angleY, then tilted about the
    // horizontal one by angleX, then moved into place.
    double ay = view.angleY * pi / 180.0;
    double ax = view.angleX * pi / 180.0;
    double x1 = u * std::cos(ay);
    double z1 = -u * std::sin(ay);
    double y2 = v * std::cos(ax) - z1 * std::sin(ax);
    double z2 = v * std::sin(ax) + z1 * std::cos(ax);
    double x = x1 + centreX;
    double y = y2;
    double z = z2 + view.distance;

    double focal = 1.0 / std::tan(45.0 / 2.0 * pi / 180.0);
    double aspect = static_cast<double>(kClientWidth) / kClientHeight;
    // The eye looks down negative z, so -z is the depth and must stay above zero. At distance -5,
    // the left quad's top left corner (x = -2.1, y = 1) lands at about (38.3, 62.1).
    double ndcX = focal / aspect * x / -z;
    double ndcY = focal * y / -z;
    return {(ndcX + 1.0) * kClientWidth / 2.0, kClientHeight - (ndcY + 1.0) * kClientHeight / 2.0};
}

ScreenRect ProjectFacingQuad(const View& view, double centreX)
{
    // Two corners are enough only while both angles are 0; a turned quad's corners differ in
    // depth.
    ScreenPoint topLeft = ProjectQuadPoint(view, centreX, -1.0, 1.0);
    ScreenPoint bottomRight = ProjectQuadPoint(view, centreX, 1.0, -1.0);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

float DistanceAfterSteps(float distance, int steps)
{
    for (int i = 0; i < std::abs(steps); ++i)
        distance = static_cast<float>(static_cast<double>(distance) + (steps > 0 ? 0.1 : -0.1));
    return distance;
}

bool IsLit(const Rgb& c)
{
    // The channels are summed so that a pure primary counts as lit: blue gives 255, above the
    // limit of 120.
    return c.r + c.g + c.b > 3 * 40;
}

int LitInRow(const ScreenGrab& image, int y, int x0, int x1)
{
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        count += IsLit(ColourAt(image, x, y));
    return count;
}

int LitInColumn(const ScreenGrab& image, int x, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        count += IsLit(ColourAt(image, x, y));
    return count;
}

PixelBox LitBox(const ScreenGrab& image, int x0, int x1)
{
    PixelBox box;
    // Left and top start past the image so that the first lit pixel replaces them; right and
    // bottom already start at -1.
    box.left = image.width;
    box.top = image.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!IsLit(ColourAt(image, x, y)))
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

Rgb Quadrants(int x, int y, int width, int height)
{
    bool right = x >= width / 2;
    bool bottom = y >= height / 2;
    if (!bottom)
        return right ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
    return right ? Rgb{255, 255, 0} : Rgb{0, 0, 255};
}

Rgb PixelCheckerboard(int x, int y)
{
    return (x + y) % 2 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

Rgb White(int, int)
{
    return {255, 255, 255};
}

void SceneTest::TearDown()
{
    // The handle stays 0 when start-up failed, and then there is nothing to close. A failed EXPECT
    // is not fatal, so the clean exit is still checked after one.
    if (window && !HasFatalFailure()) {
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    }
    ProgramTest::TearDown();
}

int SceneTest::StartScene(int width, int height, const Picture& picture)
{
    if (!WriteTestBmp(runDir, width, height, picture))
        return 0;
    return StartProgram(TEXFILTER_EXE) && WaitForMainWindow();
}

int SceneTest::WaitForMainWindow()
{
    if (!WaitForLog("===System initialization finished\n"))
        return 0;
    window = FindWindow("OpenGL Test");
    return window && WaitForSettledScreen(display, window, &start);
}

void SceneTest::Press(KeySym key, int times, unsigned modifiers)
{
    for (int i = 0; i < times; ++i)
        ASSERT_TRUE(PressKey(display, window, key, modifiers)) << "no key for keysym " << key;
}

// Polls the window until a grab passes the test.
static int WaitForGrab(Display* display, Window window, int timeoutMs,
                       const std::function<bool(const ScreenGrab&)>& done)
{
    return WaitUntil(
        [&] {
            ScreenGrab now;
            return GrabScreen(display, window, &now) && done(now);
        },
        timeoutMs);
}

int SceneTest::WaitForChange(const ScreenGrab& before, ScreenGrab* after)
{
    return WaitForGrab(display, window, kDefaultTimeoutMs, [&](const ScreenGrab& now) { return !(now == before); }) &&
           WaitForSettledScreen(display, window, after);
}

int SceneTest::WaitForImage(const ScreenGrab& expected)
{
    return WaitForGrab(display, window, 5000, [&](const ScreenGrab& now) { return now == expected; });
}

int SceneTest::WaitFor(const std::function<bool(const ScreenGrab&)>& done, ScreenGrab* now)
{
    // The first grab that passes may be a passing frame, so the settled picture is tested again.
    return WaitForGrab(display, window, kDefaultTimeoutMs, done) && WaitForSettledScreen(display, window, now) &&
           done(*now);
}

int SceneTest::WaitForQuadHeight(float distance, ScreenGrab* now)
{
    View view;
    view.distance = distance;
    ScreenRect quad = ProjectFacingQuad(view, kLeftQuad);
    return WaitFor(
        [&](const ScreenGrab& image) {
            PixelBox box = LitBox(image, 0, image.width / 2 - 1);
            // One pixel of slack covers rounding at the edges yet tells single steps apart: the
            // quad is about 115.9 pixels tall at -5 and 113.6 at -5.1. With nothing lit the
            // measured height is negative and cannot match.
            return std::fabs(box.bottom - box.top + 1 - (quad.bottom - quad.top)) <= 1.0;
        },
        now);
}

int SceneTest::WaitForKeysHandled(ScreenGrab* now)
{
    const float start = View().distance;
    Press(XK_KP_Subtract);
    // The smaller quad must be seen before the second key is sent: the window already has the
    // starting height, so waiting for that alone could succeed before any key was handled.
    if (!WaitForQuadHeight(DistanceAfterSteps(start, -1), now))
        return 0;
    Press(XK_KP_Add);
    return WaitForQuadHeight(start, now);
}
