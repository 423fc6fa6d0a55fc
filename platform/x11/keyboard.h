// The keyboard as the program's connection sees it: the modifiers that are
// Alt and NumLock, the XKB names of the physical keys, and the virtual-key
// code of a key on the layout in force. Set up once a window exists, and
// read again after a MappingNotify (another layout).
#ifndef TEXFILTER_PLATFORM_X11_KEYBOARD_H
#define TEXFILTER_PLATFORM_X11_KEYBOARD_H

#include "platform/x11/connection.h"

void X11PrepareKeyboard(Display* display);
void X11KeyboardMappingChanged(const XMappingEvent* event);
unsigned int X11AltMask();

// The virtual-key code Win32 gives the key of this event: that of the
// physical key in the active layout, which Shift, Ctrl and Caps Lock never
// change, the keypad's following NumLock; 0 for a key without one.
int X11VirtualKeyOf(const XKeyEvent* event);

#endif
