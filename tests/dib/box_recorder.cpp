/*
 * Records each requested message box in a shared vector and answers 1 without showing anything.
 */
#include "tests/dib/box_recorder.h"

std::vector<Box> boxes;
HWND const focusWindow = reinterpret_cast<HWND>(0x2A);

HWND WINAPI GetFocus(void)
{
    return focusWindow;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    boxes.push_back(Box{owner, text, caption, type});
    return 1;
}
