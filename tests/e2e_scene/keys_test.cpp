// The keys, sent through the X server as a person would press them.
#include "tests/e2e_scene/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

enum Edge { kTop, kBottom, kLeft, kRight };

// Each edge's corners, as (u, v) of the quad.
const double edgeCorners[4][4] = {{-1, 1, 1, 1}, {-1, -1, 1, -1}, {-1, 1, -1, -1}, {1, 1, 1, -1}};

// The lit pixels along the outermost row or column of each quad on one edge.
int MeasureEdge(const ScreenGrab& image, int quad, Edge edge)
{
    int x0 = quad == 0 ? 0 : image.width / 2;
    int x1 = quad == 0 ? image.width / 2 - 1 : image.width - 1;
    PixelBox box = LitBox(image, x0, x1);
    if (box.right < box.left)
        return 0;
    switch (edge) {
    case kTop:
        return LitInRow(image, box.top, x0, x1);
    case kBottom:
        return LitInRow(image, box.bottom, x0, x1);
    case kLeft:
        return LitInColumn(image, box.left, 0, image.height - 1);
    case kRight:
        return LitInColumn(image, box.right, 0, image.height - 1);
    }
    return 0;
}

double ProjectEdge(const View& view, int quad, Edge edge)
{
    const double* c = edgeCorners[edge];
    ScreenPoint a = ProjectQuadPoint(view, quad == 0 ? kLeftQuad : kRightQuad, c[0], c[1]);
    ScreenPoint b = ProjectQuadPoint(view, quad == 0 ? kLeftQuad : kRightQuad, c[2], c[3]);
    return std::hypot(b.x - a.x, b.y - a.y);
}

struct Turn {
    const char* name;
    KeySym key;
    int angleX, angleY;  // after 30 presses
    Edge away, nearer;
};

void PrintTo(const Turn& turn, std::ostream* out)
{
    *out << turn.name;
}

class Turning : public SceneTest, public testing::WithParamInterface<Turn> {};

// 30 presses: the edge that moves away gets shorter on both quads, the one
// that comes nearer longer, each as long as the projection makes it.
TEST_P(Turning, MovesOneEdgeAwayAndTheOtherNearer)
{
    const Turn& turn = GetParam();
    ASSERT_TRUE(StartScene(64, 64, White)) << Diagnostics();
    View view;
    view.angleX = turn.angleX;
    view.angleY = turn.angleY;
    auto turned = [&](const ScreenGrab& image) {
        for (int quad = 0; quad < 2; ++quad)
            for (Edge edge : {turn.away, turn.nearer})
                if (std::fabs(MeasureEdge(image, quad, edge) - ProjectEdge(view, quad, edge)) > 2.0)
                    return false;
        return true;
    };
    Press(turn.key, 30);
    ScreenGrab now;
    bool done = WaitFor(turned, &now);
    for (int quad = 0; quad < 2; ++quad) {
        int away = MeasureEdge(now, quad, turn.away);
        int nearer = MeasureEdge(now, quad, turn.nearer);
        EXPECT_TRUE(done) << "quad " << quad << ": " << away << " and " << nearer << " pixels, projected "
                          << ProjectEdge(view, quad, turn.away) << " and " << ProjectEdge(view, quad, turn.nearer);
        EXPECT_LT(away + 15, nearer) << "quad " << quad;
    }
}

INSTANTIATE_TEST_SUITE_P(Arrows, Turning,
                         testing::Values(Turn{"UpTiltsTheTopEdgesAway", XK_Up, -30, 0, kTop, kBottom},
                                         Turn{"LeftBringsTheRightEdgesNearer", XK_Left, 0, -30, kLeft, kRight}),
                         [](const testing::TestParamInfo<Turn>& info) { return info.param.name; });

using Keys = SceneTest;

// A press beyond a limit changes nothing: one step back from the limit then
// shows exactly the picture it showed before.
TEST_F(Keys, KeypadPlusAndMinusStopAtTheirLimits)
{
    ASSERT_TRUE(StartScene(64, 64, White)) << Diagnostics();
    const float nearest = -2.5f;
    const float farthest = -20.0f;

    ScreenGrab nearestView, oneBack;
    Press(XK_KP_Add, 26);
    ASSERT_TRUE(WaitForQuadHeight(nearest, &nearestView)) << Diagnostics();
    Press(XK_KP_Subtract);
    ASSERT_TRUE(WaitForQuadHeight(DistanceAfterSteps(nearest, -1), &oneBack)) << Diagnostics();
    Press(XK_KP_Add);
    ASSERT_TRUE(WaitForImage(nearestView)) << Diagnostics();
    // 200 presses in all.
    Press(XK_KP_Add, 174);
    Press(XK_KP_Subtract);
    EXPECT_TRUE(WaitForImage(oneBack)) << "200 presses of keypad plus went beyond 26" << Diagnostics();

    ScreenGrab farthestView, stepsBack;
    Press(XK_KP_Subtract, 200);
    ASSERT_TRUE(WaitForQuadHeight(farthest, &farthestView)) << Diagnostics();
    Press(XK_KP_Add, 50);
    ASSERT_TRUE(WaitForQuadHeight(DistanceAfterSteps(farthest, 50), &stepsBack)) << Diagnostics();
    Press(XK_KP_Subtract, 100);
    ASSERT_TRUE(WaitForImage(farthestView)) << Diagnostics();
    Press(XK_KP_Add, 50);
    EXPECT_TRUE(WaitForImage(stepsBack)) << "keypad minus went beyond the farthest distance" << Diagnostics();
}

