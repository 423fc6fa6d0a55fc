// The X windows of our windows: their parts, the lookup by X window id,
// mapping, focus, replacement and the end of a window.
#include "platform/x11/x_windows.h"

#include "platform/x11/wm_hints.h"

// Keeps the X side of each window record: its X window id, colormap and position.
// X11NewWindowBackend builds that part, X11FindWindow leads from an X id back to the handle, and
// X11EndWindow releases the X resources. X11ReplaceWindowVisual swaps in a new X window under the
// same handle, then maps and focuses it through the same helpers other callers use. Requests that
// may fail sit inside trap brackets, which must not nest.
static void FreeWindowBackend(WindowBackend* part)
{
    delete part;
}

BackendPart<WindowBackend> X11NewWindowBackend(Window xid, int x, int y)
{
    return BackendPart<WindowBackend>(new WindowBackend{xid, None, x, y}, FreeWindowBackend);
}

// Records marked destroyed are skipped, since X11EndWindow resets their id to None and GetFocus
// may look up None.
HWND X11FindWindow(Window xid)
{
    for (const auto& window : EveryWindow()) {
        if (!window->destroyed && window->backend->xid == xid)
            return window.get();
    }
    return nullptr;
}

// A context without a window draws on the root window.
Drawable X11DrawableOf(const DeviceContext& dc)
{
    if (dc.window)
        return dc.window->backend->xid;
    Display* display = X11Connection();
    return display ? RootWindow(display, X11ScreenNumber()) : None;
}

void X11EndWindow(HWND live, bool destroyX)
{
    EndWindow(live, [destroyX](HWND window) {
        WindowBackend* part = window->backend.get();
        Display* display = X11Connection();
        X11BeginTrap();
        if (destroyX)
            XDestroyWindow(display, part->xid);
        if (part->colormap)
            XFreeColormap(display, part->colormap);
        X11EndTrapUnchecked();
        // Cleared so that the freed ids are not used again.
        part->xid = None;
        part->colormap = None;
    });
}

void X11MapWindow(Display* display, HWND window)
{
    X11BeginTrap();
    XMapRaised(display, window->backend->xid);
    X11EndTrapUnchecked();
    XEvent event;
    X11WaitForWindowEvent(display, window->backend->xid, MapNotify, 5000, &event);
    window->mapped = true;
    window->needsPaint = true;
}

int X11FocusWindow(Display* display, HWND window)
{
    // X refuses focus to a window that is not viewable, so this bracket waits for the answer and
    // turns an error into 0.
    X11BeginTrap();
    XSetInputFocus(display, window->backend->xid, RevertToParent, CurrentTime);
    return X11EndTrap() == 0;
}

int X11ReplaceWindowVisual(HWND window, Visual* visual, int depth)
{
    HWND live = LiveWindow(window);
    Display* display = X11Connection();
    if (!live || !display || !visual)
        return 0;
    WindowBackend* part = live->backend.get();
    Window root = DefaultRootWindow(display);
    Window old = part->xid;
    int x = part->x;
    int y = part->y;
    Window focus = None;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    if (live->mapped) {
        // Where it is now, which the user may have changed.
        X11Frame frame = X11FrameForStyle(live->style);
        Window child;
        X11BeginTrap();
        Bool placed = XTranslateCoordinates(display, old, root, 0, 0, &x, &y, &child);
        if (X11EndTrap() == 0 && placed) {
            // The translated point is the client's corner, but creation takes the frame's: client
            // (105, 130) with a frame of 5 left and 30 top gives (100, 100).
            x -= static_cast<int>(frame.left);
            y -= static_cast<int>(frame.top);
        }
    }

    X11BeginTrap();
    Colormap colormap = XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.background_pixmap = None;
    // With a visual unlike the parent's, X rejects the window unless border and colormap are
    // given.
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = x11WindowEvents;
    Window fresh = XCreateWindow(display, root, x, y, static_cast<unsigned>(live->clientWidth),
                                 static_cast<unsigned>(live->clientHeight), 0, depth, InputOutput, visual,
                                 CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    X11CopyWindowManagerProperties(display, old, fresh);
    // The record is still untouched here, so on failure the old window stays in use.
    if (X11EndTrap()) {
        X11BeginTrap();
        XDestroyWindow(display, fresh);
        XFreeColormap(display, colormap);
        X11EndTrapUnchecked();
        return 0;
    }

    Colormap oldColormap = part->colormap;
    X11NoteOwnWindow(fresh);
    part->xid = fresh;
    part->colormap = colormap;
    if (live->mapped)
        X11MapWindow(display, live);
    if (focus == old && live->mapped)
        X11FocusWindow(display, live);
    // The old colormap goes last, after its window.
    X11BeginTrap();
    XDestroyWindow(display, old);
    if (oldColormap)
        XFreeColormap(display, oldColormap);
    X11EndTrapUnchecked();
    return 1;
}
