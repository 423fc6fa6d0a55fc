// Pixel formats whatever the window system: what a format offers, how a
// request is matched against the formats, and how a format is described.
// The backend reads the attributes (x11/wgl.cpp from the GLX framebuffer
// configs).
#ifndef TEXFILTER_PLATFORM_WIN32_PIXEL_FORMAT_CHOICE_H
#define TEXFILTER_PLATFORM_WIN32_PIXEL_FORMAT_CHOICE_H

#include "platform/win32.h"

#include <functional>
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

// The fields of FormatAttributes, in the groups a reader fills them in.
// PFD_DRAW_TO_WINDOW, PFD_SUPPORT_OPENGL and `rgba` are known without one.
const unsigned kDoubleBufferField = 1u << 0;  // PFD_DOUBLEBUFFER of flags
const unsigned kStereoField = 1u << 1;        // PFD_STEREO of flags
const unsigned kSwapField = 1u << 2;          // PFD_SWAP_* of flags
const unsigned kSpeedField = 1u << 3;         // slow
const unsigned kColourFields = 1u << 4;       // colorBits, redBits, greenBits, blueBits
const unsigned kAlphaField = 1u << 5;
const unsigned kAccumFields = 1u << 6;  // the four accumulation sizes
const unsigned kDepthField = 1u << 7;
const unsigned kStencilField = 1u << 8;
const unsigned kAuxField = 1u << 9;
const unsigned kSamplesField = 1u << 10;
const unsigned kShiftFields = 1u << 11;  // the four shifts
const unsigned kEveryField = (1u << 12) - 1;

// Gives the format at a 0-based index with at least the given fields
// filled in; a choice asks only for what decides between the formats still
// in the running, so a reader that reads on demand reads little.
typedef std::function<const FormatAttributes&(int index, unsigned fields)> FormatReader;

// The 1-based index of the format closest to the request among `count`
// formats, 0 when none has the flags the request needs.
int ChooseFormatIndex(const PIXELFORMATDESCRIPTOR& request, int count, const FormatReader& read);
// The same over formats whose every field is known.
int ChooseFormatIndex(const PIXELFORMATDESCRIPTOR& request, const std::vector<FormatAttributes>& formats);

// Whether the format, its every field but the shifts known, is as good as
// any can be for the request: it has the flags the request needs and loses
// nothing in any tier (exactly the bits asked of every buffer, the colour
// asked, no multisampling, not slow, the buffering and stereo asked). The
// first such format is the choice, whatever the others are, so a reader
// that can find the formats that may be perfect need weigh no other.
bool IsPerfectFormat(const PIXELFORMATDESCRIPTOR& request, const FormatAttributes& format);
// The fields IsPerfectFormat reads.
const unsigned kPerfectionFields = kEveryField & ~(kShiftFields | kSwapField);

// The record DescribePixelFormat gives for a format.
PIXELFORMATDESCRIPTOR DescribeFormat(const FormatAttributes& format);

#endif
