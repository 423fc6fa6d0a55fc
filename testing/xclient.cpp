/*
 * Looks at other programs' windows and types into them over an X connection. The top-level
 * searches take the root's children, go through ClientWindow to get past a window manager's
 * frames, and compare WindowName's text. The property readers share RawProperty and differ in the
 * format they accept. Keys go through XTest as keycodes, followed by a sync. A window that has
 * vanished gives empty or zero results, which needs the handler that OpenTestDisplay installs:
 * Xlib's default one ends the process.
 */
#include "testing/xclient.h"

#include "testing/polling.h"
#include "testing/spawn.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <cstring>

// Xlib ignores the value returned here. The failed call still reports through its own result,
// which is what the callers test.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

std::vector<Window> ChildWindows(Display* display, Window parent)
{
    Window root = 0, grandparent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, parent, &root, &grandparent, &children, &count)) {
        // For a window without children Xlib gives a null list and a count of 0, which makes an
        // empty range.
        windows.assign(children, children + count);
        if (children)
            XFree(children);
    }
    return windows;
}

// Reads a property of any type as raw bytes and sets format to its item size in bits, 0 when there
// is no such property. The callers use format to reject data of the wrong kind.
static std::vector<unsigned char> RawProperty(Display* display, Window window, const char* name, int* format)
{
    Atom type = None;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    *format = 0;
    // The length is counted in 32-bit units: 0x10000 of them read at most 256 KiB of the property.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 0x10000, False, AnyPropertyType,
                           &type, format, &items, &remaining, &data) == Success &&
        data) {
        // Xlib hands format-32 items over as longs.
        size_t unit = *format == 32 ? sizeof(long) : static_cast<size_t>(*format / 8);
        // Where long has 8 bytes, three format-32 items fill 24 bytes here; LongsProperty divides
        // by the same size to get three values back.
        bytes.assign(data, data + items * unit);
    }
    if (data)
        XFree(data);
    return bytes;
}

std::string TextProperty(Display* display, Window window, const char* name)
{
    int format = 0;
    std::vector<unsigned char> bytes = RawProperty(display, window, name, &format);
    return format == 8 ? std::string(bytes.begin(), bytes.end()) : std::string();
}

std::vector<long> LongsProperty(Display* display, Window window, const char* name)
{
    int format = 0;
    std::vector<unsigned char> bytes = RawProperty(display, window, name, &format);
    std::vector<long> values;
    if (format == 32) {
        const long* longs = reinterpret_cast<const long*>(bytes.data());
        values.assign(longs, longs + bytes.size() / sizeof(long));
    }
    return values;
}

bool HasAtom(Display* display, Window window, const char* property, const char* atom)
{
    // False creates the atom if nobody has interned it yet; a new one simply matches nothing in
    // the list.
    const Atom wanted = XInternAtom(display, atom, False);
    for (long value : LongsProperty(display, window, property)) {
        if (static_cast<Atom>(value) == wanted)
            return true;
    }
    return false;
}

XWindowAttributes WindowAttributes(Display* display, Window window)
{
    XWindowAttributes attributes = {};
    // Cleared again, so that nothing a failed call may have written reaches the caller.
    if (!XGetWindowAttributes(display, window, &attributes))
        attributes = {};
    return attributes;
}

WindowGeometry GetWindowGeometry(Display* display, Window window)
{
    WindowGeometry geometry;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return geometry;
    Window child = 0;
    // The attributes give a place relative to the parent, which can be a window manager's frame.
    // Translating the inside's corner (0, 0) gives the place on the root.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x, &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    geometry.viewable = attributes.map_state == IsViewable;
    return geometry;
}

Display* OpenTestDisplay(const std::string& name)
{
    // Xlib keeps one error handler for the whole process, so this holds for its other connections
    // too.
    XSetErrorHandler(IgnoreXError);
    Display* display = nullptr;
    WaitUntil([&] { return (display = XOpenDisplay(name.c_str())) != nullptr; }, kDefaultTimeoutMs, 50);
    return display;
}

static bool HasWmState(Display* display, Window window)
{
    return !LongsProperty(display, window, "WM_STATE").empty();
}

// The client window that a window manager has put inside this frame: the
// first window below it, breadth first, that the manager marked with
// WM_STATE. The window itself when it is no frame.
static Window ClientWindow(Display* display, Window frame)
{
    if (HasWmState(display, frame))
        return frame;
    std::vector<Window> level = ChildWindows(display, frame);
    while (!level.empty()) {
        std::vector<Window> below;
        for (Window window : level) {
            if (HasWmState(display, window))
                return window;
            std::vector<Window> children = ChildWindows(display, window);
            // The next level is gathered whole before it is searched, so a marked window nearer
            // the frame wins over one nested deeper. The search ends at a level without children.
            below.insert(below.end(), children.begin(), children.end());
        }
        level.swap(below);
    }
    return frame;
}

std::vector<Window> TopLevelWindows(Display* display)
{
    std::vector<Window> windows;
    for (Window child : ChildWindows(display, DefaultRootWindow(display)))
        windows.push_back(ClientWindow(display, child));
    return windows;
}

