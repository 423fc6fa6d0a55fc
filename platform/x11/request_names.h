// The names of X requests for error reports, from what Xlib knows of the
// connection; no request is made, so these can be used inside an error
// handler. Kept apart from the layer's common header, since Xlib's private
// header they need clashes with the Win32 types.
#ifndef TEXFILTER_PLATFORM_X11_REQUEST_NAMES_H
#define TEXFILTER_PLATFORM_X11_REQUEST_NAMES_H

#include <X11/Xlib.h>

// The extension whose major opcode this is, among those Xlib has set up on
// the connection; null for a core request or an extension Xlib does not know.
const char* X11ExtensionName(Display* display, int major);

#endif
