// box_texts CAPTION: prints the texts of the message box with this caption
// as any Win32 program can read them, the box's own window text and then
// that of each child control (the message and the buttons), for the Wine
// tests to hold against the same box of the Linux build. Run in the prefix
// of the program that shows the box. Exit code 1 when there is no such box.
//
//   caption Error
//   text Failed to open DIB file texture.bmp.\n
//   text OK
//
// Line feeds, carriage returns and backslashes are written as \n, \r, \\.
#include <windows.h>

#include <cstdio>

static void PrintText(const char* kind, const char* text)
{
    std::printf("%s ", kind);
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            std::fputs("\\n", stdout);
        else if (*c == '\r')
            std::fputs("\\r", stdout);
        else if (*c == '\\')
            std::fputs("\\\\", stdout);
        else
            std::putchar(*c);
    }
    std::putchar('\n');
}

// Controls without a text, such as the icon, are left out.
static BOOL CALLBACK PrintChild(HWND child, LPARAM)
{
    char text[4096] = {};
    if (GetWindowTextA(child, text, sizeof text) > 0)
        PrintText("text", text);
    return TRUE;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // "#32770" is the class of every dialog, message boxes included.
    HWND box = FindWindowA("#32770", argv[1]);
    if (!box)
        return 1;
    char caption[1024] = {};
    GetWindowTextA(box, caption, sizeof caption);
    PrintText("caption", caption);
    EnumChildWindows(box, PrintChild, 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
