// The keysym table, and the rule that gives a physical key its virtual-key
// code on any layout: by its place where Win32 goes by place.
#include "platform/x11/keymap.h"

#include "platform/win32.h"
#include "platform/win32/virtual_keys.h"

#include <X11/keysym.h>

namespace {

struct PlainKey {
    unsigned long keysym;
    int virtualKey;
};

// A keypad key has two codes: its digit (NumLock on) and the navigation key
// it doubles as (NumLock off). Either keysym names the key, whichever the
// layout puts on level 0.
struct KeypadKey {
    unsigned long digitKeysym;
    unsigned long navigationKeysym;
    int digitKey;
    int navigationKey;
};

const int vkClear = 0x0C;  // keypad 5 with NumLock off

const PlainKey plainKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_Pause, VK_PAUSE},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_KP_Enter, VK_RETURN},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Divide, VK_DIVIDE},
    // The OEM keys by their US legends; layouts that put the plus sign on
    // the unshifted level still give the plus key.
    {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_less, VK_OEM_102},
};

const KeypadKey keypadKeys[] = {
    {XK_KP_0, XK_KP_Insert, VK_NUMPAD0, VK_INSERT},
    {XK_KP_1, XK_KP_End, VK_NUMPAD1, VK_END},
    {XK_KP_2, XK_KP_Down, VK_NUMPAD2, VK_DOWN},
    {XK_KP_3, XK_KP_Next, VK_NUMPAD3, VK_NEXT},
    {XK_KP_4, XK_KP_Left, VK_NUMPAD4, VK_LEFT},
    {XK_KP_5, XK_KP_Begin, VK_NUMPAD5, vkClear},
    {XK_KP_6, XK_KP_Right, VK_NUMPAD6, VK_RIGHT},
    {XK_KP_7, XK_KP_Home, VK_NUMPAD7, VK_HOME},
    {XK_KP_8, XK_KP_Up, VK_NUMPAD8, VK_UP},
    {XK_KP_9, XK_KP_Prior, VK_NUMPAD9, VK_PRIOR},
    {XK_KP_Decimal, XK_KP_Delete, VK_DECIMAL, VK_DELETE},
};

int DigitOfKeysym(unsigned long keysym)
{
    return keysym >= XK_0 && keysym <= XK_9 ? static_cast<int>(keysym - XK_0) + '0' : 0;
}

}  // namespace

int VirtualKeyFromKey(const KeyOnLayout& key, bool numLock)
{
    const char* name = key.name ? key.name : "";
    if (int digit = NumberRowKey(name))
        return digit;
    if (int virtualKey = VirtualKeyFromKeysym(key.plain, numLock))
        return virtualKey;
    // Without key names: a number row that types other characters unshifted
    // still has its digits on the Shift level.
    if (!*name) {
        if (int digit = DigitOfKeysym(key.shifted))
            return digit;
    }
    return UsKeyAtPlace(name);
}

int VirtualKeyFromKeysym(unsigned long keysym, bool numLock)
{
    // Digits and letters are their ASCII capitals.
    if (int digit = DigitOfKeysym(keysym))
        return digit;
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<int>(keysym - XK_a) + 'A';
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<int>(keysym - XK_A) + 'A';
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<int>(keysym - XK_F1) + VK_F1;
    for (const KeypadKey& key : keypadKeys) {
        if (keysym == key.digitKeysym || keysym == key.navigationKeysym)
            return numLock ? key.digitKey : key.navigationKey;
    }
    for (const PlainKey& key : plainKeys) {
        if (keysym == key.keysym)
            return key.virtualKey;
    }
    return 0;
}
