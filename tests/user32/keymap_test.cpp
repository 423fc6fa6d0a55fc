// What a key gives the program, checked as a user would meet it: the codes
// of the eight keys it reads, whatever NumLock, Shift or the layout; the
// keypad under NumLock; the keys that close a window; and that no other key
// is taken for one of the eight.
#include "platform/x11/keymap.h"

#include "platform/win32.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>

namespace {

// The keys the program turns and moves the view by, and their codes.
struct ProgramKey {
    unsigned long keysym;
    int virtualKey;
};

const ProgramKey kProgramKeys[] = {
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN},
    {XK_1, '1'},        {XK_2, '2'},    {XK_KP_Add, VK_ADD},  {XK_KP_Subtract, VK_SUBTRACT},
};

TEST(ProgramKeys, GiveTheirCodesWithNumLockOnAndOff)
{
    for (const ProgramKey& key : kProgramKeys) {
        for (bool numLock : {false, true}) {
            EXPECT_EQ(VirtualKeyFromKeysym(key.keysym, numLock), key.virtualKey)
                << "keysym 0x" << std::hex << key.keysym << " NumLock " << numLock;
        }
    }
}

// A keypad key is its digit with NumLock on and the key printed below the
// digit with it off, as on a PC keyboard, whichever of its two keysyms the
// layout puts first: with NumLock off keypad 8, 4, 6 and 2 are the arrows
// and turn the view, with it on they do nothing.
struct KeypadKey {
    unsigned long digit, navigation;
    int withNumLock;
    unsigned long sameAsWithout;  // the key of the main block it is then; 0: Clear
};

TEST(Keypad, FollowsNumLock)
{
    const KeypadKey keys[] = {
        {XK_KP_0, XK_KP_Insert, VK_NUMPAD0, XK_Insert},
        {XK_KP_1, XK_KP_End, VK_NUMPAD1, XK_End},
        {XK_KP_2, XK_KP_Down, VK_NUMPAD2, XK_Down},
        {XK_KP_3, XK_KP_Next, VK_NUMPAD3, XK_Next},
        {XK_KP_4, XK_KP_Left, VK_NUMPAD4, XK_Left},
        {XK_KP_5, XK_KP_Begin, VK_NUMPAD5, 0},
        {XK_KP_6, XK_KP_Right, VK_NUMPAD6, XK_Right},
        {XK_KP_7, XK_KP_Home, VK_NUMPAD7, XK_Home},
        {XK_KP_8, XK_KP_Up, VK_NUMPAD8, XK_Up},
        {XK_KP_9, XK_KP_Prior, VK_NUMPAD9, XK_Prior},
        {XK_KP_Decimal, XK_KP_Delete, VK_DECIMAL, XK_Delete},
    };
    const int clear = 0x0C;
    for (const KeypadKey& key : keys) {
        const int without = key.sameAsWithout ? VirtualKeyFromKeysym(key.sameAsWithout, false) : clear;
        EXPECT_NE(without, 0);
        for (unsigned long keysym : {key.digit, key.navigation}) {
            SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << keysym);
            EXPECT_EQ(VirtualKeyFromKeysym(keysym, true), key.withNumLock);
            EXPECT_EQ(VirtualKeyFromKeysym(keysym, false), without);
        }
    }
}

// Every keysym of the keyboard's and Latin-1's ranges, with NumLock on and
// off: only the program's own keys, and the keypad's arrows without NumLock,
// give the codes it reads. The main keyboard's plus and minus are not the
// keypad's; neither are the keypad's digits the number row's.
TEST(OtherKeys, NeverGiveTheProgramsCodes)
{
    std::map<unsigned long, int> withNumLock;
    for (const ProgramKey& key : kProgramKeys)
        withNumLock[key.keysym] = key.virtualKey;
    std::map<unsigned long, int> withoutNumLock = withNumLock;
    for (const ProgramKey& arrow : {ProgramKey{XK_KP_Left, VK_LEFT},
                                    {XK_KP_4, VK_LEFT},
                                    {XK_KP_Up, VK_UP},
                                    {XK_KP_8, VK_UP},
                                    {XK_KP_Right, VK_RIGHT},
                                    {XK_KP_6, VK_RIGHT},
                                    {XK_KP_Down, VK_DOWN},
                                    {XK_KP_2, VK_DOWN}})
        withoutNumLock[arrow.keysym] = arrow.virtualKey;
    for (bool numLock : {false, true}) {
        std::map<unsigned long, int> seen;
        for (unsigned long keysym = 0; keysym <= 0xFFFF; ++keysym) {
            int code = VirtualKeyFromKeysym(keysym, numLock);
            for (const ProgramKey& key : kProgramKeys) {
                if (code == key.virtualKey)
                    seen[keysym] = code;
            }
        }
        EXPECT_EQ(seen, numLock ? withNumLock : withoutNumLock) << "NumLock " << numLock;
    }
}

