// Window classes and windows: one X window per HWND, the X window being the
// client area; the frame, if any, is the window manager's.
#include "faults.h"
#include "user_internal.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <unistd.h>

namespace {

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC proc;
};

struct Frame {
    long left;
    long right;
    long top;
    long bottom;
};

// The extents the window manager puts around a decorated window, asked once.
struct FrameCache {
    bool known;
    Frame frame;
};

// The events every window listens to; the message code turns them into
// messages and paint requests.
const long windowEvents = ExposureMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;

// X geometry is 16 bits wide: sizes up to 32767, positions signed.
const long largestSize = 32767;

// Integer class names are atoms in this range, as Win32 gives them.
const ATOM firstClassAtom = 0xC000;

// Properties we set on a window, copied when its X window is recreated.
const char* const ownProperties[] = {
    "WM_NAME",         "_NET_WM_NAME",        "WM_CLASS",       "WM_NORMAL_HINTS", "WM_HINTS",
    "WM_PROTOCOLS",    "_NET_WM_PID",         "_NET_WM_STATE",  "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE",
};

}  // namespace

static struct {
    std::map<std::string, Atom> atoms;
    std::vector<WindowClass> classes;
    std::vector<std::unique_ptr<HWND__>> windows;  // kept for the process, so a stale handle never dangles
    FrameCache frames[2];  // fixed-size and resizable windows
} windowing;

Atom X11Atom(const char* name)
{
    auto found = windowing.atoms.find(name);
    if (found != windowing.atoms.end())
        return found->second;
    Atom atom = XInternAtom(X11Connection(), name, False);
    windowing.atoms[name] = atom;
    return atom;
}

HWND X11LiveWindow(HWND window)
{
    if (!window)
        return nullptr;
    for (const auto& known : windowing.windows) {
        if (known.get() == window)
            return known->destroyed ? nullptr : known.get();
    }
    return nullptr;
}

HWND X11FindWindow(Window xid)
{
    for (const auto& window : windowing.windows) {
        if (!window->destroyed && window->xid == xid)
            return window.get();
    }
    return nullptr;
}

const std::vector<std::unique_ptr<HWND__>>& X11AllWindows()
{
    return windowing.windows;
}

LRESULT X11SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND live = X11LiveWindow(window);
    if (!live || !live->proc)
        return 0;
    return live->proc(live, message, wParam, lParam);
}

static const WindowClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    for (const WindowClass& windowClass : windowing.classes) {
        if (value <= 0xFFFF ? windowClass.atom == value : strcasecmp(windowClass.name.c_str(), name) == 0)
            return &windowClass;
    }
    return nullptr;
}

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
    if (FindClass(wc->lpszClassName))
        return 0;
    ATOM atom = static_cast<ATOM>(firstClassAtom + windowing.classes.size());
    windowing.classes.push_back({wc->lpszClassName, atom, wc->lpfnWndProc});
    return atom;
}

// A property of 32-bit items, at most count of them; empty when it is
// missing or of another type.
static std::vector<long> ReadLongs(Display* display, Window xid, const char* property, Atom type, long count)
{
    Atom actualType;
    int format;
    unsigned long items;
    unsigned long remaining;
    unsigned char* data = nullptr;
    X11BeginTrap();
    int status = XGetWindowProperty(display, xid, X11Atom(property), 0, count, False, type, &actualType, &format,
                                    &items, &remaining, &data);
    int failed = X11EndTrap();
    std::vector<long> values;
    if (!failed && status == Success && data && actualType == type && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data)
        XFree(data);
    return values;
}

// A window manager that follows the desktop conventions names a window of
// its own on the root, which names itself too, and lists what it supports.
static bool WindowManagerSupports(Display* display, const char* feature)
{
    Window root = DefaultRootWindow(display);
    const char* check = "_NET_SUPPORTING_WM_CHECK";
    std::vector<long> manager = ReadLongs(display, root, check, XA_WINDOW, 1);
    if (manager.empty() || ReadLongs(display, static_cast<Window>(manager[0]), check, XA_WINDOW, 1) != manager)
        return false;
    Atom wanted = X11Atom(feature);
    for (long supported : ReadLongs(display, root, "_NET_SUPPORTED", XA_ATOM, 4096)) {
        if (static_cast<Atom>(supported) == wanted)
            return true;
    }
    return false;
}

