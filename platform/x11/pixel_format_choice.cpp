// The choice of a pixel format. Formats that lack a flag the request needs
// are out; the rest are ranked in tiers, each deciding only between formats
// equal in the tiers before it, and the first format wins a tie, so the same
// request gets the same format on every run.
#include "pixel_format_choice.h"

#include <algorithm>
#include <array>
#include <cstdlib>

// The flags a request can make a condition. PFD_DRAW_TO_BITMAP and
// PFD_SUPPORT_GDI are among them: no GLX config offers them.
static const DWORD requiredFlags =
    PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_STEREO;

static int AccumBits(const FormatAttributes& format)
{
    return format.accumRedBits + format.accumGreenBits + format.accumBlueBits + format.accumAlphaBits;
}

static long Square(long value)
{
    return value * value;
}

// What the request asks for, in the units of FormatAttributes.
struct Wanted {
    int colorBits, alphaBits, depthBits, stencilBits, accumBits, auxBuffers;
};

typedef std::array<long, 7> Score;

static Score ScoreFormat(const Wanted& want, DWORD requestFlags, const FormatAttributes& format)
{
    const int got[] = {format.alphaBits, format.depthBits, format.stencilBits, AccumBits(format), format.auxBuffers};
    const int asked[] = {want.alphaBits, want.depthBits, want.stencilBits, want.accumBits, want.auxBuffers};
    long missing = 0, shortfall = 0, excess = 0;
    for (int i = 0; i < 5; ++i) {
        if (asked[i] > 0 && got[i] == 0)
            ++missing;
        else if (got[i] < asked[i])
            shortfall += Square(asked[i] - got[i]);
        else
            excess += Square(got[i] - asked[i]);
    }
    // A 32-bit request means 8 bits per channel, as on a Win32 desktop of 32
    // bits per pixel: padding and alpha count in colorBits but not in the
    // channels. No colour bits asked means any.
    int rgbBits = format.redBits + format.greenBits + format.blueBits;
    long colour = want.colorBits == 0 ? 0
                : std::abs(want.colorBits - format.colorBits) + std::abs(std::min(want.colorBits, 24) - rgbBits);
    long unasked = (want.accumBits == 0 && AccumBits(format) > 0) + (format.samples > 0);
    DWORD buffering = PFD_DOUBLEBUFFER | PFD_STEREO;
    long layout = ((requestFlags ^ format.flags) & buffering) != 0;
    return {missing, format.slow ? 1 : 0, colour, shortfall, unasked, excess, layout};
}

int ChooseFormatIndex(const PIXELFORMATDESCRIPTOR& request, const std::vector<FormatAttributes>& formats)
{
    Wanted want = {request.cColorBits,   request.cAlphaBits,   request.cDepthBits,
                   request.cStencilBits, request.cAccumBits,   request.cAuxBuffers};
    DWORD needs = request.dwFlags & requiredFlags;
    bool wantRgba = request.iPixelType == PFD_TYPE_RGBA;
    int best = 0;
    Score bestScore = {};
    for (size_t i = 0; i < formats.size(); ++i) {
        const FormatAttributes& format = formats[i];
        if ((format.flags & needs) != needs || format.rgba != wantRgba)
            continue;
        Score score = ScoreFormat(want, request.dwFlags, format);
        if (best == 0 || score < bestScore) {
            best = static_cast<int>(i) + 1;
            bestScore = score;
        }
    }
    return best;
}

static BYTE Byte(int value)
{
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

PIXELFORMATDESCRIPTOR DescribeFormat(const FormatAttributes& format)
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    // A slow config is the analogue of the system's own software formats.
    pfd.dwFlags = format.flags | (format.slow ? PFD_GENERIC_FORMAT : 0);
    pfd.iPixelType = format.rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    pfd.cColorBits = Byte(format.colorBits);
    pfd.cRedBits = Byte(format.redBits);
    pfd.cRedShift = Byte(format.redShift);
    pfd.cGreenBits = Byte(format.greenBits);
    pfd.cGreenShift = Byte(format.greenShift);
    pfd.cBlueBits = Byte(format.blueBits);
    pfd.cBlueShift = Byte(format.blueShift);
    pfd.cAlphaBits = Byte(format.alphaBits);
    pfd.cAlphaShift = Byte(format.alphaShift);
    pfd.cAccumBits = Byte(AccumBits(format));
    pfd.cAccumRedBits = Byte(format.accumRedBits);
    pfd.cAccumGreenBits = Byte(format.accumGreenBits);
    pfd.cAccumBlueBits = Byte(format.accumBlueBits);
    pfd.cAccumAlphaBits = Byte(format.accumAlphaBits);
    pfd.cDepthBits = Byte(format.depthBits);
    pfd.cStencilBits = Byte(format.stencilBits);
    pfd.cAuxBuffers = Byte(format.auxBuffers);
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}
