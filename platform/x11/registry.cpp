// The tables of window classes, windows, device contexts and rendering
// contexts, and what keeps a window's record and its X window in step:
// mapping, focus, replacement and the end of a window.
#include "platform/x11/registry.h"

#include "platform/x11/wm_hints.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>
#include <utility>

// Integer class names are atoms in this range, as Win32 gives them.
static const ATOM firstClassAtom = 0xC000;

// Every function below works on this one instance, which starts out zeroed. An HWND is the address
// of its record, while DC and context handles are plain numbers looked up in their tables.
static struct {
    std::vector<X11WindowClass> classes;
    std::vector<std::unique_ptr<HWND__>> windows;  // kept for the process, so a stale handle never dangles
    std::vector<std::pair<uintptr_t, std::unique_ptr<X11DeviceContext>>> dcs;  // by handle, in the order given out
    std::vector<std::pair<uintptr_t, std::unique_ptr<X11RenderingContext>>> contexts;
    uintptr_t lastHandle;  // of either kind, so no two handles are alike
    X11EventHandler modalHandler;
    void* modalContext;
} registry;

// Classes are never taken out, so the count gives each a fresh atom: the first gets 0xC000, the
// third 0xC002. A name already present, compared without regard to case, gives 0.
ATOM X11AddClass(const char* name, WNDPROC proc)
{
    if (X11FindClass(name))
        return 0;
    ATOM atom = static_cast<ATOM>(firstClassAtom + registry.classes.size());
    registry.classes.push_back({name, atom, proc});
    return atom;
}

// The result points into the vector, so it holds only until the next X11AddClass, which may move
// the elements.
const X11WindowClass* X11FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    for (const X11WindowClass& windowClass : registry.classes) {
        // A value that fits in 16 bits is an atom, not an address, and must not be read as a
        // string: 0xC001 finds the second class.
        if (value <= 0xFFFF ? windowClass.atom == value : strcasecmp(windowClass.name.c_str(), name) == 0)
            return &windowClass;
    }
    return nullptr;
}

// The record stays at its address when the vector grows, since the vector holds only pointers to
// it; the handle depends on that.
HWND X11AddWindow(std::unique_ptr<HWND__> window)
{
    registry.windows.push_back(std::move(window));
    return registry.windows.back().get();
}

// The handle is compared with the known addresses before anything is read through it, so a made-up
// value just gives null.
HWND X11LiveWindow(HWND window)
{
    if (!window)
        return nullptr;
    for (const auto& known : registry.windows) {
        if (known.get() == window)
            return known->destroyed ? nullptr : known.get();
    }
    return nullptr;
}

HWND X11FindWindow(Window xid)
{
    for (const auto& window : registry.windows) {
        // An ended window has None as its xid, so without the first test a search for None would
        // find it.
        if (!window->destroyed && window->xid == xid)
            return window.get();
    }
    return nullptr;
}

const std::vector<std::unique_ptr<HWND__>>& X11AllWindows()
{
    return registry.windows;
}

// Runs the window procedure directly, without the queue, and gives 0 when the window has ended or
// has no procedure.
LRESULT X11SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND live = X11LiveWindow(window);
    if (!live || !live->proc)
        return 0;
    return live->proc(live, message, wParam, lParam);
}

// Messages still queued for the window are dropped by the queue as it
// comes to them: the window is no longer live.
void X11EndWindow(HWND live, bool destroyX)
{
    // The window is still whole while it hears WM_DESTROY.
    live->destroying = true;
    // This must come before the fields are cleared: X11SendMessage delivers only while `destroyed`
    // is still false.
    X11SendMessage(live, WM_DESTROY, 0, 0);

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
    live->pixelFormat = 0;
    live->destroyed = true;
}

void X11MapWindow(Display* display, HWND window)
{
    X11BeginTrap();
    XMapRaised(display, window->xid);
    X11EndTrapUnchecked();
    XEvent event;
    // The server maps asynchronously, and X refuses the focus to a window that is not yet
    // viewable. The outcome of the wait is not looked at: the window counts as mapped either way.
    X11WaitForWindowEvent(display, window->xid, MapNotify, 5000, &event);
    window->mapped = true;
    window->needsPaint = true;
}

int X11FocusWindow(Display* display, HWND window)
{
    X11BeginTrap();
    XSetInputFocus(display, window->xid, RevertToParent, CurrentTime);
    return X11EndTrap() == 0;
}

