// The display mode for the run: a temporary change that the system undoes
// at exit, and that Shutdown undoes explicitly.
#include "app/shell.h"
#include "video/video.h"

#include <cstring>

// The record without its two panning fields at the end.
static const WORD modeRequestSize = 148;

int SetVideoMode(int width, int height, int depth, int fullscr)
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = modeRequestSize;
    mode.dmFields = DM_BITSPERPEL;
    mode.dmBitsPerPel = static_cast<DWORD>(depth);

    if (fullscr) {
        LogPrint("...trying fullscreen\n");
        mode.dmFields |= DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
    } else {
        LogPrint("...using current desktop resolution\n");
    }

    LogPrint("...calling CDS\n");
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}
