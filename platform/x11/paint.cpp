// USER32's painting: the update region, WM_PAINT sent at once by
// UpdateWindow, BeginPaint and EndPaint, and the device contexts of windows
// and of the screen. The update region is kept as "not empty" per window,
// since the program always repaints its whole client area.
#include "platform/faults/faults.h"
#include "platform/x11/x_windows.h"

BOOL WINAPI UpdateWindow(HWND window)
{
    HWND live = LiveWindow(window);
    if (!live)
        return FALSE;
    // Looking for a paint takes in what the server has sent, such as an
    // Expose that makes the region not empty.
    MSG paint;
    if (PeekMessageA(&paint, live, WM_PAINT, WM_PAINT, PM_NOREMOVE))
        SendToWindow(live, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL)
{
    if (rect && (rect->left >= rect->right || rect->top >= rect->bottom))
        return TRUE;
    if (!window) {
        // No window: all of them, as Win32 redraws the whole desktop.
        for (const auto& each : EveryWindow())
            each->needsPaint = each->needsPaint || (!each->destroyed && each->mapped);
        return TRUE;
    }
    HWND live = LiveWindow(window);
    if (!live)
        return FALSE;
    // A hidden window has nothing on the screen to invalidate.
    if (live->mapped)
        live->needsPaint = true;
    return TRUE;
}

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    HWND live = LiveWindow(window);
    if (!live || !paint)
        return nullptr;
    // The window's own device context, given back by EndPaint, so a paint
    // can draw and swap like any other holder of the window's DC.
    HDC dc = GetDC(live);
    if (!dc)
        return nullptr;
    *paint = {};
    paint->hdc = dc;
    paint->fErase = FALSE;
    paint->rcPaint = {0, 0, live->clientWidth, live->clientHeight};
    live->needsPaint = false;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    ReleaseDC(window, paint->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND window)
{
    Display* display = X11Connection();
    if (!display || FaultInjected("GetDC") || (window && !LiveWindow(window)))
        return nullptr;
    if (!window)
        return AddDc(nullptr, 0);  // the whole screen
    return AddDc(window, window->pixelFormat);
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    DeviceContext* record = FindDc(dc);
    if (!record || record->window != window)
        return 0;
    RemoveDc(dc);
    return 1;
}
