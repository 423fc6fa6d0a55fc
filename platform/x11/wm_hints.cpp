// The window manager's conventions: the properties our windows carry for it
// (ICCCM, EWMH, Motif), what it supports, and the extents of its frames.
#include "platform/x11/wm_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The extents the window manager puts around a decorated window, asked once.
struct FrameCache {
    // Tells a zero frame that was the answer from a question not yet put.
    bool known;
    X11Frame frame;
};

}  // namespace

static struct {
    // Indexed by the WS_THICKFRAME test: 0 is fixed-size, 1 is resizable.
    FrameCache frames[2];  // fixed-size and resizable windows
} wmHints;

// The properties X11SetWindowManagerProperties sets.
static std::vector<Atom> OwnProperties()
{
    const X11AtomTable& atoms = X11Atoms();
    // X11CopyWindowManagerProperties walks this list, so a property newly set on our windows must
    // be added here too, or it is lost when the X window is replaced.
    return {XA_WM_NAME,        atoms.netWmName, XA_WM_CLASS,      XA_WM_NORMAL_HINTS, XA_WM_HINTS,
            atoms.wmProtocols, atoms.netWmPid,  atoms.netWmState, atoms.motifWmHints, atoms.netWmWindowType};
}

// A property of 32-bit items, at most count of them; empty when it is
// missing or of another type.
static std::vector<long> ReadLongs(Display* display, Window xid, Atom property, Atom type, long count)
{
    Atom actualType;
    int format;
    unsigned long items;
    unsigned long remaining;
    unsigned char* data = nullptr;
    // The window may belong to another client and be gone, which makes the request fail. Brackets
    // do not nest, so no caller may hold one open here.
    X11BeginTrap();
    int status = XGetWindowProperty(display, xid, property, 0, count, False, type, &actualType, &format, &items,
                                    &remaining, &data);
    int failed = X11EndTrap();
    std::vector<long> values;
    // Xlib hands out 32-bit items as an array of long, even where a long has 64 bits, so the cast
    // is valid for format 32 only.
    if (!failed && status == Success && data && actualType == type && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    // Xlib may allocate the buffer even for an empty or rejected value, so freeing it does not
    // depend on the checks above.
    if (data)
        XFree(data);
    return values;
}

// A window manager that follows the desktop conventions names a window of
// its own on the root, which names itself too, and lists what it supports.
static bool WindowManagerSupports(Display* display, Atom feature)
{
    Window root = DefaultRootWindow(display);
    Atom check = X11Atoms().netSupportingWmCheck;
    std::vector<long> manager = ReadLongs(display, root, check, XA_WINDOW, 1);
    // A manager that has ended can leave its window's id on the root. Reading that window then
    // gives an empty list, which differs from the one-item list, and the stale entry counts as no
    // manager.
    if (manager.empty() || ReadLongs(display, static_cast<Window>(manager[0]), check, XA_WINDOW, 1) != manager)
        return false;
    for (long supported : ReadLongs(display, root, X11Atoms().netSupported, XA_ATOM, 4096)) {
        if (static_cast<Atom>(supported) == feature)
            return true;
    }
    return false;
}

// Writes the whole WM_NORMAL_HINTS property anew, so every call must give position and size
// together, and a call without `fixed` lifts an earlier size limit.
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
    // Puts the frame's corner, not the client's, at x, y: with a frame of 4 left and 24 top, a
    // window asked for at (100, 100) has its client area at (104, 124).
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
static X11Frame AskFrameExtents(Display* display, bool resizable)
{
    X11Frame frame = {};
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes = {};
    // Selected at creation, so that an answer arriving before the wait below starts is not missed.
    attributes.event_mask = PropertyChangeMask;
    Window probe = XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask,
                                 &attributes);
    // The hints must be in place before the request, since the manager may choose the frame by
    // whether the size is fixed.
    SetSizeHints(display, probe, 0, 0, 1, 1, !resizable);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = X11Atoms().netRequestFrameExtents;
    request.xclient.format = 32;
    // The manager listens on the root window with these masks; the probe is only named inside the
    // event.
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);

    Atom extents = X11Atoms().netFrameExtents;
    XEvent event;
    while (X11WaitForWindowEvent(display, probe, PropertyNotify, 500, &event)) {
        // Other properties of the probe raise the same event; setting the size hints above already
        // causes one, so the loop must pass over it.
        if (event.xproperty.atom != extents)
            continue;
        std::vector<long> values = ReadLongs(display, probe, extents, XA_CARDINAL, 4);
        // The property's order is left, right, top, bottom, the same as X11Frame's fields. With no
        // answer, or one of another length, the frame stays zero.
        if (values.size() == 4)
            frame = {values[0], values[1], values[2], values[3]};
        break;
    }
    XDestroyWindow(display, probe);
    return frame;
}

X11Frame X11FrameForStyle(DWORD style)
{
    X11Frame none = {};
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, and either one is enough to count as
    // framed here.
    if (!(style & (WS_CAPTION | WS_THICKFRAME)))
        return none;
    bool resizable = style & WS_THICKFRAME;
    FrameCache& cache = wmHints.frames[resizable];
    if (!cache.known) {
        Display* display = X11Connection();
        if (!display)
            return none;
        // Set whatever the outcome, so a manager that lacks the feature or does not answer costs
        // the wait only once for each kind of window.
        cache.known = true;
        cache.frame = WindowManagerSupports(display, X11Atoms().netRequestFrameExtents)
                          ? AskFrameExtents(display, resizable)
                          : none;
    }
    return cache.frame;
}

