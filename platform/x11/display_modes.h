// What the message pump needs of the display-mode code: the screen's changes
// that RandR reports, which the pump reads along with every other event.
#ifndef TEXFILTER_PLATFORM_X11_DISPLAY_MODES_H
#define TEXFILTER_PLATFORM_X11_DISPLAY_MODES_H

#include "platform/x11/connection.h"

// Takes in an event that tells of a change of the screen's modes, outputs or
// size (1), so that the screen is read again when next asked about; 0 for
// any other event.
int X11ScreenEvent(const XEvent* event);

#endif
