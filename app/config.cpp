// main.ini in the current directory: six integers of section "main".
#include "app/shell.h"

#include <cstring>

VideoSettings VideoConfig;

static const char iniName[] = "\\main.ini";

void ReadVideoConfig()
{
    char path[MAX_PATH] = "";
    DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    // A directory too long to take the file name leaves the path empty: no
    // file is read and every value is its default.
    if (length > 0 && length <= MAX_PATH - sizeof iniName)
        std::memcpy(path + length, iniName, sizeof iniName);
    else
        path[0] = '\0';
    LogPrint("...trying to use : %s\n", path);

    VideoConfig.width = static_cast<int>(GetPrivateProfileIntA("main", "width", 320, path));
    VideoConfig.height = static_cast<int>(GetPrivateProfileIntA("main", "height", 240, path));
    VideoConfig.depth = static_cast<int>(GetPrivateProfileIntA("main", "depth", 32, path));
    VideoConfig.zbuff = static_cast<int>(GetPrivateProfileIntA("main", "zbuff", 0, path));
    VideoConfig.stencil = static_cast<int>(GetPrivateProfileIntA("main", "stencil", 0, path));
    VideoConfig.fullscr = static_cast<int>(GetPrivateProfileIntA("main", "fullscr", 0, path));

    LogPrint("...required : %d*%d %d bpp zbuffer=%d stencil=%d ", VideoConfig.width, VideoConfig.height,
             VideoConfig.depth, VideoConfig.zbuff, VideoConfig.stencil);
    if (VideoConfig.fullscr)
        LogPrint("fullscreen\n");
    else
        LogPrint("windowed\n");
}
