// The choice of a pixel format. Formats that lack a flag the request needs
// are out; the rest are ranked in tiers, each deciding only between formats
// equal in the tiers before it, and the first format wins a tie, so the same
// request gets the same format on every run.
#include "platform/win32/pixel_format_choice.h"

#include <algorithm>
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
    DWORD flags;
};

// The buffers a request can ask for.
enum Buffer { kAlpha, kDepth, kStencil, kAccum, kAux, kBufferCount };

static const unsigned bufferFields[kBufferCount] = {kAlphaField, kDepthField, kStencilField, kAccumFields, kAuxField};

static int Asked(const Wanted& want, int buffer)
{
    const int asked[kBufferCount] = {want.alphaBits, want.depthBits, want.stencilBits, want.accumBits, want.auxBuffers};
    return asked[buffer];
}

static int Got(const FormatAttributes& format, int buffer)
{
    const int got[kBufferCount] = {format.alphaBits, format.depthBits, format.stencilBits, AccumBits(format),
                                   format.auxBuffers};
    return got[buffer];
}

// The tiers, each deciding only between formats equal in those before it:
// buffers asked for and missing, a slow format, the distance in colour, too
// few bits in a buffer asked for, buffers nobody asked for, bits beyond
// those asked, and single or double buffering and stereo other than asked.
enum Tier { kMissing, kSlow, kColour, kShortfall, kUnasked, kExcess, kLayout, kTierCount };

static unsigned TierFields(int tier, const Wanted& want)
{
    unsigned asked = 0, every = 0;
    for (int buffer = 0; buffer < kBufferCount; ++buffer) {
        every |= bufferFields[buffer];
        if (Asked(want, buffer) > 0)
            asked |= bufferFields[buffer];
    }
    switch (tier) {
    case kMissing:
    case kShortfall:
        return asked;
    case kSlow:
        return kSpeedField;
    case kColour:
        return want.colorBits ? kColourFields : 0u;
    case kUnasked:
        return kSamplesField | (want.accumBits == 0 ? kAccumFields : 0u);
    case kExcess:
        return every;
    default:
        return kDoubleBufferField | kStereoField;
    }
}

static long TierValue(int tier, const Wanted& want, const FormatAttributes& format)
{
    long value = 0;
    switch (tier) {
    case kMissing:
        for (int buffer = 0; buffer < kBufferCount; ++buffer)
            value += Asked(want, buffer) > 0 && Got(format, buffer) == 0;
        return value;
    case kSlow:
        return format.slow;
    case kColour:
        // A 32-bit request means 8 bits per channel, as on a Win32 desktop
        // of 32 bits per pixel: padding and alpha count in colorBits but not
        // in the channels. No colour bits asked means any.
        if (want.colorBits == 0)
            return 0;
        return std::abs(want.colorBits - format.colorBits) +
               std::abs(std::min(want.colorBits, 24) - (format.redBits + format.greenBits + format.blueBits));
    case kShortfall:
        for (int buffer = 0; buffer < kBufferCount; ++buffer) {
            int got = Got(format, buffer);
            if (got > 0 && got < Asked(want, buffer))
                value += Square(Asked(want, buffer) - got);
        }
        return value;
    case kUnasked:
        return (want.accumBits == 0 && AccumBits(format) > 0) + (format.samples > 0);
    case kExcess:
        for (int buffer = 0; buffer < kBufferCount; ++buffer) {
            int got = Got(format, buffer);
            if (got >= Asked(want, buffer))
                value += Square(got - Asked(want, buffer));
        }
        return value;
    default:
        return ((want.flags ^ format.flags) & (PFD_DOUBLEBUFFER | PFD_STEREO)) != 0;
    }
}

static Wanted WantedOf(const PIXELFORMATDESCRIPTOR& request)
{
    return {request.cColorBits, request.cAlphaBits,  request.cDepthBits, request.cStencilBits,
            request.cAccumBits, request.cAuxBuffers, request.dwFlags};
}

// Whether the format has every flag the request needs and its pixel type.
static bool Qualifies(const PIXELFORMATDESCRIPTOR& request, const FormatAttributes& format)
{
    DWORD needs = request.dwFlags & requiredFlags;
    return (format.flags & needs) == needs && format.rgba == (request.iPixelType == PFD_TYPE_RGBA);
}

int ChooseFormatIndex(const PIXELFORMATDESCRIPTOR& request, int count, const FormatReader& read)
{
    Wanted want = WantedOf(request);
    DWORD needs = request.dwFlags & requiredFlags;
    unsigned needFields =
        (needs & PFD_DOUBLEBUFFER ? kDoubleBufferField : 0u) | (needs & PFD_STEREO ? kStereoField : 0u);
    std::vector<int> running;
    for (int i = 0; i < count; ++i) {
        if (Qualifies(request, read(i, needFields)))
            running.push_back(i);
    }
    for (int tier = 0; tier < kTierCount && running.size() > 1; ++tier) {
        unsigned fields = TierFields(tier, want);
        std::vector<int> best;
        long bestValue = 0;
        for (int i : running) {
            long value = TierValue(tier, want, read(i, fields));
            if (best.empty() || value < bestValue) {
                best.clear();
                bestValue = value;
            }
            if (value == bestValue)
                best.push_back(i);
        }
        running.swap(best);
    }
    return running.empty() ? 0 : running.front() + 1;
}

int ChooseFormatIndex(const PIXELFORMATDESCRIPTOR& request, const std::vector<FormatAttributes>& formats)
{
    return ChooseFormatIndex(request, static_cast<int>(formats.size()),
                             [&formats](int index, unsigned) -> const FormatAttributes& { return formats[index]; });
}

bool IsPerfectFormat(const PIXELFORMATDESCRIPTOR& request, const FormatAttributes& format)
{
    Wanted want = WantedOf(request);
    if (!Qualifies(request, format))
        return false;
    for (int tier = 0; tier < kTierCount; ++tier)
        if (TierValue(tier, want, format) != 0)
            return false;
    return true;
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
