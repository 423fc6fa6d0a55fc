// The keysym table, one row per key: the keysym a key gives unshifted,
// NumLock, and the virtual-key code Win32 gives for that key.
#include "platform/x11/keymap.h"

#include "platform/win32.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

struct KeyRow {
    unsigned long keysym;
    bool numLock;
    int virtualKey;
};

const KeyRow keyRows[] = {
    // The program's own keys.
    {XK_Left, false, VK_LEFT},
    {XK_Right, false, VK_RIGHT},
    {XK_Up, false, VK_UP},
    {XK_Down, false, VK_DOWN},
    {XK_1, false, '1'},
    {XK_2, true, '2'},
    {XK_KP_Add, true, VK_ADD},
    {XK_KP_Add, false, VK_ADD},
    {XK_KP_Subtract, true, VK_SUBTRACT},
    {XK_KP_Subtract, false, VK_SUBTRACT},
    // Digits and letters: the unshifted keysym gives the ASCII capital, so
    // Shift+1 and Shift+a give what 1 and a give.
    {XK_0, false, '0'},
    {XK_9, false, '9'},
    {XK_a, false, 'A'},
    {XK_z, false, 'Z'},
    {XK_Q, false, 'Q'},
    // The keypad follows NumLock, whichever keysym the layout puts first.
    {XK_KP_End, true, VK_NUMPAD1},
    {XK_KP_End, false, VK_END},
    {XK_KP_1, true, VK_NUMPAD1},
    {XK_KP_1, false, VK_END},
    {XK_KP_Insert, true, VK_NUMPAD0},
    {XK_KP_Insert, false, VK_INSERT},
    {XK_KP_Down, true, VK_NUMPAD2},
    {XK_KP_Next, false, VK_NEXT},
    {XK_KP_Left, false, VK_LEFT},
    {XK_KP_Begin, true, VK_NUMPAD5},
    {XK_KP_Begin, false, 0x0C},
    {XK_KP_Right, false, VK_RIGHT},
    {XK_KP_Home, false, VK_HOME},
    {XK_KP_Up, true, VK_NUMPAD8},
    {XK_KP_Prior, true, VK_NUMPAD9},
    {XK_KP_Delete, true, VK_DECIMAL},
    {XK_KP_Delete, false, VK_DELETE},
    {XK_KP_Decimal, true, VK_DECIMAL},
    {XK_KP_Multiply, false, VK_MULTIPLY},
    {XK_KP_Divide, true, VK_DIVIDE},
    {XK_KP_Enter, false, VK_RETURN},
    {XK_KP_Separator, true, VK_SEPARATOR},
    // The main keyboard's plus and minus are OEM keys, not the keypad's.
    {XK_equal, false, VK_OEM_PLUS},
    {XK_plus, false, VK_OEM_PLUS},
    {XK_minus, false, VK_OEM_MINUS},
    {XK_semicolon, false, VK_OEM_1},
    {XK_comma, false, VK_OEM_COMMA},
    {XK_period, false, VK_OEM_PERIOD},
    {XK_slash, false, VK_OEM_2},
    {XK_grave, false, VK_OEM_3},
    {XK_bracketleft, false, VK_OEM_4},
    {XK_backslash, false, VK_OEM_5},
    {XK_bracketright, false, VK_OEM_6},
    {XK_apostrophe, false, VK_OEM_7},
    {XK_less, false, VK_OEM_102},
    {XK_F1, false, VK_F1},
    {XK_F4, false, VK_F4},
    {XK_F12, false, VK_F12},
    {XK_F13, false, 0},
    // Modifiers: one code for the left and right key.
    {XK_Shift_L, false, VK_SHIFT},
    {XK_Shift_R, false, VK_SHIFT},
    {XK_Control_L, false, VK_CONTROL},
    {XK_Control_R, false, VK_CONTROL},
    {XK_Alt_L, false, VK_MENU},
    {XK_Alt_R, false, VK_MENU},
    {XK_Num_Lock, true, VK_NUMLOCK},
    {XK_Caps_Lock, false, VK_CAPITAL},
    {XK_Escape, false, VK_ESCAPE},
    {XK_Return, false, VK_RETURN},
    {XK_space, false, VK_SPACE},
    {XK_Tab, false, VK_TAB},
    {XK_ISO_Left_Tab, false, VK_TAB},
    {XK_BackSpace, false, VK_BACK},
    {XK_Home, false, VK_HOME},
    {XK_End, true, VK_END},
    {XK_Prior, false, VK_PRIOR},
    {XK_Next, false, VK_NEXT},
    {XK_Insert, false, VK_INSERT},
    {XK_Delete, true, VK_DELETE},
    {XK_Pause, false, VK_PAUSE},
    {XK_Print, false, VK_SNAPSHOT},
    {XK_Super_L, false, VK_LWIN},
    {XK_Menu, false, VK_APPS},
    // Keys without a code.
    {XK_VoidSymbol, false, 0},
    {0, false, 0},  // NoSymbol
    {XK_eacute, false, 0},
};

