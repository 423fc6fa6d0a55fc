// The first frame: two quads facing the viewer on black, where the
// projection puts them, each showing the picture upright.
#include "tests/e2e_scene/scene_view.h"

#include <cmath>

namespace {

const int kPictureSide = 64;

Rgb FourQuadrants(int x, int y)
{
    return Quadrants(x, y, kPictureSide, kPictureSide);
}

// The colour at the middle of each quarter of a facing quad: the picture's
// top left must show at the quad's top left.
void ExpectUpright(const ScreenGrab& image, double centreX, const char* side)
{
    ScreenRect quad = ProjectFacingQuad(View(), centreX);
    for (double u : {0.25, 0.75}) {
        for (double v : {0.25, 0.75}) {
            int x = static_cast<int>(quad.left + u * (quad.right - quad.left));
            int y = static_cast<int>(quad.top + v * (quad.bottom - quad.top));
            Rgb expected = FourQuadrants(static_cast<int>(u * kPictureSide), static_cast<int>(v * kPictureSide));
            EXPECT_EQ(ColourAt(image, x, y), expected) << side << " quad at (" << x << ", " << y << ")";
        }
    }
}

using FirstFrame = SceneTest;

TEST_F(FirstFrame, TwoQuadsOnBlackWhereTheProjectionPutsThem)
{
    ASSERT_TRUE(StartScene(kPictureSide, kPictureSide, FourQuadrants)) << Diagnostics();
    ASSERT_EQ(start.width, kClientWidth);
    ASSERT_EQ(start.height, kClientHeight);

    const double centres[] = {kLeftQuad, kRightQuad};
    const PixelBox boxes[] = {LitBox(start, 0, kClientWidth / 2 - 1),
                              LitBox(start, kClientWidth / 2, kClientWidth - 1)};
    for (int n = 0; n < 2; ++n) {
        ScreenRect quad = ProjectFacingQuad(View(), centres[n]);
        const PixelBox& box = boxes[n];
        // A pixel is drawn when its centre lies inside the quad.
        EXPECT_NEAR(box.left, quad.left, 1.0) << "quad " << n;
        EXPECT_NEAR(box.right + 1, quad.right, 1.0) << "quad " << n;
        EXPECT_NEAR(box.top, quad.top, 1.0) << "quad " << n;
        EXPECT_NEAR(box.bottom + 1, quad.bottom, 1.0) << "quad " << n;
        EXPECT_NEAR(quad.right - quad.left, 116.0, 0.5);
        EXPECT_NEAR(quad.bottom - quad.top, 116.0, 0.5);
        // Every pixel inside is the picture's, none is background.
        for (int y = box.top; y <= box.bottom; ++y)
            ASSERT_EQ(LitInRow(start, y, box.left, box.right), box.right - box.left + 1) << "row " << y;
    }
    double gap = ProjectFacingQuad(View(), kRightQuad).left - ProjectFacingQuad(View(), kLeftQuad).right;
    EXPECT_NEAR(gap, 11.6, 0.1);
    EXPECT_NEAR(boxes[1].left - boxes[0].right - 1, gap, 1.0);

    // Everything outside the two quads is black.
    for (int y = 0; y < start.height; ++y) {
        for (int x = 0; x < start.width; ++x) {
            bool inside = false;
            for (const PixelBox& box : boxes)
                inside |= x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            if (!inside) {
                ASSERT_EQ(ColourAt(start, x, y), (Rgb{0, 0, 0})) << "(" << x << ", " << y << ")";
            }
        }
    }

    ExpectUpright(start, kLeftQuad, "left");
    ExpectUpright(start, kRightQuad, "right");
}

// The mipmapped variants are built from the same rows: upright too. (Modes
// 1 to 3 look alike on a quad this close.)
TEST_F(FirstFrame, EveryFilterShowsThePictureUpright)
{
    ASSERT_TRUE(StartScene(kPictureSide, kPictureSide, FourQuadrants)) << Diagnostics();
    for (int mode = 1; mode <= 3; ++mode) {
        Press(XK_1);
        Press(XK_2);
        ScreenGrab now;
        ASSERT_TRUE(WaitForKeysHandled(&now)) << "mode " << mode << Diagnostics();
        ExpectUpright(now, kLeftQuad, "left");
        ExpectUpright(now, kRightQuad, "right");
    }
}

}  // namespace
