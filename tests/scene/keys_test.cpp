#include "scene/scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Set by the scene's set-up in the program, which needs OpenGL; the tests
// set it themselves.
FilterMode highestFilterMode = 3;

namespace {

const ViewSettings startView = {0, 0, -5.0f, 0, 0};

// Taken before any test runs; ViewState is constant-initialised, so this
// copy sees the program's starting view.
const ViewSettings viewAtLaunch = ViewState;

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void ExpectView(const ViewSettings& expected, const char* what)
{
    EXPECT_EQ(ViewState.angleX, expected.angleX) << what;
    EXPECT_EQ(ViewState.angleY, expected.angleY) << what;
    EXPECT_EQ(Bits(ViewState.distance), Bits(expected.distance))
        << what << ": distance " << ViewState.distance << ", expected " << expected.distance;
    EXPECT_EQ(ViewState.leftMode, expected.leftMode) << what;
    EXPECT_EQ(ViewState.rightMode, expected.rightMode) << what;
}

class KeyHandler : public testing::Test {
protected:
    void SetUp() override
    {
        ViewState = startView;
        highestFilterMode = 3;
    }

    static void Press(WPARAM key, int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(AppKeyDown(key), 1) << "press " << i + 1 << " of key " << key;
    }
};

TEST(KeyHandlerStart, StartsFacingTheViewerAtDistanceFiveWithNearestOnBothSides)
{
    ViewSettings current = ViewState;
    ViewState = viewAtLaunch;
    ExpectView(startView, "start");
    ViewState = current;
}

struct KeyCase {
    WPARAM key;
    ViewSettings once;     // after one press from the start
    ViewSettings limited;  // after 200 presses from the start
};

const KeyCase keyCases[] = {
    {VK_LEFT, {0, -1, -5.0f, 0, 0}, {0, -74, -5.0f, 0, 0}}, {VK_UP, {-1, 0, -5.0f, 0, 0}, {-74, 0, -5.0f, 0, 0}},
    {VK_RIGHT, {0, 1, -5.0f, 0, 0}, {0, 74, -5.0f, 0, 0}},  {VK_DOWN, {1, 0, -5.0f, 0, 0}, {74, 0, -5.0f, 0, 0}},
    {'1', {0, 0, -5.0f, 1, 0}, {0, 0, -5.0f, 0, 0}},        {'2', {0, 0, -5.0f, 0, 1}, {0, 0, -5.0f, 0, 0}},
    {VK_ADD, {0, 0, -4.9f, 0, 0}, {0, 0, -2.5f, 0, 0}},     {VK_SUBTRACT, {0, 0, -5.1f, 0, 0}, {0, 0, -20.0f, 0, 0}},
};

// Every press of the eight keys is handled, also at a limit, where the value
// stays put (the window is repainted all the same).
TEST_F(KeyHandler, EachKeyStepsItsValueAndStopsAtItsLimit)
{
    for (const KeyCase& c : keyCases) {
        std::string what = "key " + std::to_string(c.key);
        ViewState = startView;
        Press(c.key, 1);
        ExpectView(c.once, (what + ", once").c_str());
        ViewState = startView;
        Press(c.key, 200);
        ExpectView(c.limited, (what + ", 200 times").c_str());
    }
}

TEST_F(KeyHandler, AnglesStopAtSeventyFourAndComeBackFromThere)
{
    Press(VK_RIGHT, 74);
    EXPECT_EQ(ViewState.angleY, 74);
    Press(VK_RIGHT, 26);
    EXPECT_EQ(ViewState.angleY, 74);
    Press(VK_LEFT, 1);
    EXPECT_EQ(ViewState.angleY, 73);

    Press(VK_UP, 100);
    Press(VK_DOWN, 1);
    EXPECT_EQ(ViewState.angleX, -73);
}

// Each step is rounded to single precision, so the values are those of a
// float walking in steps of 0.1, and only a value beyond the limit becomes
// the limit.
TEST_F(KeyHandler, DistanceStepsAreSinglePrecisionAndClampExactly)
{
    Press(VK_ADD, 25);
    EXPECT_EQ(Bits(ViewState.distance), Bits(-2.5000024f)) << ViewState.distance;
    Press(VK_ADD, 1);
    EXPECT_EQ(Bits(ViewState.distance), Bits(-2.5f)) << ViewState.distance;
    Press(VK_ADD, 5);
    EXPECT_EQ(Bits(ViewState.distance), Bits(-2.5f)) << ViewState.distance;

    ViewState = startView;
    Press(VK_SUBTRACT, 149);
    EXPECT_EQ(Bits(ViewState.distance), Bits(-19.900042f)) << ViewState.distance;
    Press(VK_SUBTRACT, 1);
    EXPECT_EQ(Bits(ViewState.distance), Bits(-20.0f)) << ViewState.distance;
    Press(VK_SUBTRACT, 5);
    EXPECT_EQ(Bits(ViewState.distance), Bits(-20.0f)) << ViewState.distance;
}

// Going back from a limit starts from the limit itself.
TEST_F(KeyHandler, DistanceLeavesALimitInWholeSteps)
{
    Press(VK_ADD, 30);
    Press(VK_SUBTRACT, 1);
    EXPECT_EQ(Bits(ViewState.distance), Bits(static_cast<float>(-2.5 - 0.1))) << ViewState.distance;
    Press(VK_SUBTRACT, 200);
    Press(VK_ADD, 1);
    EXPECT_EQ(Bits(ViewState.distance), Bits(static_cast<float>(-20.0 + 0.1))) << ViewState.distance;
}

struct ModeCase {
    FilterMode highest;
    FilterMode sequence[5];
};

TEST_F(KeyHandler, FilterModesCycleUpToTheHighestAndEachSideOnItsOwn)
{
    const ModeCase cases[] = {
        {3, {1, 2, 3, 0, 1}},
        {2, {1, 2, 0, 1, 2}},
    };
    for (const ModeCase& c : cases) {
        ViewState = startView;
        highestFilterMode = c.highest;
        for (int i = 0; i < 5; ++i) {
            Press('1', 1);
            EXPECT_EQ(ViewState.leftMode, c.sequence[i]) << "highest " << c.highest << ", press " << i + 1;
            EXPECT_EQ(ViewState.rightMode, 0);
        }
        for (int i = 0; i < 5; ++i) {
            Press('2', 1);
            EXPECT_EQ(ViewState.rightMode, c.sequence[i]) << "highest " << c.highest << ", press " << i + 1;
            EXPECT_EQ(ViewState.leftMode, c.sequence[4]);
        }
    }
}

bool IsViewKey(WPARAM key)
{
    for (const KeyCase& c : keyCases)
        if (c.key == key)
            return true;
    return false;
}

// Away from the start and from every limit, so that any change shows.
const ViewSettings someView = {-12, 30, -7.3f, 2, 1};

TEST_F(KeyHandler, EveryOtherCodeIsNotHandledAndChangesNothing)
{
    for (WPARAM key = 0; key < 256; ++key) {
        if (IsViewKey(key))
            continue;
        ViewState = someView;
        EXPECT_EQ(AppKeyDown(key), 0) << "key " << key;
        ExpectView(someView, ("key " + std::to_string(key)).c_str());
    }
}

// Only the whole code counts: no truncation to a byte turns a large code
// into an arrow or a digit.
TEST_F(KeyHandler, LargeCodesAreNotTruncated)
{
    const WPARAM codes[] = {0x100 + VK_LEFT, 0x100 + '1', 0x10000 + VK_ADD, 0xFFFFFF00u + VK_SUBTRACT,
                            static_cast<WPARAM>(-1)};
    for (WPARAM key : codes) {
        ViewState = someView;
        EXPECT_EQ(AppKeyDown(key), 0) << "key " << key;
        ExpectView(someView, ("key " + std::to_string(key)).c_str());
    }
}

}  // namespace