// X fixes a window's visual when it is created, so a second X window takes the old one's place
// behind the same HWND. On failure the record and the old window stay as they were. DC records are
// not touched here; X11RefreshWindowDcs brings them up to date.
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
    // Asked before anything changes, because the focus is passed on only if the old window held
    // it.
    XGetInputFocus(display, &focus, &revert);
    if (live->mapped) {
        // Where it is now, which the user may have changed.
        X11Frame frame = X11FrameForStyle(live->style);
        Window child;
        X11BeginTrap();
        Bool placed = XTranslateCoordinates(display, old, root, 0, 0, &x, &y, &child);
        if (X11EndTrap() == 0 && placed) {
            // The translation gives the corner of the client area, while the new window is placed
            // by the corner of its frame. With a frame of 4 at the left and 24 at the top, a
            // client area at (104, 124) gives (100, 100).
            x -= static_cast<int>(frame.left);
            y -= static_cast<int>(frame.top);
        }
    }

    X11BeginTrap();
    Colormap colormap = XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.background_pixmap = None;
    // With a depth unlike the root's, X fails the creation with BadMatch if the border and
    // colormap are left to be copied from the parent.
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = x11WindowEvents;
    Window fresh = XCreateWindow(display, root, x, y, static_cast<unsigned>(live->clientWidth),
                                 static_cast<unsigned>(live->clientHeight), 0, depth, InputOutput, visual,
                                 CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    X11CopyWindowManagerProperties(display, old, fresh);
    // Xlib hands out both ids before the server has answered, so only the trap shows a failure.
    // Either resource may then exist, hence the cleanup under a trap of its own.
    if (X11EndTrap()) {
        X11BeginTrap();
        XDestroyWindow(display, fresh);
        XFreeColormap(display, colormap);
        X11EndTrapUnchecked();
        return 0;
    }

    Colormap oldColormap = live->colormap;
    X11NoteOwnWindow(fresh);
    // Switched before the old window is destroyed, so X11FindWindow no longer matches late events
    // of the old xid, and X11MapWindow below acts on the new one.
    live->xid = fresh;
    live->colormap = colormap;
    if (live->mapped)
        X11MapWindow(display, live);
    if (focus == old && live->mapped)
        X11FocusWindow(display, live);
    X11BeginTrap();
    XDestroyWindow(display, old);
    if (oldColormap)
        XFreeColormap(display, oldColormap);
    X11EndTrapUnchecked();
    return 1;
}

// There is one slot: a new handler replaces the last, and null turns it off. `context` must stay
// valid as long as its handler is set.
void X11SetModalHandler(X11EventHandler handler, void* context)
{
    registry.modalHandler = handler;
    registry.modalContext = context;
}

void X11ForeignEvent(const XEvent* event)
{
    if (registry.modalHandler)
        registry.modalHandler(event, registry.modalContext);
}

// A DC or context table: each record with its handle, a number counted up
// from the last one given out, which 64 bits never run out of.
template <typename Record>
using Table = std::vector<std::pair<uintptr_t, std::unique_ptr<Record>>>;

template <typename Handle, typename Record>
static Handle Add(Table<Record>& table, const Record& record)
{
    // Counting up first makes 1 the first handle, so none is null. A DC, a context and another DC
    // get 1, 2 and 3; a removed handle is not given out again and finds nothing.
    uintptr_t handle = ++registry.lastHandle;
    table.emplace_back(handle, std::make_unique<Record>(record));
    return reinterpret_cast<Handle>(handle);
}

template <typename Record, typename Handle>
static typename Table<Record>::iterator Find(Table<Record>& table, Handle handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    return std::find_if(table.begin(), table.end(), [value](const auto& known) { return known.first == value; });
}

template <typename Record, typename Handle>
static Record* Lookup(Table<Record>& table, Handle handle)
{
    auto found = handle ? Find(table, handle) : table.end();
    return found != table.end() ? found->second.get() : nullptr;
}

// An unknown handle is ignored. Erasing frees the record, so pointers from an earlier Lookup of it
// end here, while those to other records stay good.
template <typename Record, typename Handle>
static void Remove(Table<Record>& table, Handle handle)
{
    auto found = Find(table, handle);
    if (found != table.end())
        table.erase(found);
}

HDC X11AddDc(HWND window, Window drawable, int pixelFormat)
{
    return Add<HDC>(registry.dcs, X11DeviceContext{window, drawable, pixelFormat});
}

X11DeviceContext* X11FindDc(HDC dc)
{
    return Lookup(registry.dcs, dc);
}

bool X11IsLiveDc(HDC dc)
{
    return X11FindDc(dc) != nullptr;
}

void X11RemoveDc(HDC dc)
{
    Remove(registry.dcs, dc);
}

// A DC holds copies of the window's xid and pixel format, which go stale when either changes.
// `window` must not be null, since a DC of the whole screen would match it and the record is then
// read.
void X11RefreshWindowDcs(HWND window)
{
    for (const auto& entry : registry.dcs) {
        X11DeviceContext* dc = entry.second.get();
        if (dc->window == window) {
            dc->drawable = window->xid;
            dc->pixelFormat = window->pixelFormat;
        }
    }
}

HGLRC X11AddContext(GLXContext context, int format)
{
    return Add<HGLRC>(registry.contexts, X11RenderingContext{context, format});
}

X11RenderingContext* X11FindContext(HGLRC context)
{
    return Lookup(registry.contexts, context);
}

void X11RemoveContext(HGLRC context)
{
    Remove(registry.contexts, context);
}
