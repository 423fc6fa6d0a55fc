// The entry point with the start-up order, the message loop, the window
// procedure and the one shutdown path.
#include "app/shell.h"
#include "scene/scene.h"
#include "video/video.h"

HINSTANCE appInstance;
HWND mainWindow;
HDC windowDC;
HGLRC renderContext;

static int RunMessageLoop()
{
    MSG msg;
    for (;;) {
        // Poll rather than wait, so the idle hook runs whenever the queue
        // is empty.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0))
                return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            AppIdle();
        }
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    appInstance = instance;
    LogOpen("system.log");
    LogPrint("===System initialization started\n");

    LogPrint("Reading config values\n");
    ReadVideoConfig();

    LogPrint("System Init:\n");
    if (!CreateMainWindow(VideoConfig.width, VideoConfig.height, VideoConfig.fullscr)) {
        LogPrint("===FAILED\n");
        Shutdown();
        return 0;
    }

    LogPrint("Application defined pre-initialization\n");
    AppPreInit();

    // UpdateWindow paints the first frame before it returns.
    ShowWindow(mainWindow, SW_SHOW);
    UpdateWindow(mainWindow);
    SetForegroundWindow(mainWindow);
    LogPrint("===System initialization finished\n");

    return RunMessageLoop();
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_PAINT: {
        // The pair only validates the update region; the frame is drawn
        // afterwards, straight to the window's own device context.
        PAINTSTRUCT paint;
        if (BeginPaint(mainWindow, &paint))
            EndPaint(mainWindow, &paint);
        DrawFrame();
        return 0;
    }
    case WM_DESTROY:
        Shutdown();
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        return 0;
    case WM_KEYDOWN:
        if (AppKeyDown(wParam)) {
            InvalidateRect(mainWindow, nullptr, FALSE);
            return 0;
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Shutdown()
{
    LogPrint("Cleaning up & exit\n");
    ReleaseRenderingContext();
    // Harmless when the mode was never changed.
    ChangeDisplaySettingsA(nullptr, 0);
    LogClose();
}

void AppIdle()
{
}
