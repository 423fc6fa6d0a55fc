// The keyboard as the program's connection sees it: the modifiers that are
// Alt and NumLock, the XKB names of the physical keys, and the virtual-key
// code of a key on the layout in force. Set up once a window exists, and
// read again after a MappingNotify (another layout).
#ifndef TEXFILTER_PLATFORM_X11_KEYBOARD_H
#define TEXFILTER_PLATFORM_X11_KEYBOARD_H

#include "platform/win32/message_queue.h"
#include "platform/x11/connection.h"

void X11PrepareKeyboard(Display* display);
void X11KeyboardMappingChanged(const XMappingEvent* event);

// The stroke a key event is: its virtual-key code is that of the physical
// key in the active layout, which Shift, Ctrl and Caps Lock never change,
// the keypad's following NumLock. False for a key without a code.
bool X11KeyStrokeOf(const XKeyEvent* event, KeyStroke* stroke);

#endif