// Latin-1, the narrow character set of the caption, as UTF-8.
static std::string Utf8FromLatin1(const char* text)
{
    std::string utf8;
    // Read as unsigned, because a negative char would pass the test below 0x80 and go out as a
    // lone byte that is not UTF-8.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x80) {
            utf8 += static_cast<char>(*c);
        } else {
            // The upper two bits go in the first byte and the lower six in the second: 0xE9 gives
            // 0xC3, 0xA9.
            utf8 += static_cast<char>(0xC0 | (*c >> 6));
            utf8 += static_cast<char>(0x80 | (*c & 0x3F));
        }
    }
    return utf8;
}

// The title must not be null. WM_NAME takes the Latin-1 bytes as they are, while _NET_WM_NAME
// needs the converted text; both are set so that the two never disagree.
void X11SetTitle(Display* display, Window xid, const char* title)
{
    XStoreName(display, xid, title);
    std::string utf8 = Utf8FromLatin1(title);
    XChangeProperty(display, xid, X11Atoms().netWmName, X11Atoms().utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void X11SetFixedSize(Display* display, Window xid, int x, int y, int width, int height)
{
    SetSizeHints(display, xid, x, y, width, height, true);
}

void X11AcceptDeleteWindow(Display* display, Window xid)
{
    Atom deleteWindow = X11Atoms().wmDeleteWindow;
    // Replaces the window's whole protocol list, so a further protocol would have to be passed in
    // this same call.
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
        // The title bar needs both bits of WS_CAPTION; a window with WS_BORDER alone gets just the
        // border.
        decorations = border | ((style & WS_CAPTION) == WS_CAPTION ? title : 0);
        // For example, WS_CAPTION with WS_SYSMENU and WS_MINIMIZEBOX gives functions 4 + 32 + 8 =
        // 44 and decorations 2 + 8 + 16 + 32 = 58.
        for (const StyleFeature& feature : features) {
            if (style & feature.style) {
                functions |= feature.function;
                decorations |= feature.decoration;
            }
        }
    }
    // Both masks are marked as given even when they are 0: that is how a frameless window asks for
    // no decorations instead of the manager's default. The items are longs, as Xlib expects for
    // format 32.
    const long hints[5] = {functionsGiven | decorationsGiven, functions, decorations, 0, 0};
    Atom motif = X11Atoms().motifWmHints;
    XChangeProperty(display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
}

static void SetAtoms(Display* display, Window xid, Atom property, const Atom* atoms, int count)
{
    XChangeProperty(display, xid, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(atoms),
                    count);
}

// Call it after X11SetWindowManagerProperties, which writes the normal type over whatever is
// there.
void X11SetDialogType(Display* display, Window xid)
{
    SetAtoms(display, xid, X11Atoms().netWmWindowType, &X11Atoms().netWmWindowTypeDialog, 1);
}

void X11SetWindowManagerProperties(Display* display, Window xid, const char* caption, const char* className, int x,
                                   int y, int width, int height, DWORD style, DWORD exStyle)
{
    const X11AtomTable& atoms = X11Atoms();
    X11SetTitle(display, xid, caption ? caption : "");

    // XClassHint takes pointers to non-const char, hence the copies. className must not be null,
    // unlike the caption.
    std::string instanceName = program_invocation_short_name;
    std::string classText = className;
    XClassHint classHint = {&instanceName[0], &classText[0]};
    XSetClassHint(display, xid, &classHint);

    XWMHints wmHints = {};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, xid, &wmHints);

    SetSizeHints(display, xid, x, y, width, height, !(style & WS_THICKFRAME));
    X11AcceptDeleteWindow(display, xid);

    // A long, not a pid_t: Xlib reads a whole long for each item of format 32.
    long pid = getpid();
    XChangeProperty(display, xid, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    SetAtoms(display, xid, atoms.netWmWindowType, &atoms.netWmWindowTypeNormal, 1);

    X11SetDecorations(display, xid, style);
    Atom states[2];
    int stateCount = 0;
    // A topmost popup asks for fullscreen and above, another topmost window for above alone. The
    // property states the wish for a window about to be mapped; managers expect a message for
    // later changes.
    if (exStyle & WS_EX_TOPMOST) {
        if (style & WS_POPUP)
            states[stateCount++] = atoms.netWmStateFullscreen;
        states[stateCount++] = atoms.netWmStateAbove;
    }
    if (stateCount)
        SetAtoms(display, xid, atoms.netWmState, states, stateCount);
}

void X11CopyWindowManagerProperties(Display* display, Window from, Window to)
{
    for (Atom property : OwnProperties()) {
        Atom type;
        int format;
        unsigned long items;
        unsigned long remaining;
        unsigned char* data = nullptr;
        // Type and format are taken as found, so one loop serves text, atoms and numbers. A
        // property missing on `from` has type None and is left alone on `to`.
        if (XGetWindowProperty(display, from, property, 0, 0x10000, False, AnyPropertyType, &type, &format, &items,
                               &remaining, &data) == Success &&
            type != None)
            XChangeProperty(display, to, property, type, format, PropModeReplace, data, static_cast<int>(items));
        if (data)
            XFree(data);
    }
}

void X11AskToActivate(Display* display, Window xid)
{
    if (!WindowManagerSupports(display, X11Atoms().netActiveWindow))
        return;
    XEvent activate = {};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = xid;
    activate.xclient.message_type = X11Atoms().netActiveWindow;
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 1;  // from an application
    activate.xclient.data.l[1] = CurrentTime;
    // Sent to the root, where the manager receives it; whether the window becomes active is the
    // manager's decision.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &activate);
}