Window FindChildWindow(Display* display, Window parent, const char* name)
{
    for (Window child : ChildWindows(display, parent)) {
        if (WindowName(display, child) == name)
            return child;
    }
    return 0;
}

std::string WindowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

Window FindTopLevelWindow(Display* display, const char* name, bool viewable)
{
    // Of several windows with the same name the bottommost is returned, as the list runs from the
    // bottom up.
    for (Window window : TopLevelWindows(display)) {
        if (WindowName(display, window) != name)
            continue;
        XWindowAttributes attributes;
        if (!viewable || (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable))
            return window;
    }
    return 0;
}

Window WaitForTopLevelWindow(Display* display, const char* name, bool viewable, int timeoutMs)
{
    Window window = 0;
    // Each attempt stores its result in window, so after a timeout it holds the last attempt's 0.
    WaitUntil([&] { return (window = FindTopLevelWindow(display, name, viewable)) != 0; }, timeoutMs, 10);
    return window;
}

std::vector<std::string> TopLevelWindowNames(Display* display)
{
    std::vector<std::string> names;
    for (Window window : TopLevelWindows(display))
        names.push_back(WindowName(display, window));
    return names;
}

void SendDeleteWindow(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The sync below makes sure that the server has it, not that the program has acted on
    // it; a caller must wait for the window to go.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

int SendFakeKey(Display* display, KeySym keysym, bool press)
{
    KeyCode code = XKeysymToKeycode(display, keysym);
    if (!code)
        return 0;
    // XTest takes a physical key, not a keysym: what the program reads from it depends on the
    // modifiers and locks in force.
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
    return 1;
}

int TapKey(Display* display, KeySym keysym)
{
    // The release is sent only if the press was.
    return SendFakeKey(display, keysym, true) && SendFakeKey(display, keysym, false);
}

void FocusWindow(Display* display, Window window)
{
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    // The focus request has no reply, and the server refuses it for a window that is not viewable,
    // so the focus is read back. After 2000 ms this gives up without telling the caller.
    WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == window;
        },
        2000);
}

int PressKey(Display* display, Window window, KeySym key, unsigned modifiers)
{
    static const struct {
        KeyModifier modifier;
        KeySym key;
    } held[] = {{kShift, XK_Shift_L}, {kControl, XK_Control_L}, {kAlt, XK_Alt_L}};
    // Tested before the focus or a modifier changes, so a keysym without a key leaves the keyboard
    // as it was.
    if (!XKeysymToKeycode(display, key))
        return 0;
    FocusWindow(display, window);
    for (const auto& h : held) {
        if (modifiers & h.modifier)
            SendFakeKey(display, h.key, true);
    }
    SendFakeKey(display, key, true);
    SendFakeKey(display, key, false);
    // Released in the reverse order of pressing, starting at the last index of held. kShift | kAlt
    // is 5: Shift down, Alt down, the key, Alt up, Shift up.
    for (int n = 2; n >= 0; --n) {
        if (modifiers & held[n].modifier)
            SendFakeKey(display, held[n].key, false);
    }
    return 1;
}

// Locks or unlocks the modifier that this key locks; 1 when it is as asked.
static int LockModifierOf(Display* display, KeySym key, bool on)
{
    // Which modifier bit the key locks depends on the keymap, so it is looked up; 0 means that the
    // key is bound to none.
    unsigned int mask = XkbKeysymToModifiers(display, key);
    if (!mask)
        return 0;
    // The mask picks the bits to change and the last argument gives their new values, so other
    // locks stay as they are.
    XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 0;
    // The lock request has no reply; only the state read back shows whether it took effect.
    return ((state.locked_mods & mask) != 0) == on;
}

int SetNumLock(Display* display, bool on)
{
    return LockModifierOf(display, XK_Num_Lock, on);
}

int SetCapsLock(Display* display, bool on)
{
    return LockModifierOf(display, XK_Caps_Lock, on);
}

int SetKeyboardLayout(Display* display, const char* layout)
{
    std::string printed;
    // setxkbmap connects to the same server as a client of its own. A failed start (-1) counts as
    // failure like any non-zero exit code.
    if (RunCommand({{"setxkbmap", "-display", DisplayString(display), "-layout", layout}}, &printed) != 0)
        return 0;
    XSync(display, False);
    return 1;
}

int SendFakeKeyNamed(Display* display, const char* name, bool press)
{
    // Even with no map parts asked for, the description carries the lowest and highest keycode,
    // which the loop needs; XkbGetNames then adds the key names to it.
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    KeyCode code = 0;
    if (keyboard && XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names) {
        for (int key = keyboard->min_key_code; key <= keyboard->max_key_code && !code; ++key) {
            // A key name of the full four characters has no terminating null, so the comparison
            // must stop at XkbKeyNameLength.
            if (std::strncmp(keyboard->names->keys[key].name, name, XkbKeyNameLength) == 0)
                code = static_cast<KeyCode>(key);
        }
    }
    if (keyboard)
        XkbFreeKeyboard(keyboard, 0, True);
    if (!code)
        return 0;
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
    return 1;
}
