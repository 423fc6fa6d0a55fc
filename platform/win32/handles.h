// The records behind the handles the layer gives out, HWND, HDC and HGLRC,
// the window classes, and the one lookup from a handle to its record: what
// the window, message, painting, WGL and message-box code share. The window
// system's own part of a window and of a rendering context belongs to its
// backend, which defines it, makes it and gives the function that frees it
// (x11/x_windows.h, x11/wgl.cpp); here it is opaque.
//
// The records live in process-wide tables, owned here and used from the one
// thread only. HWND records are kept for the process, destroyed ones among
// them, so that a stale window handle never dangles. HDC and HGLRC records
// go when they are released or deleted, but their handles are numbers that
// are never given out again, not the records' addresses: every paint makes
// and releases a DC, and a released handle must not come back to life as
// the next one.
#ifndef TEXFILTER_PLATFORM_WIN32_HANDLES_H
#define TEXFILTER_PLATFORM_WIN32_HANDLES_H

#include "platform/win32.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A backend's part of a record, freed by the function it came with.
template <typename Part>
using BackendPart = std::unique_ptr<Part, void (*)(Part*)>;

struct WindowBackend;
struct ContextBackend;

struct HWND__ {
    WNDPROC proc;
    DWORD style;
    DWORD exStyle;
    int clientWidth;
    int clientHeight;
    bool mapped;      // on the screen
    bool needsPaint;  // the update region is not empty
    bool destroying;  // inside DestroyWindow, while WM_DESTROY is sent
    bool destroyed;
    int pixelFormat;  // 0 until SetPixelFormat; Win32 keeps it with the window
    BackendPart<WindowBackend> backend{nullptr, nullptr};
};

// A window's device context (null: the whole screen's) and the pixel format
// set on the window.
struct DeviceContext {
    HWND window;
    int pixelFormat;  // 0 until SetPixelFormat
};

struct RenderingContext {
    BackendPart<ContextBackend> backend;
    int format;
};

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC proc;
};
// A new class; 0 when one of that name (compared without case) exists.
ATOM AddWindowClass(const char* name, WNDPROC proc);
// By name, or by the atom a MAKEINTATOM name holds; null when unknown.
const WindowClass* FindWindowClass(LPCSTR name);

// Takes in a window whose backend part is made.
HWND AddWindow(std::unique_ptr<HWND__> window);
// The window if it is ours and not destroyed, else null.
HWND LiveWindow(HWND window);
// Every window made, destroyed ones included.
const std::vector<std::unique_ptr<HWND__>>& EveryWindow();
// Calls the window procedure of a live window; 0 for any other.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends a live window, as DestroyWindow does: it hears WM_DESTROY while it is
// still whole, then `release` frees what the window system has of it, and
// the window is destroyed for good. Messages still queued for it are
// dropped by the queue as it comes to them.
void EndWindow(HWND live, const std::function<void(HWND)>& release);

// A new handle for the record. A handle's record, null for one never given
// out or released, is valid until the handle is released.
HDC AddDc(HWND window, int pixelFormat);
DeviceContext* FindDc(HDC dc);
bool IsLiveDc(HDC dc);
void RemoveDc(HDC dc);
// Every DC of the window takes its pixel format as it is now.
void RefreshWindowDcs(HWND window);

HGLRC AddContext(BackendPart<ContextBackend> backend, int format);
RenderingContext* FindContext(HGLRC context);
void RemoveContext(HGLRC context);

#endif
