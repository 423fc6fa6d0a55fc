// A real resolution change under both builds, on a private Xorg with the
// dummy driver that starts at 1024x768: a fullscreen start at 800x600
// switches the screen for the run, and the close puts the first mode back.
// Both are closed: Wine, unlike Windows, leaves a killed process's
// CDS_FULLSCREEN mode in place.
#include "tests/wine/side_by_side.h"

#include "tests/e2e/xorg_program_test.h"

namespace {

class ModeChangeTest : public SideBySideTest<XorgProgramTest> {};

TEST_F(ModeChangeTest, BothSwitchAndRestoreTheFirstMode)
{
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    auto session = [&] {
        ASSERT_TRUE(StartBuild());
        ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        EXPECT_EQ(WaitForScreenSize("800x600"), "800x600");
        ASSERT_NO_FATAL_FAILURE(ExpectScreen("the first frame at 800x600"));
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_EQ(WaitForScreenSize("1024x768"), "1024x768");
    };
    ASSERT_NO_FATAL_FAILURE(ForBothBuilds(session));
    ExpectLogsAgree();
}

}  // namespace
