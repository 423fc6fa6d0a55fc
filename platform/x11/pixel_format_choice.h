// Pixel formats without X: what a format offers, how a request is matched
// against the formats, and how a format is described. wgl.cpp reads the
// attributes from the GLX framebuffer configs.
#ifndef TEXFILTER_PLATFORM_X11_PIXEL_FORMAT_CHOICE_H
#define TEXFILTER_PLATFORM_X11_PIXEL_FORMAT_CHOICE_H

#include "../win32.h"

#include <vector>

struct FormatAttributes {
    DWORD flags;  // PFD_DRAW_TO_WINDOW, PFD_SUPPORT_OPENGL, PFD_DOUBLEBUFFER, PFD_STEREO, PFD_SWAP_*
    bool rgba;
    bool slow;      // GLX_SLOW_CONFIG
    int colorBits;  // bits per pixel of the colour buffer, padding and alpha included
    int redBits, greenBits, blueBits, alphaBits;
    int redShift, greenShift, blueShift, alphaShift;
    int accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
    int depthBits;
    int stencilBits;
    int auxBuffers;
    int samples;  // multisampling, which a Win32 request cannot ask for
};

// The 1-based index of the format closest to the request, 0 when none has
// the flags the request needs.
int ChooseFormatIndex(const PIXELFORMATDESCRIPTOR& request, const std::vector<FormatAttributes>& formats);

// The record DescribePixelFormat gives for a format.
PIXELFORMATDESCRIPTOR DescribeFormat(const FormatAttributes& format);

#endif
