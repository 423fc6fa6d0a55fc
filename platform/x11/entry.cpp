// The process entry on Linux: what the Windows start-up code does before it
// calls the program's WinMain.
#include "../win32.h"

int main()
{
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
