// Without an X server, every call that needs one fails the Win32 way.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(NoDisplay, CallsThatNeedXFail)
{
    unsetenv("DISPLAY");
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 0);
    DEVMODEA mode = {};
    mode.dmSize = 148;
    mode.dmFields = DM_BITSPERPEL;
    mode.dmBitsPerPel = 32;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(wglDeleteContext(nullptr));
}

}  // namespace