static void SetSizeHints(Display* display, Window xid, int x, int y, int width, int height, bool fixed)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    // The position is the outer top-left, as in Win32.
    hints->flags = USPosition | PPosition | PSize | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->width = width;
    hints->height = height;
    hints->win_gravity = NorthWestGravity;
    if (fixed) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
    }
    XSetWMNormalHints(display, xid, hints);
    XFree(hints);
}

// The window manager tells a window's frame before the window is mapped
// when asked with _NET_REQUEST_FRAME_EXTENTS. The frame may differ for a
// window the user can resize (a sizing handle), so the probe says which.
static Frame AskFrameExtents(Display* display, bool resizable)
{
    Frame frame = {};
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes = {};
    attributes.event_mask = PropertyChangeMask;
    Window probe = XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWEventMask, &attributes);
    SetSizeHints(display, probe, 0, 0, 1, 1, !resizable);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = X11Atom("_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);

    Atom extents = X11Atom("_NET_FRAME_EXTENTS");
    XEvent event;
    while (X11WaitForWindowEvent(display, probe, PropertyNotify, 500, &event)) {
        if (event.xproperty.atom != extents)
            continue;
        std::vector<long> values = ReadLongs(display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
        if (values.size() == 4)
            frame = {values[0], values[1], values[2], values[3]};
        break;
    }
    XDestroyWindow(display, probe);
    return frame;
}

static Frame FrameForStyle(DWORD style)
{
    Frame none = {};
    if (!(style & (WS_CAPTION | WS_THICKFRAME)))
        return none;
    bool resizable = style & WS_THICKFRAME;
    FrameCache& cache = windowing.frames[resizable];
    if (!cache.known) {
        Display* display = X11Connection();
        if (!display)
            return none;
        cache.known = true;
        cache.frame =
            WindowManagerSupports(display, "_NET_REQUEST_FRAME_EXTENTS") ? AskFrameExtents(display, resizable) : none;
    }
    return cache.frame;
}

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (!rect)
        return FALSE;
    Frame frame = FrameForStyle(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

// Latin-1, the narrow character set of the caption, as UTF-8.
static std::string Utf8FromLatin1(const char* text)
{
    std::string utf8;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x80) {
            utf8 += static_cast<char>(*c);
        } else {
            utf8 += static_cast<char>(0xC0 | (*c >> 6));
            utf8 += static_cast<char>(0x80 | (*c & 0x3F));
        }
    }
    return utf8;
}

void X11SetTitle(Display* display, Window xid, const char* title)
{
    XStoreName(display, xid, title);
    std::string utf8 = Utf8FromLatin1(title);
    XChangeProperty(display, xid, X11Atom("_NET_WM_NAME"), X11Atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void X11SetFixedSize(Display* display, Window xid, int x, int y, int width, int height)
{
    SetSizeHints(display, xid, x, y, width, height, true);
}

void X11AcceptDeleteWindow(Display* display, Window xid)
{
    Atom deleteWindow = X11Atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display, xid, &deleteWindow, 1);
}

void X11SetDecorations(Display* display, Window xid, DWORD style)
{
    // The Motif hints: which functions and decorations the frame offers.
    enum { functionsGiven = 1, decorationsGiven = 2 };
    enum { functionResize = 2, functionMove = 4, functionMinimize = 8, functionMaximize = 16, functionClose = 32 };
    enum { border = 2, resizeHandle = 4, title = 8, menu = 16, minimizeButton = 32, maximizeButton = 64 };
    struct StyleFeature {
        DWORD style;
        long function;
        long decoration;
    };
    const StyleFeature features[] = {
        {WS_SYSMENU, functionClose, menu},
        {WS_THICKFRAME, functionResize, resizeHandle},
        {WS_MINIMIZEBOX, functionMinimize, minimizeButton},
        {WS_MAXIMIZEBOX, functionMaximize, maximizeButton},
    };
    long functions = 0;
    long decorations = 0;
    if (style & (WS_CAPTION | WS_THICKFRAME)) {
        functions = functionMove;
        decorations = border | ((style & WS_CAPTION) == WS_CAPTION ? title : 0);
        for (const StyleFeature& feature : features) {
            if (style & feature.style) {
                functions |= feature.function;
                decorations |= feature.decoration;
            }
        }
    }
    const long hints[5] = {functionsGiven | decorationsGiven, functions, decorations, 0, 0};
    Atom motif = X11Atom("_MOTIF_WM_HINTS");
    XChangeProperty(display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints),
                    5);
}

