// Display modes and the screen size on a private Xvfb, which offers one mode
// (1024x768) at depth 24.
#include "tests/gdi/xvfb_environment.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

namespace {

// The request as the program fills it: 148 bytes, the panning fields left out.
DEVMODEA Request(DWORD fields, int bits, int width, int height)
{
    DEVMODEA mode = {};
    // The size claimed here reaches past dmDisplayFrequency, which ends at byte 124, so a rate
    // that a test adds to the record afterwards still lies inside it.
    mode.dmSize = 148;
    mode.dmFields = fields;
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    return mode;
}

// Both size flags together; rows that test one side alone name DM_PELSWIDTH by itself.
const DWORD kSize = DM_PELSWIDTH | DM_PELSHEIGHT;

struct ModeRow {
    const char* what;
    // Says which of the values below count. Request copies all of them into the record regardless,
    // so a row can carry 800x600 unflagged and still expect success.
    DWORD fields;
    int bits, width, height;
    DWORD flags;
    LONG expected;
    // The sentinel is -1 because 0 is itself a rate under test; rows that leave the member out get
    // no frequency flag.
    int rate = -1;  // with DM_DISPLAYFREQUENCY when it is not -1
};

// No row moves the screen away from 1024x768, so the rows do not depend on their order.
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
    // A rate of 0 or 1 is the hardware's default; Xvfb's one mode has
    // neither for its own.
    {"the current size at rate 0, the default", DM_BITSPERPEL | kSize, 32, 1024, 768, CDS_FULLSCREEN,
     DISP_CHANGE_SUCCESSFUL, 0},
    {"the current size at rate 1, the default", DM_BITSPERPEL | kSize, 32, 1024, 768, CDS_FULLSCREEN,
     DISP_CHANGE_SUCCESSFUL, 1},
    {"the current size at 2 Hz", DM_BITSPERPEL | kSize, 32, 1024, 768, CDS_FULLSCREEN, DISP_CHANGE_BADMODE, 2},
};

TEST(ChangeDisplaySettingsA, AcceptsWhatXvfbCanShowAndNothingElse)
{
    for (const ModeRow& row : kRows) {
        SCOPED_TRACE(row.what);
        DEVMODEA mode = Request(row.fields, row.bits, row.width, row.height);
        // Rate 0 must pass this check, so that it is sent with its flag. With rate 2 the record
        // gains DM_DISPLAYFREQUENCY and the value 2, and a request that succeeds without a rate is
        // expected to give DISP_CHANGE_BADMODE.
        if (row.rate >= 0) {
            mode.dmFields |= DM_DISPLAYFREQUENCY;
            mode.dmDisplayFrequency = static_cast<DWORD>(row.rate);
        }
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, row.flags), row.expected);
        // Checked after accepted and refused requests alike: the one size that can be accepted is
        // the current one, so the metrics must never move.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    }
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL) << "nothing to restore";
}

// The record is read as far as its dmSize says: it must hold the display
// fields, up to dmDisplayFrequency (124 bytes), as the shortest record of
// Win32's does; the program's 148 bytes and the whole 156 do.
TEST(ChangeDisplaySettingsA, ARecordTooShortForTheDisplayFieldsIsRefused)
{
    // The sizes close in on the limit from both sides: 124 bytes just hold dmDisplayFrequency, 123
    // cut off its last byte.
    const struct {
        WORD size;
        LONG expected;
    } sizes[] = {{sizeof(DEVMODEA), DISP_CHANGE_SUCCESSFUL},
                 {148, DISP_CHANGE_SUCCESSFUL},
                 {offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD), DISP_CHANGE_SUCCESSFUL},
                 {offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD) - 1, DISP_CHANGE_BADMODE},
                 {100, DISP_CHANGE_BADMODE},
                 {0, DISP_CHANGE_BADMODE}};
    // Ties the computed sizes in the table to the number 124; if the structure's layout differed,
    // the test would stop here before trying any row.
    ASSERT_EQ(offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD), 124u);
    for (const auto& row : sizes) {
        SCOPED_TRACE(row.size);
        DEVMODEA mode = Request(DM_BITSPERPEL | kSize, 32, 1024, 768);
        // Only the claimed size varies. The memory behind it is always a whole DEVMODEA and the
        // request is for the current mode, so a refusal can come from dmSize alone.
        mode.dmSize = row.size;
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), row.expected);
    }
}

TEST(ChangeDisplaySettingsA, AnInjectedFaultFailsTheChangeButNotTheRestore)
{
    // The variable belongs to the whole test process, so it has to be removed at the end or later
    // tests would run with the fault. The checks between are EXPECT, not ASSERT, so that a failure
    // still reaches unsetenv.
    setenv("TEXFILTER_FAULT", "ChangeDisplaySettingsA", 1);
    DEVMODEA mode = Request(DM_BITSPERPEL | kSize, 32, 1024, 768);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    unsetenv("TEXFILTER_FAULT");
}

TEST(GetSystemMetrics, GivesTheScreenSizeAndZeroForOtherMetrics)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // An index other than the two screen sizes gives 0, and so does a negative one.
    EXPECT_EQ(GetSystemMetrics(2), 0);
    EXPECT_EQ(GetSystemMetrics(-1), 0);
}

}  // namespace