// Every pixel of a quad's inside, well away from its edges.
template <typename Test>
int CountInside(const ScreenGrab& image, const ScreenRect& quad, Test test)
{
    int count = 0;
    for (int y = static_cast<int>(quad.top) + 2; y < static_cast<int>(quad.bottom) - 2; ++y)
        for (int x = static_cast<int>(quad.left) + 2; x < static_cast<int>(quad.right) - 2; ++x)
            count += test(ColourAt(image, x, y)) ? 1 : 0;
    return count;
}

int CountAll(const ScreenGrab& image, const ScreenRect& quad)
{
    return CountInside(image, quad, [](const Rgb&) { return true; });
}

bool Black(const Rgb& c)
{
    return c == Rgb{0, 0, 0};
}

bool White(const Rgb& c)
{
    return c == Rgb{255, 255, 255};
}

bool BlackOrWhite(const Rgb& c)
{
    return Black(c) || White(c);
}

bool Grey(const Rgb& c)
{
    return c.r >= 64 && c.r <= 192 && c.g == c.r && c.b == c.r;
}

bool SameSide(const ScreenGrab& a, const ScreenGrab& b, bool left)
{
    int x0 = left ? 0 : a.width / 2;
    int x1 = left ? a.width / 2 : a.width;
    for (int y = 0; y < a.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

// Far away, a quad covers about nine texels of a one-pixel checkerboard per
// pixel: nearest filtering picks one of them, black or white; trilinear
// filtering averages a small mipmap level, grey.
TEST_F(Keys, OneAndTwoChangeTheFilterOfOneSideOnly)
{
    ASSERT_TRUE(StartScene(256, 256, PixelCheckerboard)) << Diagnostics();
    View far;
    far.distance = -20.0f;
    ScreenRect quads[2] = {ProjectFacingQuad(far, kLeftQuad), ProjectFacingQuad(far, kRightQuad)};

    ScreenGrab nearestBoth;
    Press(XK_KP_Subtract, 150);
    ASSERT_TRUE(WaitForQuadHeight(far.distance, &nearestBoth)) << Diagnostics();
    for (const ScreenRect& quad : quads) {
        EXPECT_EQ(CountInside(nearestBoth, quad, BlackOrWhite), CountAll(nearestBoth, quad));
        EXPECT_GT(CountInside(nearestBoth, quad, Black), CountAll(nearestBoth, quad) / 5);
        EXPECT_GT(CountInside(nearestBoth, quad, White), CountAll(nearestBoth, quad) / 5);
    }

    ScreenGrab rightTrilinear;
    Press(XK_2, 2);
    ASSERT_TRUE(WaitForChange(nearestBoth, &rightTrilinear)) << Diagnostics();
    EXPECT_TRUE(SameSide(rightTrilinear, nearestBoth, true)) << "2 changed the left quad";
    EXPECT_EQ(CountInside(rightTrilinear, quads[1], Grey), CountAll(rightTrilinear, quads[1]));

    ScreenGrab bothTrilinear;
    Press(XK_1, 2);
    ASSERT_TRUE(WaitForChange(rightTrilinear, &bothTrilinear)) << Diagnostics();
    EXPECT_TRUE(SameSide(bothTrilinear, rightTrilinear, false)) << "1 changed the right quad";
    EXPECT_EQ(CountInside(bothTrilinear, quads[0], Grey), CountAll(bothTrilinear, quads[0]));

    // Four modes, then nearest again on both sides.
    Press(XK_1, 2);
    Press(XK_2, 2);
    EXPECT_TRUE(WaitForImage(nearestBoth)) << Diagnostics();
}

Rgb VerticalStripes(int x, int)
{
    return (x / 4) % 2 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

// How far the middle of one row of a quad is from an even grey, on average:
// 127 for sharp black and white, 0 for a blur.
int RowContrast(const ScreenGrab& image, int quad, double fromTop)
{
    int x0 = quad == 0 ? 0 : image.width / 2;
    int x1 = quad == 0 ? image.width / 2 - 1 : image.width - 1;
    PixelBox box = LitBox(image, x0, x1);
    int y = box.top + static_cast<int>(fromTop * (box.bottom - box.top));
    int first = x1, last = x0;
    for (int x = x0; x <= x1; ++x) {
        if (ColourAt(image, x, y) != Rgb{0, 0, 0}) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    int sum = 0, count = 0;
    for (int x = first + (last - first) / 5; x <= last - (last - first) / 5; ++x) {
        sum += std::abs(ColourAt(image, x, y).r - 128);
        ++count;
    }
    return count ? sum / count : 0;
}

// Stripes across a quad tilted nearly flat: trilinear filtering picks a
// level blurred by the steep side of each pixel's footprint, anisotropic
// filtering keeps them sharp.
TEST_F(Keys, AnisotropicStaysSharpWhereTrilinearBlurs)
{
    ASSERT_TRUE(StartScene(256, 256, VerticalStripes)) << Diagnostics();
    View view;
    view.angleX = -74;
    view.distance = -2.5f;
    Press(XK_KP_Add, 26);
    Press(XK_1, 2);
    Press(XK_2, 3);
    Press(XK_Up, 74);
    ScreenGrab now;
    ASSERT_TRUE(WaitFor(
        [&](const ScreenGrab& image) {
            PixelBox box = LitBox(image, 0, image.width / 2 - 1);
            double top = ProjectQuadPoint(view, kLeftQuad, -1, 1).y;
            double bottom = ProjectQuadPoint(view, kLeftQuad, -1, -1).y;
            return std::fabs(box.bottom + 1 - box.top - (bottom - top)) <= 1.5;
        },
        &now))
        << Diagnostics();
    // Measured here: about 25 against 75 a tenth of the way down.
    for (double fromTop : {0.1, 0.2}) {
        int trilinear = RowContrast(now, 0, fromTop);
        int anisotropic = RowContrast(now, 1, fromTop);
        EXPECT_GT(anisotropic, trilinear + 25) << "row " << fromTop << " of the way down";
    }
}

// One step of the left filter from the start, and one degree to the left,
// on a picture that shows both.
class KnownViews : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(StartScene(64, 64, Checkerboard)) << Diagnostics();
        Press(XK_1);
        ASSERT_TRUE(WaitForChange(start, &leftBilinear)) << Diagnostics();
        Press(XK_1, 3);
        ASSERT_TRUE(WaitForImage(start)) << "1 does not cycle through four modes" << Diagnostics();
    }

    ScreenGrab leftBilinear;
};

TEST_F(KnownViews, ShiftOrControlMakeNoDifference)
{
    Press(XK_1, 1, kShift);
    EXPECT_TRUE(WaitForImage(leftBilinear)) << "Shift+1" << Diagnostics();
    Press(XK_1, 3);
    ASSERT_TRUE(WaitForImage(start)) << Diagnostics();

    ScreenGrab turned;
    Press(XK_Left);
    ASSERT_TRUE(WaitForChange(start, &turned)) << Diagnostics();
    Press(XK_Right);
    ASSERT_TRUE(WaitForImage(start)) << Diagnostics();
    Press(XK_Left, 1, kControl);
    EXPECT_TRUE(WaitForImage(turned)) << "Ctrl+Left" << Diagnostics();
    Press(XK_Right, 1, kControl | kShift);
    EXPECT_TRUE(WaitForImage(start)) << "Ctrl+Shift+Right" << Diagnostics();
}

// Keys that do nothing, then the step farther and back that shows they were
// all handled: the window shows exactly the starting view, so no angle,
// distance or filter mode has moved.
TEST_F(KnownViews, OtherKeysDoNothing)
{
    ASSERT_TRUE(SetNumLock(display, true));
    // clang-format off
    const struct {
        KeySym key;
        unsigned modifiers;
    } keys[] = {
        {XK_Up, kAlt}, {XK_Down, kAlt}, {XK_Left, kAlt}, {XK_Right, kAlt}, {XK_1, kAlt}, {XK_2, kAlt},
        {XK_KP_Add, kAlt}, {XK_KP_Subtract, kAlt},
        {XK_equal, 0}, {XK_equal, kShift}, {XK_minus, 0}, {XK_minus, kShift},
        {XK_KP_0, 0}, {XK_KP_1, 0}, {XK_KP_2, 0}, {XK_KP_3, 0}, {XK_KP_4, 0},
        {XK_KP_5, 0}, {XK_KP_6, 0}, {XK_KP_7, 0}, {XK_KP_8, 0}, {XK_KP_9, 0},
        {XK_KP_Multiply, 0}, {XK_KP_Divide, 0}, {XK_KP_Enter, 0},
        {XK_3, 0}, {XK_0, 0}, {XK_Escape, 0}, {XK_Return, 0}, {XK_space, 0}, {XK_F1, 0},
        {XK_Home, 0}, {XK_End, 0}, {XK_Prior, 0}, {XK_Next, 0},
    };
    // clang-format on
    for (const auto& k : keys)
        Press(k.key, 1, k.modifiers);
    for (KeySym letter = XK_a; letter <= XK_z; ++letter)
        Press(letter);
    ScreenGrab now;
    ASSERT_TRUE(WaitForKeysHandled(&now)) << Diagnostics();
    EXPECT_TRUE(now == start) << "a key that should do nothing changed the view";
    EXPECT_TRUE(ProcessRunning(&program));
}

}  // namespace