static void SetAtoms(Display* display, Window xid, const char* property, const Atom* atoms, int count)
{
    XChangeProperty(display, xid, X11Atom(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), count);
}

static void SetWindowManagerProperties(Display* display, HWND window, const char* caption, const char* className)
{
    Window xid = window->xid;
    X11SetTitle(display, xid, caption ? caption : "");

    std::string instanceName = program_invocation_short_name;
    std::string classText = className;
    XClassHint classHint = {&instanceName[0], &classText[0]};
    XSetClassHint(display, xid, &classHint);

    XWMHints wmHints = {};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, xid, &wmHints);

    SetSizeHints(display, xid, window->x, window->y, window->clientWidth, window->clientHeight,
                 !(window->style & WS_THICKFRAME));
    X11AcceptDeleteWindow(display, xid);

    long pid = getpid();
    XChangeProperty(display, xid, X11Atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom normal = X11Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    SetAtoms(display, xid, "_NET_WM_WINDOW_TYPE", &normal, 1);

    X11SetDecorations(display, xid, window->style);
    Atom states[2];
    int stateCount = 0;
    if (window->exStyle & WS_EX_TOPMOST) {
        if (window->style & WS_POPUP)
            states[stateCount++] = X11Atom("_NET_WM_STATE_FULLSCREEN");
        states[stateCount++] = X11Atom("_NET_WM_STATE_ABOVE");
    }
    if (stateCount)
        SetAtoms(display, xid, "_NET_WM_STATE", states, stateCount);
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    if (FaultInjected("CreateWindowExA"))
        return nullptr;
    Display* display = X11Connection();
    const WindowClass* windowClass = FindClass(className);
    if (!display || !windowClass)
        return nullptr;

    // The size asked for includes the frame that AdjustWindowRectEx added.
    Frame frame = FrameForStyle(style);
    long clientWidth = static_cast<long>(width) - frame.left - frame.right;
    long clientHeight = static_cast<long>(height) - frame.top - frame.bottom;
    if (clientWidth < 1 || clientWidth > largestSize || clientHeight < 1 || clientHeight > largestSize)
        return nullptr;
    if (x < -largestSize || x > largestSize || y < -largestSize || y > largestSize)
        return nullptr;

    auto window = std::make_unique<HWND__>();
    window->proc = windowClass->proc;
    // WS_VISIBLE says whether the window is shown: ShowWindow sets it.
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    window->clientWidth = static_cast<int>(clientWidth);
    window->clientHeight = static_cast<int>(clientHeight);
    window->x = x;
    window->y = y;

    X11BeginTrap();
    XSetWindowAttributes attributes = {};
    // No background: the window is drawn by OpenGL, and the server must not
    // clear it to a colour between frames.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = windowEvents;
    window->xid = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(clientWidth),
                                static_cast<unsigned>(clientHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    SetWindowManagerProperties(display, window.get(), windowName, windowClass->name.c_str());
    if (X11EndTrap()) {
        X11BeginTrap();
        XDestroyWindow(display, window->xid);
        X11EndTrapUnchecked();
        return nullptr;
    }

    HWND created = window.get();
    windowing.windows.push_back(std::move(window));
    X11PrepareKeyboard(display);
    if (created->proc(created, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(created);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(created, SW_SHOW);
    return created;
}

// Sends WM_DESTROY and forgets the window; its X window is destroyed too
// unless it is gone already.
static void EndWindow(HWND live, bool destroyX)
{
    // The window is still whole while it hears WM_DESTROY.
    live->destroying = true;
    X11SendMessage(live, WM_DESTROY, 0, 0);
    X11DiscardMessages(live);

    Display* display = X11Connection();
    X11BeginTrap();
    if (destroyX)
        XDestroyWindow(display, live->xid);
    if (live->colormap)
        XFreeColormap(display, live->colormap);
    X11EndTrapUnchecked();
    live->xid = None;
    live->colormap = None;
    live->mapped = false;
    live->needsPaint = false;
    live->destroyed = true;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    HWND live = X11LiveWindow(window);
    if (!live || live->destroying)
        return FALSE;
    EndWindow(live, true);
    return TRUE;
}

void X11WindowDestroyedElsewhere(HWND window)
{
    HWND live = X11LiveWindow(window);
    if (live && !live->destroying)
        EndWindow(live, false);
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
            X11SendMessage(window, WM_CLOSE, 0, 0);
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

static void MapAndWait(Display* display, HWND window)
{
    X11BeginTrap();
    XMapRaised(display, window->xid);
    X11EndTrapUnchecked();
    // Returning only once the window is on the screen lets the first frame
    // drawn after ShowWindow reach it.
    XEvent event;
    X11WaitForWindowEvent(display, window->xid, MapNotify, 5000, &event);
    window->mapped = true;
    window->needsPaint = true;
}

BOOL WINAPI ShowWindow(HWND window, int command)
{
    HWND live = X11LiveWindow(window);
    Display* display = X11Connection();
    if (!live || !display)
        return FALSE;
    BOOL wasVisible = (live->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        live->style &= ~static_cast<DWORD>(WS_VISIBLE);
        X11BeginTrap();
        if (live->mapped)
            XWithdrawWindow(display, live->xid, X11ScreenNumber());
        X11EndTrapUnchecked();
        XFlush(display);
        live->mapped = false;
        live->needsPaint = false;
    } else {
        live->style |= WS_VISIBLE;
        if (!live->mapped)
            MapAndWait(display, live);
    }
    return wasVisible;
}

static int FocusWindow(Display* display, Window xid)
{
    X11BeginTrap();
    XSetInputFocus(display, xid, RevertToParent, CurrentTime);
    return X11EndTrap() == 0;
}

BOOL WINAPI SetForegroundWindow(HWND window)
{
    HWND live = X11LiveWindow(window);
    Display* display = X11Connection();
    if (!live || !display || !live->mapped)
        return FALSE;
    if (WindowManagerSupports(display, "_NET_ACTIVE_WINDOW")) {
        XEvent activate = {};
        activate.xclient.type = ClientMessage;
        activate.xclient.window = live->xid;
        activate.xclient.message_type = X11Atom("_NET_ACTIVE_WINDOW");
        activate.xclient.format = 32;
        activate.xclient.data.l[0] = 1;  // from an application
        activate.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &activate);
    }
    X11BeginTrap();
    XRaiseWindow(display, live->xid);
    X11EndTrapUnchecked();
    return FocusWindow(display, live->xid);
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

static void CopyOwnProperties(Display* display, Window from, Window to)
{
    for (const char* name : ownProperties) {
        Atom property = X11Atom(name);
        Atom type;
        int format;
        unsigned long items;
        unsigned long remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, from, property, 0, 0x10000, False, AnyPropertyType, &type, &format, &items,
                               &remaining, &data) == Success &&
            type != None)
            XChangeProperty(display, to, property, type, format, PropModeReplace, data, static_cast<int>(items));
        if (data)
            XFree(data);
    }
}

int X11ReplaceWindowVisual(HWND window, Visual* visual, int depth)
{
    HWND live = X11LiveWindow(window);
    Display* display = X11Connection();
    if (!live || !display || !visual)
        return 0;
    Window root = DefaultRootWindow(display);
    Window old = live->xid;
    int x = live->x;
    int y = live->y;
    Window focus = None;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    if (live->mapped) {
        // Where it is now, which the user may have changed.
        Frame frame = FrameForStyle(live->style);
        Window child;
        X11BeginTrap();
        Bool placed = XTranslateCoordinates(display, old, root, 0, 0, &x, &y, &child);
        if (X11EndTrap() == 0 && placed) {
            x -= static_cast<int>(frame.left);
            y -= static_cast<int>(frame.top);
        }
    }

    X11BeginTrap();
    Colormap colormap = XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = windowEvents;
    Window fresh = XCreateWindow(display, root, x, y, static_cast<unsigned>(live->clientWidth),
                                 static_cast<unsigned>(live->clientHeight), 0, depth, InputOutput, visual,
                                 CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    CopyOwnProperties(display, old, fresh);
    if (X11EndTrap()) {
        X11BeginTrap();
        XDestroyWindow(display, fresh);
        XFreeColormap(display, colormap);
        X11EndTrapUnchecked();
        return 0;
    }

    Colormap oldColormap = live->colormap;
    live->xid = fresh;
    live->colormap = colormap;
    if (live->mapped)
        MapAndWait(display, live);
    if (focus == old && live->mapped)
        FocusWindow(display, fresh);
    X11BeginTrap();
    XDestroyWindow(display, old);
    if (oldColormap)
        XFreeColormap(display, oldColormap);
    X11EndTrapUnchecked();
    return 1;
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
