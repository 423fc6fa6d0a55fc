// USER32's windows: window classes, creating, showing, focusing and
// destroying windows, and the default window procedure. One X window per
// HWND, the X window being the client area; the frame, if any, is the
// window manager's.
#include "platform/faults/faults.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/screen.h"
#include "platform/x11/wm_hints.h"
#include "platform/x11/x_windows.h"

#include <memory>

// X geometry is 16 bits wide: sizes up to 32767, positions signed.
static const long largestSize = 32767;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    if (FaultInjected("RegisterClassA"))
        return 0;
    // The first call that needs the window system: without an X server the
    // program cannot have windows at all.
    if (!X11Connection())
        return 0;
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || reinterpret_cast<uintptr_t>(wc->lpszClassName) <= 0xFFFF)
        return 0;
    return AddWindowClass(wc->lpszClassName, wc->lpfnWndProc);
}

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (!rect)
        return FALSE;
    X11Frame frame = X11FrameForStyle(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    if (FaultInjected("CreateWindowExA"))
        return nullptr;
    Display* display = X11Connection();
    const WindowClass* windowClass = FindWindowClass(className);
    if (!display || !windowClass)
        return nullptr;

    // The size asked for includes the frame that AdjustWindowRectEx added.
    X11Frame frame = X11FrameForStyle(style);
    long clientWidth = static_cast<long>(width) - frame.left - frame.right;
    long clientHeight = static_cast<long>(height) - frame.top - frame.bottom;
    if (clientWidth < 1 || clientWidth > largestSize || clientHeight < 1 || clientHeight > largestSize)
        return nullptr;
    // Win32's position is on the virtual screen, whose (0, 0) is the
    // primary monitor's top-left: a window centred from the screen's metrics
    // is centred on the primary, and a fullscreen one covers it. Both must
    // be positions X can hold.
    auto inRange = [](int position) { return position >= -largestSize && position <= largestSize; };
    if (!inRange(x) || !inRange(y))
        return nullptr;
    X11RootFromVirtual(&x, &y);
    if (!inRange(x) || !inRange(y))
        return nullptr;

    auto window = std::make_unique<HWND__>();
    window->proc = windowClass->proc;
    // WS_VISIBLE says whether the window is shown: ShowWindow sets it.
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    window->clientWidth = static_cast<int>(clientWidth);
    window->clientHeight = static_cast<int>(clientHeight);

    X11BeginTrap();
    XSetWindowAttributes attributes = {};
    // No background: the window is drawn by OpenGL, and the server must not
    // clear it to a colour between frames.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = x11WindowEvents;
    Window xid = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(clientWidth),
                               static_cast<unsigned>(clientHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    X11SetWindowManagerProperties(display, xid, windowName, windowClass->name.c_str(), x, y, window->clientWidth,
                                  window->clientHeight, window->style, exStyle);
    if (X11EndTrap()) {
        X11BeginTrap();
        XDestroyWindow(display, xid);
        X11EndTrapUnchecked();
        return nullptr;
    }
    X11NoteOwnWindow(xid);
    window->backend = X11NewWindowBackend(xid, x, y);

    HWND created = AddWindow(std::move(window));
    X11PrepareKeyboard(display);
    if (created->proc(created, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(created);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(created, SW_SHOW);
    return created;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    HWND live = LiveWindow(window);
    if (!live || live->destroying)
        return FALSE;
    X11EndWindow(live, true);
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LPARAM altHeld = 1 << 29;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & altHeld))
            SendToWindow(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_PAINT: {
        // An unhandled paint still validates, or it would come back forever.
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        return 0;
    }
    }
    return 0;
}

BOOL WINAPI ShowWindow(HWND window, int command)
{
    HWND live = LiveWindow(window);
    Display* display = X11Connection();
    if (!live || !display)
        return FALSE;
    BOOL wasVisible = (live->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        live->style &= ~static_cast<DWORD>(WS_VISIBLE);
        X11BeginTrap();
        if (live->mapped)
            XWithdrawWindow(display, live->backend->xid, X11ScreenNumber());
        X11EndTrapUnchecked();
        XFlush(display);
        live->mapped = false;
        live->needsPaint = false;
    } else {
        live->style |= WS_VISIBLE;
        if (!live->mapped)
            X11MapWindow(display, live);
    }
    return wasVisible;
}

BOOL WINAPI SetForegroundWindow(HWND window)
{
    HWND live = LiveWindow(window);
    Display* display = X11Connection();
    if (!live || !display || !live->mapped)
        return FALSE;
    X11AskToActivate(display, live->backend->xid);
    X11BeginTrap();
    XRaiseWindow(display, live->backend->xid);
    X11EndTrapUnchecked();
    return X11FocusWindow(display, live);
}

HWND WINAPI GetFocus(void)
{
    Display* display = X11Connection();
    if (!display)
        return nullptr;
    Window focus = None;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    return X11FindWindow(focus);
}

namespace {

// The system's stock icons and cursors: handles that name them, since the
// X side draws neither (the window manager shows its own).
struct StockResource {
    WORD id;
};
const StockResource stockIcons[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32517}, {32518}};
const StockResource stockCursors[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32640}, {32641}, {32642},
                                      {32643}, {32644}, {32645}, {32646}, {32648}, {32649}, {32650}, {32651}};

template <size_t count>
const StockResource* FindStock(const StockResource (&table)[count], HINSTANCE instance, LPCSTR name)
{
    // The program ships no resources of its own.
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance || id > 0xFFFF)
        return nullptr;
    for (const StockResource& resource : table) {
        if (resource.id == id)
            return &resource;
    }
    return nullptr;
}

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return reinterpret_cast<HICON>(const_cast<StockResource*>(FindStock(stockIcons, instance, name)));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return reinterpret_cast<HCURSOR>(const_cast<StockResource*>(FindStock(stockCursors, instance, name)));
}
