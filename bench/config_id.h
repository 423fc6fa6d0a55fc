// Which GLX config texfilter drew with, for the floor to take the same.
#ifndef TEXFILTER_BENCH_CONFIG_ID_H
#define TEXFILTER_BENCH_CONFIG_ID_H

#include <X11/Xlib.h>

// The GLX_FBCONFIG_ID of the config behind texfilter's pixel format number
// (the "...choosed PFD=N" of its log): texfilter numbers from 1, in the
// server's order, the configs that draw to a window in RGBA on the main
// plane. 0 when there is no such format.
int ConfigIdOfPixelFormat(Display* display, int format);

#endif
