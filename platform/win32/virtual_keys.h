// The virtual-key codes of keys by their places on the keyboard, where
// Win32 gives a key the code of its place rather than of what the layout
// types there. Places go by their XKB names ("AE01", the number row's first
// key), which the window system gives (X's XKB; under Wayland the same
// names). Pure: no server is needed.
#ifndef TEXFILTER_PLATFORM_WIN32_VIRTUAL_KEYS_H
#define TEXFILTER_PLATFORM_WIN32_VIRTUAL_KEYS_H

// '1' to '9' and '0' for the number row's keys, AE01 to AE10, whatever the
// layout types on them; 0 for any other place.
int NumberRowKey(const char* name);

// The code of the US layout's key at the place: what Win32 layouts of
// other scripts give a key whose symbol has no code of its own (a Cyrillic
// letter). 0 for a place without one; the number row is not among them.
int UsKeyAtPlace(const char* name);

#endif
