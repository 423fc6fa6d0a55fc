// The one table from X keysyms to Win32 virtual-key codes. Pure: no server
// is needed, so the table can be checked on its own.
#ifndef TEXFILTER_PLATFORM_X11_KEYMAP_H
#define TEXFILTER_PLATFORM_X11_KEYMAP_H

// The virtual-key code of a key, given the keysym of its unshifted level
// (level 0 of group 0, so Shift and Ctrl never change the code) and whether
// NumLock is on. Keypad keys follow NumLock as on a PC keyboard: the digit
// with it on, the navigation key printed below the digit with it off.
// 0 for a key that has no code.
int VirtualKeyFromKeysym(unsigned long keysym, bool numLock);

#endif
