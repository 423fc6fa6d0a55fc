// The keyboard's modifiers and key names, read once per keyboard mapping,
// and the lookup of a key event's virtual-key code on the active layout.
#include "platform/x11/keyboard.h"

#include "platform/x11/keymap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>

static struct {
    bool ready;
    unsigned int altMask;
    unsigned int numLockMask;
    bool namesRead;
    char names[256][XkbKeyNameLength + 1];  // by X keycode: "AE01"; empty when the server has none
} keyboard;

static unsigned int ModifierOf(Display* display, KeySym keysym, unsigned int fallback)
{
    unsigned int mask = XkbKeysymToModifiers(display, keysym);
    return mask ? mask : fallback;
}

void X11PrepareKeyboard(Display* display)
{
    if (keyboard.ready)
        return;
    keyboard.ready = true;
    // A held key then repeats its press alone, as on Win32, instead of a
    // release and a press each time.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    keyboard.altMask = ModifierOf(display, XK_Alt_L, Mod1Mask);
    keyboard.numLockMask = ModifierOf(display, XK_Num_Lock, Mod2Mask);
}

void X11KeyboardMappingChanged(const XMappingEvent* event)
{
    XRefreshKeyboardMapping(const_cast<XMappingEvent*>(event));
    keyboard.namesRead = false;
    keyboard.ready = false;
    X11PrepareKeyboard(event->display);
}

// The physical key's XKB name ("AE01"), read once per keyboard mapping for
// every key; empty when the server has none.
static const char* KeyName(Display* display, unsigned int keycode)
{
    if (!keyboard.namesRead) {
        keyboard.namesRead = true;
        std::memset(keyboard.names, 0, sizeof keyboard.names);
        X11BeginTrap();
        XkbDescPtr description = XkbGetMap(display, 0, XkbUseCoreKbd);
        Status status = description ? XkbGetNames(display, XkbKeyNamesMask, description) : BadAlloc;
        bool named = X11EndTrap() == 0 && status == Success && description->names && description->names->keys;
        if (named) {
            for (int code = description->min_key_code; code <= description->max_key_code && code < 256; ++code)
                std::memcpy(keyboard.names[code], description->names->keys[code].name, XkbKeyNameLength);
        }
        if (description)
            XkbFreeKeyboard(description, 0, True);
    }
    return keyboard.names[keycode & 0xFF];
}

// The keysym the key gives in the event's group with these modifiers only:
// the key's own level, whatever else is held or locked.
static KeySym KeysymAtLevel(const XKeyEvent* event, unsigned int modifiers)
{
    KeySym keysym = NoSymbol;
    unsigned int consumed = 0;
    unsigned int state = XkbBuildCoreState(modifiers, XkbGroupForCoreState(event->state));
    XkbLookupKeySym(event->display, static_cast<KeyCode>(event->keycode), state, &consumed, &keysym);
    return keysym;
}

bool X11KeyStrokeOf(const XKeyEvent* event, KeyStroke* stroke)
{
    KeyOnLayout key = {KeyName(event->display, event->keycode), KeysymAtLevel(event, 0),
                       KeysymAtLevel(event, ShiftMask)};
    int virtualKey = VirtualKeyFromKey(key, event->state & keyboard.numLockMask);
    if (!virtualKey)
        return false;
    // X's keycodes are the scan codes moved up by 8. The state is the one
    // before this event.
    *stroke = {virtualKey, (event->keycode - 8) & 0xFF, event->type == KeyPress, (event->state & keyboard.altMask) != 0,
               (event->state & ControlMask) != 0};
    return true;
}
