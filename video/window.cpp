// The window class and the program's one window, created hidden.
#include "app/shell.h"
#include "video/video.h"

static const char windowClassName[] = "OpenGL Test";
static const char windowCaption[] = "OpenGL Test";

static const DWORD fullscreenStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
static const DWORD fullscreenExStyle = WS_EX_TOPMOST;
// A caption and a system menu, but no sizing border and no minimise or
// maximise box: the view's projection is fixed to the configured size.
static const DWORD windowedStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
static const DWORD windowedExStyle = WS_EX_APPWINDOW;

static int RegisterWindowClass()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = appInstance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOWFRAME + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    return RegisterClassA(&windowClass) != 0;
}

int CreateMainWindow(int width, int height, int fullscr)
{
    LogPrint("...registering window class\n");
    if (!RegisterWindowClass())
        return 0;

    LogPrint("...setting desired video mode\n");
    if (!SetVideoMode(width, height, VideoConfig.depth, fullscr))
        return 0;

    DWORD style;
    DWORD exStyle;
    int x;
    int y;
    int outerWidth;
    int outerHeight;
    if (fullscr) {
        style = fullscreenStyle;
        exStyle = fullscreenExStyle;
        x = 0;
        y = 0;
        // Read after the mode change, so this is the new resolution.
        outerWidth = GetSystemMetrics(SM_CXSCREEN);
        outerHeight = GetSystemMetrics(SM_CYSCREEN);
    } else {
        style = windowedStyle;
        exStyle = windowedExStyle;
        // Centred by the client size; the frame then extends right and down.
        x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
        y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
        RECT outer = {0, 0, width, height};
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
        outerWidth = outer.right - outer.left;
        outerHeight = outer.bottom - outer.top;
    }

    LogPrint("...creating window\n");
    mainWindow = CreateWindowExA(exStyle, windowClassName, windowCaption, style, x, y, outerWidth, outerHeight, nullptr,
                                 nullptr, appInstance, nullptr);
    if (!mainWindow)
        return 0;

    LogPrint("Initializing OpenGL subsystem\n");
    return InitRenderingContext(&VideoConfig.depth, &VideoConfig.zbuff, &VideoConfig.stencil);
}
