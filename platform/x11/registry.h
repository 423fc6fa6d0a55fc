// The records behind the handles the layer gives out, HWND, HDC and HGLRC,
// the window classes, and the one lookup from a handle or an X window id to
// its record. Below every file of Win32 calls and above the connection:
// what the window, message, painting, WGL and message-box code share.
//
// The records live in process-wide tables, owned here and used from the one
// thread only. HWND records are kept for the process, destroyed ones among
// them, so that a stale window handle never dangles. HDC and HGLRC records
// go when they are released or deleted, but their handles are numbers that
// are never given out again, not the records' addresses: every paint makes
// and releases a DC, and a released handle must not come back to life as
// the next one.
#ifndef TEXFILTER_PLATFORM_X11_REGISTRY_H
#define TEXFILTER_PLATFORM_X11_REGISTRY_H

#include "platform/x11/connection.h"

#include <GL/glx.h>

#include <memory>
#include <string>
#include <vector>

struct HWND__ {
    Window xid;
    WNDPROC proc;
    DWORD style;
    DWORD exStyle;
    int clientWidth;
    int clientHeight;
    bool mapped;
    bool needsPaint;  // the update region is not empty
    bool destroying;  // inside DestroyWindow, while WM_DESTROY is sent
    bool destroyed;
    int x;  // the outer top-left asked for, kept to recreate the X window
    int y;
    Colormap colormap;  // ours to free, for a visual other than the default
    int pixelFormat;    // 0 until SetPixelFormat; Win32 keeps it with the window
};

// A window's drawable (the root's for the screen) and the pixel format set
// on it.
struct X11DeviceContext {
    HWND window;
    Window drawable;
    int pixelFormat;  // 0 until SetPixelFormat
};

struct X11RenderingContext {
    GLXContext context;
    int format;
};

// The events every window listens to; the message code turns them into
// messages and paint requests.
const long x11WindowEvents = ExposureMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;

struct X11WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC proc;
};
// A new class; 0 when one of that name (compared without case) exists.
ATOM X11AddClass(const char* name, WNDPROC proc);
// By name, or by the atom a MAKEINTATOM name holds; null when unknown.
const X11WindowClass* X11FindClass(LPCSTR name);

// Takes in a window whose X window is made.
HWND X11AddWindow(std::unique_ptr<HWND__> window);
// Live windows, by X window (null for one that is not ours) and by handle
// (null unless it is ours and not destroyed).
HWND X11FindWindow(Window xid);
HWND X11LiveWindow(HWND window);
// Every window made, destroyed ones included.
const std::vector<std::unique_ptr<HWND__>>& X11AllWindows();
// Calls the window procedure of a live window; 0 for any other.
LRESULT X11SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_DESTROY and forgets the window; its X window is destroyed too
// unless it is gone already (another client destroyed it).
void X11EndWindow(HWND live, bool destroyX);

// Maps the window's X window and returns once it is on the screen, so that
// the first frame drawn afterwards reaches it.
void X11MapWindow(Display* display, HWND window);
// Gives the window the keyboard; 1 on success.
int X11FocusWindow(Display* display, HWND window);
// Gives a window a new X window of this visual and depth, with the same
// geometry, properties, event selection and map state, keeping the HWND.
// SetPixelFormat needs it because X fixes a window's visual at creation,
// while Win32 sets the pixel format afterwards. 1 on success.
int X11ReplaceWindowVisual(HWND window, Visual* visual, int depth);

// While a message box is up, events for X windows that are not ours (the
// box and its button) go to its handler. A null handler ends that.
typedef void (*X11EventHandler)(const XEvent* event, void* context);
void X11SetModalHandler(X11EventHandler handler, void* context);
// Hands an event for an X window that is not ours to that handler, if any.
void X11ForeignEvent(const XEvent* event);

// A new handle for the record. A handle's record, null for one never given
// out or released, is valid until the handle is released.
HDC X11AddDc(HWND window, Window drawable, int pixelFormat);
X11DeviceContext* X11FindDc(HDC dc);
bool X11IsLiveDc(HDC dc);
void X11RemoveDc(HDC dc);
// Every DC of the window takes its X window and pixel format as they are now.
void X11RefreshWindowDcs(HWND window);

HGLRC X11AddContext(GLXContext context, int format);
X11RenderingContext* X11FindContext(HGLRC context);
void X11RemoveContext(HGLRC context);

#endif