// One physical key on one layout: its XKB name and the keysyms of its
// first two levels, as the layout has them, and Win32's code for it.
struct LayoutKeyRow {
    const char* layout;
    const char* name;
    unsigned long plain;
    unsigned long shifted;
    bool numLock;
    int virtualKey;
};

const LayoutKeyRow layoutKeyRows[] = {
    // The program's keys 1 and 2: the number row gives digits on every
    // layout, also where it types other characters unshifted.
    {"us", "AE01", XK_1, XK_exclam, false, '1'},
    {"us", "AE02", XK_2, XK_at, false, '2'},
    {"fr", "AE01", XK_ampersand, XK_1, false, '1'},
    {"fr", "AE02", XK_eacute, XK_2, false, '2'},
    {"fr", "AE10", XK_agrave, XK_0, false, '0'},
    {"be", "AE02", XK_eacute, XK_2, false, '2'},
    {"cz", "AE01", XK_plus, XK_1, false, '1'},  // not the plus key
    {"cz", "AE02", XK_ecaron, XK_2, false, '2'},
    {"de", "AE01", XK_1, XK_exclam, false, '1'},
    {"ru", "AE03", XK_3, XK_numerosign, false, '3'},
    // A server without key names: the digit on the Shift level.
    {"fr", "", XK_ampersand, XK_1, false, '1'},
    {"us", "", XK_1, XK_exclam, false, '1'},
    // Letters are the layout's own: AZERTY's A and Q, QWERTZ's Y and Z.
    {"us", "AD01", XK_q, XK_Q, false, 'Q'},
    {"fr", "AD01", XK_a, XK_A, false, 'A'},
    {"fr", "AC01", XK_q, XK_Q, false, 'Q'},
    {"fr", "AC10", XK_m, XK_M, false, 'M'},
    {"de", "AD06", XK_z, XK_Z, false, 'Z'},
    {"de", "AB01", XK_y, XK_Y, false, 'Y'},
    {"cz", "AB01", XK_y, XK_Y, false, 'Y'},
    // Another script: the US key at that place, as Win32 layouts give it.
    {"ru", "AD01", XK_Cyrillic_shorti, XK_Cyrillic_SHORTI, false, 'Q'},
    {"ru", "AB08", XK_Cyrillic_be, XK_Cyrillic_BE, false, VK_OEM_COMMA},
    {"de", "AE11", XK_ssharp, XK_question, false, VK_OEM_MINUS},  // beside the number row, not in it
    // OEM keys the layout puts elsewhere keep their symbol's code.
    {"fr", "AB08", XK_semicolon, XK_period, false, VK_OEM_1},
    {"de", "AB10", XK_minus, XK_underscore, false, VK_OEM_MINUS},
    // The keypad follows NumLock on every layout.
    {"fr", "KP1", XK_KP_End, XK_KP_1, true, VK_NUMPAD1},
    {"fr", "KP1", XK_KP_End, XK_KP_1, false, VK_END},
    {"de", "KPAD", XK_KP_Add, XK_KP_Add, false, VK_ADD},
    {"cz", "KPSU", XK_KP_Subtract, XK_KP_Subtract, true, VK_SUBTRACT},
    // Arrows keep their codes.
    {"fr", "LEFT", XK_Left, XK_Left, false, VK_LEFT},
    // Nothing known about the key.
    {"fr", "", XK_eacute, XK_section, false, 0},
    {"fr", "I120", 0, 0, false, 0},
};

TEST(LayoutKeys, GiveWin32VirtualKeysOnEveryLayout)
{
    for (const LayoutKeyRow& row : layoutKeyRows) {
        KeyOnLayout key = {row.name, row.plain, row.shifted};
        EXPECT_EQ(VirtualKeyFromKey(key, row.numLock), row.virtualKey)
            << row.layout << " " << row.name << " keysym 0x" << std::hex << row.plain;
    }
}

TEST(KeysymTable, GivesWin32VirtualKeys)
{
    for (const KeyRow& row : keyRows) {
        EXPECT_EQ(VirtualKeyFromKeysym(row.keysym, row.numLock), row.virtualKey)
            << "keysym 0x" << std::hex << row.keysym << " NumLock " << row.numLock;
    }
}

}  // namespace
