// The one table from X keysyms to Win32 virtual-key codes, and the rule that
// gives a physical key its code on any layout, by its place where Win32 goes
// by place (platform/win32/virtual_keys). Pure: no server is needed, so both
// can be checked on their own.
#ifndef TEXFILTER_PLATFORM_X11_KEYMAP_H
#define TEXFILTER_PLATFORM_X11_KEYMAP_H

// The virtual-key code of a key, given the keysym of its unshifted level
// (level 0 of group 0, so Shift and Ctrl never change the code) and whether
// NumLock is on. Keypad keys follow NumLock as on a PC keyboard: the digit
// with it on, the navigation key printed below the digit with it off.
// 0 for a key that has no code.
int VirtualKeyFromKeysym(unsigned long keysym, bool numLock);

// What the active layout puts on one physical key: the key's XKB name (such
// as "AE01", the number row's first key; empty when the server has none),
// and the keysyms of its first level and of its Shift level.
struct KeyOnLayout {
    const char* name;
    unsigned long plain;
    unsigned long shifted;
};

// The virtual-key code Win32 gives the key, whatever the layout: the
// number row's keys are '1'..'9' and '0' also where the layout types
// other characters on them unshifted (French, Czech); a letter key is the
// letter the layout puts there (German Z and Y swap places); the keypad
// follows NumLock; a key whose symbol has no code here (a Cyrillic letter)
// has the code of the US key at its place.
int VirtualKeyFromKey(const KeyOnLayout& key, bool numLock);

#endif
