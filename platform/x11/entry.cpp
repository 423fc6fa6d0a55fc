// The process entry on Linux: what the Windows start-up code does before it
// calls the program's WinMain.
#include "platform/win32/close_signals.h"

#include "platform/win32.h"

int main()
{
    // Win32 has no signals: a logout or `kill` is a request to close.
    CatchCloseSignals();
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
