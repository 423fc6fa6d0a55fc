// Keys 1 and 2 on other keyboard layouts: the server's layout is switched as
// a user would switch it, and the physical keys of the number row are
// pressed, whatever the layout types on them (& and é on French, + and ě on
// Czech).
#include "tests/e2e_scene/scene_view.h"

namespace {

struct Layout {
    const char* name;
    bool whileRunning;  // switched after the program started
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name << (layout.whileRunning ? " while running" : "");
}

class LayoutTest : public SceneTest, public testing::WithParamInterface<Layout> {
protected:
    // Presses the key of this XKB name, Shift held when asked.
    void PressNamed(const char* key, int times, bool shift = false)
    {
        FocusWindow(display, window);
        ASSERT_TRUE(!shift || SendFakeKey(display, XK_Shift_L, true));
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(SendFakeKeyNamed(display, key, true)) << key;
            ASSERT_TRUE(SendFakeKeyNamed(display, key, false)) << key;
        }
        ASSERT_TRUE(!shift || SendFakeKey(display, XK_Shift_L, false));
    }

    void SwitchLayoutIf(bool now) { ASSERT_TRUE(!now || SetKeyboardLayout(display, GetParam().name)); }
};

// One press of each key changes its own side; three more (Shift held, or
// with Caps Lock on, which change nothing) come back round to nearest.
TEST_P(LayoutTest, NumberRowKeysOneAndTwoStepTheFilters)
{
    SwitchLayoutIf(!GetParam().whileRunning);
    ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE) && WaitForMainWindow()) << Diagnostics();
    SwitchLayoutIf(GetParam().whileRunning);

    ScreenGrab leftStepped;
    PressNamed("AE01", 1);
    ASSERT_TRUE(WaitForChange(start, &leftStepped)) << "key 1 did nothing" << Diagnostics();
    PressNamed("AE01", 3, true);
    ASSERT_TRUE(WaitForImage(start)) << "Shift changed key 1" << Diagnostics();

    ScreenGrab rightStepped;
    ASSERT_TRUE(SetCapsLock(display, true));
    PressNamed("AE02", 1);
    ASSERT_TRUE(WaitForChange(start, &rightStepped)) << "key 2 did nothing" << Diagnostics();
    EXPECT_FALSE(rightStepped == leftStepped) << "key 2 stepped the left side";
    PressNamed("AE02", 3);
    EXPECT_TRUE(WaitForImage(start)) << "Caps Lock changed key 2" << Diagnostics();
    ASSERT_TRUE(SetCapsLock(display, false));
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest,
                         testing::Values(Layout{"fr", false}, Layout{"be", false}, Layout{"cz", false},
                                         Layout{"de", false}, Layout{"fr", true}),
                         [](const testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name) + (info.param.whileRunning ? "WhileRunning" : "");
                         });

}  // namespace
