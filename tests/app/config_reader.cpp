// ReadVideoConfig in a process of its own, logging to system.log in the
// current directory as the program does, and printing the six values read.
// The configuration test runs a copy of it from a folder that holds a
// main.ini of its own.
#include "app/shell.h"

#include <cstdio>

int main()
{
    LogOpen("system.log");
    ReadVideoConfig();
    LogClose();
    std::printf("%d %d %d %d %d %d\n", VideoConfig.width, VideoConfig.height, VideoConfig.depth, VideoConfig.zbuff,
                VideoConfig.stencil, VideoConfig.fullscr);
    return 0;
}