// Alt+F4 closes a window and F10 or Alt make a key a system key: both Alt
// keys are Alt, and a key without a code makes no message at all.
TEST(OtherKeys, AltAndTheFunctionKeysAreThemselves)
{
    EXPECT_EQ(VirtualKeyFromKeysym(XK_F4, false), VK_F4);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_F10, false), VK_F10);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_Alt_L, false), VK_MENU);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_Alt_R, false), VK_MENU);
    for (unsigned long none : {0ul, static_cast<unsigned long>(XK_VoidSymbol), static_cast<unsigned long>(XK_eacute)})
        EXPECT_EQ(VirtualKeyFromKeysym(none, false), 0) << "keysym 0x" << std::hex << none;
}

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

// The program's keys 1 and 2 are the number row's, digits on every layout,
// also where it types other characters unshifted and the digit needs Shift;
// no other key of a layout is taken for them, nor for the keypad's plus
// and minus. The keypad and the arrows are the same on every layout.
const LayoutKeyRow layoutKeyRows[] = {
    {"us", "AE01", XK_1, XK_exclam, false, '1'},
    {"us", "AE02", XK_2, XK_at, false, '2'},
    {"fr", "AE01", XK_ampersand, XK_1, false, '1'},
    {"fr", "AE02", XK_eacute, XK_2, false, '2'},
    {"be", "AE02", XK_eacute, XK_2, false, '2'},
    {"cz", "AE01", XK_plus, XK_1, false, '1'},  // not the plus key
    {"cz", "AE02", XK_ecaron, XK_2, false, '2'},
    {"de", "AE01", XK_1, XK_exclam, false, '1'},
    {"ru", "AE03", XK_3, XK_numerosign, false, '3'},
    {"fr", "AE10", XK_agrave, XK_0, false, '0'},
    // A server without key names: the digit on the Shift level.
    {"fr", "", XK_ampersand, XK_1, false, '1'},
    {"us", "", XK_1, XK_exclam, false, '1'},
    // Beside the number row, not in it; plus and minus of the main block.
    {"de", "AE11", XK_ssharp, XK_question, false, VK_OEM_MINUS},
    {"us", "AE11", XK_minus, XK_underscore, false, VK_OEM_MINUS},
    {"us", "AE12", XK_equal, XK_plus, false, VK_OEM_PLUS},
    {"de", "AD12", XK_plus, XK_asterisk, false, VK_OEM_PLUS},
    // Another script: the US key at that place, never one of the program's.
    {"ru", "AD01", XK_Cyrillic_shorti, XK_Cyrillic_SHORTI, false, 'Q'},
    {"ru", "AB08", XK_Cyrillic_be, XK_Cyrillic_BE, false, VK_OEM_COMMA},
    {"fr", "KP1", XK_KP_End, XK_KP_1, true, VK_NUMPAD1},
    {"fr", "KP1", XK_KP_End, XK_KP_1, false, VK_END},
    {"de", "KPAD", XK_KP_Add, XK_KP_Add, false, VK_ADD},
    {"cz", "KPSU", XK_KP_Subtract, XK_KP_Subtract, true, VK_SUBTRACT},
    {"fr", "LEFT", XK_Left, XK_Left, false, VK_LEFT},
    // Nothing known about the key.
    {"fr", "", XK_eacute, XK_section, false, 0},
    {"fr", "I120", 0, 0, false, 0},
};

TEST(LayoutKeys, GiveTheProgramsKeysOnEveryLayout)
{
    for (const LayoutKeyRow& row : layoutKeyRows) {
        KeyOnLayout key = {row.name, row.plain, row.shifted};
        EXPECT_EQ(VirtualKeyFromKey(key, row.numLock), row.virtualKey)
            << row.layout << " " << row.name << " keysym 0x" << std::hex << row.plain;
    }
}

}  // namespace
