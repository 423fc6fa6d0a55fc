// Display modes and the screen size on a private Xvfb, which offers one mode
// (1024x768) at depth 24.
#include "tests/gdi/xvfb_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The request as the program fills it: 148 bytes, the panning fields left out.
DEVMODEA Request(DWORD fields, int bits, int width, int height)
{
    DEVMODEA mode = {};
    mode.dmSize = 148;
    // Only marks which values count; the sizes and depth below are written regardless, so a row
    // can carry values it does not flag.
    mode.dmFields = fields;
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    return mode;
}

const DWORD kSize = DM_PELSWIDTH | DM_PELSHEIGHT;

// One request and the result it must give. The numbers reach the record even when fields leaves
// them out, as in the row that expects success for an unflagged 800x600.
struct ModeRow {
    const char* what;
    DWORD fields;
    int bits, width, height;
    DWORD flags;
    LONG expected;
};

// On this depth-24 screen both 24 and 32 bits are expected to pass, while 16, 8 and 0 are refused.
const ModeRow kRows[] = {
    {"the current size", DM_BITSPERPEL | kSize, 32, 1024, 768, CDS_FULLSCREEN, DISP_CHANGE_SUCCESSFUL},
    {"the current size at the screen's depth", DM_BITSPERPEL | kSize, 24, 1024, 768, CDS_FULLSCREEN,
     DISP_CHANGE_SUCCESSFUL},
    {"the desktop resolution, 32 bits", DM_BITSPERPEL, 32, 0, 0, CDS_FULLSCREEN, DISP_CHANGE_SUCCESSFUL},
    {"the desktop resolution, 24 bits", DM_BITSPERPEL, 24, 0, 0, CDS_FULLSCREEN, DISP_CHANGE_SUCCESSFUL},
    {"16 bits: no such visual", DM_BITSPERPEL, 16, 0, 0, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"16 bits at the current size", DM_BITSPERPEL | kSize, 16, 1024, 768, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"8 bits", DM_BITSPERPEL, 8, 0, 0, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"0 bits", DM_BITSPERPEL, 0, 0, 0, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"a size the screen does not have", DM_BITSPERPEL | kSize, 32, 800, 600, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"a larger size", DM_BITSPERPEL | kSize, 32, 1280, 1024, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"width only, the height kept", DM_PELSWIDTH, 0, 1024, 0, CDS_FULLSCREEN, DISP_CHANGE_SUCCESSFUL},
    {"another width only", DM_PELSWIDTH, 0, 800, 0, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
    {"no size flagged: the fields are not read", DM_BITSPERPEL, 32, 800, 600, CDS_FULLSCREEN, DISP_CHANGE_SUCCESSFUL},
    {"a dynamic change", DM_BITSPERPEL | kSize, 32, 1024, 768, 0, DISP_CHANGE_SUCCESSFUL},
    {"unknown flags", DM_BITSPERPEL, 32, 0, 0, CDS_FULLSCREEN | 0x1000, DISP_CHANGE_BADFLAGS},
};

TEST(ChangeDisplaySettingsA, AcceptsWhatXvfbCanShowAndNothingElse)
{
    for (const ModeRow& row : kRows) {
        SCOPED_TRACE(row.what);
        DEVMODEA mode = Request(row.fields, row.bits, row.width, row.height);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, row.flags), row.expected);
        // Checked after every row, so neither an accepted nor a refused request may alter the
        // reported size.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    }
    // A null record asks for a restore, which must succeed even though no row changed the mode.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL) << "nothing to restore";
}

TEST(ChangeDisplaySettingsA, ARecordTooShortForTheDisplayFieldsIsRefused)
{
    DEVMODEA mode = Request(DM_BITSPERPEL, 32, 0, 0);
    // In the Win32 layout dmBitsPerPel starts at byte 104, so a record of 100 bytes ends before
    // it.
    mode.dmSize = 100;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    // The same request at full size passes, which shows that the size alone caused the refusal.
    mode.dmSize = sizeof mode;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
}

TEST(ChangeDisplaySettingsA, AnInjectedFaultFailsTheChangeButNotTheRestore)
{
    // This request would succeed without the fault, as the table's first row shows. The variable
    // stays set during the restore too, to prove that the restore ignores it.
    setenv("TEXFILTER_FAULT", "ChangeDisplaySettingsA", 1);
    DEVMODEA mode = Request(DM_BITSPERPEL | kSize, 32, 1024, 768);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    // The environment belongs to the whole test process, so a fault left set would reach later
    // tests. The EXPECT checks above do not return early, so this line is reached even when they
    // fail.
    unsetenv("TEXFILTER_FAULT");
}

TEST(GetSystemMetrics, GivesTheScreenSizeAndZeroForOtherMetrics)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // An index other than the two screen sizes gives 0, a negative one included.
    EXPECT_EQ(GetSystemMetrics(2), 0);
    EXPECT_EQ(GetSystemMetrics(-1), 0);
}

}  // namespace
