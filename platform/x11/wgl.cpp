// GDI32 and WGL over GLX: pixel formats, the swap and rendering contexts.
// The pixel formats are the GLX framebuffer configs that can draw to a
// window, numbered from 1 in the server's order.
#include "platform/faults/faults.h"
#include "platform/win32/pixel_format_choice.h"
#include "platform/x11/x_windows.h"

#include <GL/glx.h>

#include <unordered_set>
#include <vector>

namespace {

// A pixel format: a GLX config and what has been read of it so far. Most
// formats are never described and only a few of their attributes weighed
// by a choice, and every read walks Mesa's list of configs, so attributes
// are read as they are first needed.
struct PixelFormat {
    GLXFBConfig config;
    unsigned known;  // FormatFields read
    FormatAttributes attributes;
};

// A visual of the screen and the bits per pixel a Win32 desktop of its
// depth reports.
struct ScreenVisual {
    XVisualInfo info;
    int bitsPerPixel;
};

}  // namespace

// A rendering context's part that is ours: its GLX context.
struct ContextBackend {
    GLXContext context;
};

static struct {
    bool formatsLoaded;
    std::vector<PixelFormat> formats;
    std::vector<ScreenVisual> visuals;
} wgl;

static int ConfigAttribute(Display* display, GLXFBConfig config, int attribute)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

static int LowestBit(unsigned long mask)
{
    return mask ? __builtin_ctzl(mask) : 0;
}

// Where the alpha bits sit in a pixel: the lowest free run of that many bits
// beside the colour channels.
static int AlphaShift(unsigned long colourMask, int alphaBits, int pixelBits)
{
    if (alphaBits <= 0)
        return 0;
    unsigned long run = (1ul << alphaBits) - 1;
    for (int shift = 0; shift + alphaBits <= pixelBits; ++shift)
        if (((run << shift) & colourMask) == 0)
            return shift;
    return 0;
}

// The screen's visuals, asked once: Xlib has them from the connection.
static void ReadVisuals(Display* display)
{
    XVisualInfo pattern = {};
    pattern.screen = X11ScreenNumber();
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &pattern, &count);
    for (int i = 0; i < count; ++i) {
        int bits = 0;
        for (const ScreenVisual& known : wgl.visuals)
            if (known.info.depth == visuals[i].depth)
                bits = known.bitsPerPixel;
        wgl.visuals.push_back({visuals[i], bits ? bits : X11BitsPerPixel(display, visuals[i].depth)});
    }
    if (visuals)
        XFree(visuals);
}

// The visual of a format's config; null for a config without one.
static const ScreenVisual* FormatVisual(Display* display, const PixelFormat& format)
{
    VisualID id = static_cast<VisualID>(ConfigAttribute(display, format.config, GLX_VISUAL_ID));
    for (const ScreenVisual& visual : wgl.visuals)
        if (visual.info.visualid == id)
            return &visual;
    return nullptr;
}

// Reads the fields of a format that are asked for and not yet known.
static const FormatAttributes& ReadFields(Display* display, PixelFormat* format, unsigned fields)
{
    unsigned missing = fields & ~format->known;
    if (!missing)
        return format->attributes;
    // The shifts are worked out from the colour and alpha sizes.
    if (missing & kShiftFields)
        missing |= (kColourFields | kAlphaField) & ~format->known;
    FormatAttributes& attributes = format->attributes;
    GLXFBConfig config = format->config;
    auto read = [&](int attribute) { return ConfigAttribute(display, config, attribute); };
    if ((missing & kDoubleBufferField) && read(GLX_DOUBLEBUFFER))
        attributes.flags |= PFD_DOUBLEBUFFER;
    if ((missing & kStereoField) && read(GLX_STEREO))
        attributes.flags |= PFD_STEREO;
    if (missing & kSwapField) {
        int swapMethod = read(GLX_SWAP_METHOD_OML);
        if (swapMethod == GLX_SWAP_COPY_OML)
            attributes.flags |= PFD_SWAP_COPY;
        else if (swapMethod == GLX_SWAP_EXCHANGE_OML)
            attributes.flags |= PFD_SWAP_EXCHANGE;
    }
    if (missing & kSpeedField)
        attributes.slow = read(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    const ScreenVisual* visual = missing & (kColourFields | kShiftFields) ? FormatVisual(display, *format) : nullptr;
    if (missing & kColourFields) {
        attributes.colorBits = visual ? visual->bitsPerPixel : 0;
        attributes.redBits = read(GLX_RED_SIZE);
        attributes.greenBits = read(GLX_GREEN_SIZE);
        attributes.blueBits = read(GLX_BLUE_SIZE);
    }
    if (missing & kAlphaField)
        attributes.alphaBits = read(GLX_ALPHA_SIZE);
    if (missing & kAccumFields) {
        attributes.accumRedBits = read(GLX_ACCUM_RED_SIZE);
        attributes.accumGreenBits = read(GLX_ACCUM_GREEN_SIZE);
        attributes.accumBlueBits = read(GLX_ACCUM_BLUE_SIZE);
        attributes.accumAlphaBits = read(GLX_ACCUM_ALPHA_SIZE);
    }
    if (missing & kDepthField)
        attributes.depthBits = read(GLX_DEPTH_SIZE);
    if (missing & kStencilField)
        attributes.stencilBits = read(GLX_STENCIL_SIZE);
    if (missing & kAuxField)
        attributes.auxBuffers = read(GLX_AUX_BUFFERS);
    if (missing & kSamplesField)
        attributes.samples = read(GLX_SAMPLE_BUFFERS) ? read(GLX_SAMPLES) : 0;
    if ((missing & kShiftFields) && visual) {
        const XVisualInfo& info = visual->info;
        attributes.redShift = LowestBit(info.red_mask);
        attributes.greenShift = LowestBit(info.green_mask);
        attributes.blueShift = LowestBit(info.blue_mask);
        attributes.alphaShift =
            AlphaShift(info.red_mask | info.green_mask | info.blue_mask, attributes.alphaBits, attributes.colorBits);
    }
    format->known |= missing;
    return attributes;
}

// The formats, found once: the server's configs do not change while it
// runs. GLX's own chooser finds the configs that draw to a window in RGBA
// at one go; they are numbered in the server's order, the order of
// glXGetFBConfigs. A Win32 pixel format is of the main plane: overlay and
// underlay configs are none.
static std::vector<PixelFormat>& Formats(Display* display)
{
    if (wgl.formatsLoaded)
        return wgl.formats;
    wgl.formatsLoaded = true;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return wgl.formats;
    // clang-format off
    const int wanted[] = {
        GLX_X_RENDERABLE, True,
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, static_cast<int>(GLX_DONT_CARE),
        GLX_STEREO, static_cast<int>(GLX_DONT_CARE),
        GLX_CONFIG_CAVEAT, static_cast<int>(GLX_DONT_CARE),
        GLX_TRANSPARENT_TYPE, static_cast<int>(GLX_DONT_CARE),
        GLX_LEVEL, 0,
        None};
    // clang-format on
    int count = 0, chosenCount = 0;
    // The first GLX call asks the server for its configs.
    X11BeginTrap();
    GLXFBConfig* configs = glXGetFBConfigs(display, X11ScreenNumber(), &count);
    GLXFBConfig* chosen = glXChooseFBConfig(display, X11ScreenNumber(), wanted, &chosenCount);
    if (X11EndTrap() != 0)
        count = chosenCount = 0;
    std::unordered_set<GLXFBConfig> window(chosen, chosen + chosenCount);
    FormatAttributes unread = {};
    unread.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    unread.rgba = true;
    for (int i = 0; i < count; ++i)
        if (window.count(configs[i]))
            wgl.formats.push_back({configs[i], 0, unread});
    if (configs)
        XFree(configs);
    if (chosen)
        XFree(chosen);
    ReadVisuals(display);
    return wgl.formats;
}

static PixelFormat* FindFormat(Display* display, int index)
{
    std::vector<PixelFormat>& formats = Formats(display);
    if (index < 1 || index > static_cast<int>(formats.size()))
        return nullptr;
    return &formats[static_cast<size_t>(index) - 1];
}

// GDI32

// The formats that GLX's own chooser finds with every flag the request
// needs, every buffer it asks for and no slow caveat, in our order; their
// caveat and flags are then known. Whenever there are any, the choice ranks
// them above every other format, so it need weigh no other. Accumulation
// asked for is a sum of four sizes, which the chooser cannot ask: all
// formats are weighed then.
static std::vector<int> Candidates(Display* display, const PIXELFORMATDESCRIPTOR& request)
{
    std::vector<PixelFormat>& formats = Formats(display);
    std::vector<int> all(formats.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    if (request.cAccumBits > 0)
        return all;
    const int dontCare = static_cast<int>(GLX_DONT_CARE);
    bool doubled = request.dwFlags & PFD_DOUBLEBUFFER, stereo = request.dwFlags & PFD_STEREO;
    std::unordered_set<GLXFBConfig> found;
    for (int caveat : {GLX_NONE, GLX_NON_CONFORMANT_CONFIG}) {
        // clang-format off
        const int wanted[] = {
            GLX_X_RENDERABLE, True,
            GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
            GLX_RENDER_TYPE, GLX_RGBA_BIT,
            GLX_DOUBLEBUFFER, doubled ? True : dontCare,
            GLX_STEREO, stereo ? True : dontCare,
            GLX_CONFIG_CAVEAT, caveat,
            GLX_TRANSPARENT_TYPE, dontCare,
            GLX_ALPHA_SIZE, request.cAlphaBits ? 1 : 0,
            GLX_DEPTH_SIZE, request.cDepthBits ? 1 : 0,
            GLX_STENCIL_SIZE, request.cStencilBits ? 1 : 0,
            GLX_AUX_BUFFERS, request.cAuxBuffers ? 1 : 0,
            None};
        // clang-format on
        int count = 0;
        GLXFBConfig* chosen = glXChooseFBConfig(display, X11ScreenNumber(), wanted, &count);
        found.insert(chosen, chosen + count);
        if (chosen)
            XFree(chosen);
    }
    std::vector<int> candidates;
    for (int i : all) {
        PixelFormat& format = formats[static_cast<size_t>(i)];
        if (!found.count(format.config))
            continue;
        candidates.push_back(i);
        format.attributes.slow = false;
        format.attributes.flags |= (doubled ? PFD_DOUBLEBUFFER : 0) | (stereo ? PFD_STEREO : 0);
        format.known |= kSpeedField | (doubled ? kDoubleBufferField : 0u) | (stereo ? kStereoField : 0u);
    }
    return candidates.empty() ? all : candidates;
}

// The configs GLX's chooser finds for these attributes and values, among
// those of our formats: the buffering, stereo and caveat are any unless
// given.
static std::unordered_set<GLXFBConfig> ChosenConfigs(Display* display, std::vector<int> wanted)
{
    const int dontCare = static_cast<int>(GLX_DONT_CARE);
    for (int attribute : {GLX_DOUBLEBUFFER, GLX_STEREO, GLX_CONFIG_CAVEAT}) {
        bool given = false;
        for (size_t at = 0; at < wanted.size(); at += 2)
            given |= wanted[at] == attribute;
        if (!given)
            wanted.insert(wanted.end(), {attribute, dontCare});
    }
    wanted.insert(wanted.end(), {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                 GLX_RGBA_BIT, GLX_TRANSPARENT_TYPE, dontCare, GLX_LEVEL, 0, None});
    int count = 0;
    GLXFBConfig* chosen = glXChooseFBConfig(display, X11ScreenNumber(), wanted.data(), &count);
    std::unordered_set<GLXFBConfig> configs(chosen, chosen + count);
    if (chosen)
        XFree(chosen);
    return configs;
}

// The formats that may be perfect for the request (IsPerfectFormat), in our
// order, found by GLX's chooser alone: each of its calls goes over the
// configs the library already has, where reading a single attribute costs
// a call of its own (and with libglvnd a getpid). A perfect format has the
// buffering and stereo asked, a caveat that is not slow and at least the
// bits asked of every buffer; the chooser takes sizes as minimums, so one
// with more than asked, with multisampling or with accumulation not asked
// for is then among the configs with at least one bit more, a sample
// buffer or accumulation, and is taken out. What is left holds every
// perfect format, and the caller reads and weighs each of them. None where
// the request asks for accumulation, a sum of four sizes that no minimum
// can pin down.
static std::vector<int> MaybePerfectFormats(Display* display, const PIXELFORMATDESCRIPTOR& request)
{
    std::vector<int> found;
    if (request.cAccumBits > 0)
        return found;
    int doubled = request.dwFlags & PFD_DOUBLEBUFFER ? True : False;
    int stereo = request.dwFlags & PFD_STEREO ? True : False;
    const int sizes[][2] = {{GLX_ALPHA_SIZE, request.cAlphaBits},
                            {GLX_DEPTH_SIZE, request.cDepthBits},
                            {GLX_STENCIL_SIZE, request.cStencilBits},
                            {GLX_AUX_BUFFERS, request.cAuxBuffers}};
    std::unordered_set<GLXFBConfig> maybe;
    for (int caveat : {GLX_NONE, GLX_NON_CONFORMANT_CONFIG}) {
        std::unordered_set<GLXFBConfig> some = ChosenConfigs(
            display, {GLX_DOUBLEBUFFER, doubled, GLX_STEREO, stereo, GLX_CONFIG_CAVEAT, caveat, sizes[0][0],
                      sizes[0][1], sizes[1][0], sizes[1][1], sizes[2][0], sizes[2][1], sizes[3][0], sizes[3][1]});
        maybe.insert(some.begin(), some.end());
    }
    std::vector<std::unordered_set<GLXFBConfig>> beyond;
    for (const auto& size : sizes)
        beyond.push_back(ChosenConfigs(display, {size[0], size[1] + 1}));
    // An accumulation buffer has red bits where it has any; a format with
    // the others alone is left in, and found imperfect by the caller.
    for (int attribute : {GLX_SAMPLE_BUFFERS, GLX_ACCUM_RED_SIZE})
        beyond.push_back(ChosenConfigs(display, {attribute, 1}));
    const std::vector<PixelFormat>& formats = wgl.formats;
    for (size_t i = 0; i < formats.size(); ++i) {
        GLXFBConfig config = formats[i].config;
        bool out = !maybe.count(config);
        for (size_t set = 0; set < beyond.size() && !out; ++set)
            out = beyond[set].count(config) != 0;
        if (!out)
            found.push_back(static_cast<int>(i));
    }
    return found;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    Display* display = X11Connection();
    if (!display || !IsLiveDc(dc) || !request || FaultInjected("ChoosePixelFormat"))
        return 0;
    std::vector<PixelFormat>& formats = Formats(display);
    for (int i : MaybePerfectFormats(display, *request))
        if (IsPerfectFormat(*request, ReadFields(display, &formats[static_cast<size_t>(i)], kPerfectionFields)))
            return i + 1;
    std::vector<int> candidates = Candidates(display, *request);
    int chosen = ChooseFormatIndex(*request, static_cast<int>(candidates.size()),
                                   [&](int index, unsigned fields) -> const FormatAttributes& {
                                       size_t format = static_cast<size_t>(candidates[static_cast<size_t>(index)]);
                                       return ReadFields(display, &formats[format], fields);
                                   });
    return chosen ? candidates[static_cast<size_t>(chosen) - 1] + 1 : 0;
}

// Win32 returns the highest format index; with no record to fill, that is
// all it does.
int WINAPI DescribePixelFormat(HDC dc, int index, UINT size, PIXELFORMATDESCRIPTOR* description)
{
    Display* display = X11Connection();
    if (!display || !IsLiveDc(dc) || FaultInjected("DescribePixelFormat"))
        return 0;
    int count = static_cast<int>(Formats(display).size());
    if (!description)
        return count;
    PixelFormat* format = FindFormat(display, index);
    if (!format || size < sizeof(PIXELFORMATDESCRIPTOR))
        return 0;
    *description = DescribeFormat(ReadFields(display, format, kEveryField));
    int generic = FaultGenericFormat();
    if (generic >= 1)
        description->dwFlags |= PFD_GENERIC_FORMAT;
    if (generic == 2)
        description->dwFlags |= PFD_GENERIC_ACCELERATED;
    return count;
}

// A window's visual shows a format's pixels as the format's own visual does
// when the two have the same class, depth and channels: GLX then draws to
// the window as it is.
static bool ShowsAlike(const XWindowAttributes& window, const XVisualInfo& format)
{
    const Visual& visual = *window.visual;
    return window.depth == format.depth && visual.c_class == format.c_class && visual.red_mask == format.red_mask &&
           visual.green_mask == format.green_mask && visual.blue_mask == format.blue_mask;
}

// X fixes a window's visual when the window is created, Win32 sets the pixel
// format afterwards: a window whose visual cannot show the format gets a new
// X window of the format's visual. The description is not consulted, as in
// Win32.
BOOL WINAPI SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR*)
{
    Display* display = X11Connection();
    DeviceContext* record = FindDc(dc);
    if (!display || !record || !record->window || FaultInjected("SetPixelFormat"))
        return FALSE;
    const PixelFormat* format = FindFormat(display, index);
    const ScreenVisual* visual = format ? FormatVisual(display, *format) : nullptr;
    if (!visual)
        return FALSE;
    HWND window = record->window;
    if (window->pixelFormat)
        return window->pixelFormat == index;
    XWindowAttributes attributes;
    X11BeginTrap();
    Status got = XGetWindowAttributes(display, window->backend->xid, &attributes);
    if (X11EndTrap() != 0 || !got)
        return FALSE;
    if (!ShowsAlike(attributes, visual->info) &&
        !X11ReplaceWindowVisual(window, visual->info.visual, visual->info.depth))
        return FALSE;
    window->pixelFormat = index;
    RefreshWindowDcs(window);
    return TRUE;
}

// Every frame ends here, so no round trip: a DC whose window is gone is
// refused before X sees it, and the error the server may still report (the
// X window destroyed by another client, which we hear of later) is expected
// and dropped. The flush sends the frame on its way whatever the caller
// does next.
BOOL WINAPI SwapBuffers(HDC dc)
{
    Display* display = X11Connection();
    const DeviceContext* record = FindDc(dc);
    if (!display || !record || record->pixelFormat == 0 || !LiveWindow(record->window))
        return FALSE;
    X11BeginTrap();
    glXSwapBuffers(display, X11DrawableOf(*record));
    X11EndTrapUnchecked();
    XFlush(display);
    return TRUE;
}

// WGL

static void FreeContextBackend(ContextBackend* part)
{
    delete part;
}

// A compatibility context, so that OpenGL 1.1 immediate mode works.
HGLRC WINAPI wglCreateContext(HDC dc)
{
    Display* display = X11Connection();
    const DeviceContext* record = FindDc(dc);
    if (!display || !record || FaultInjected("wglCreateContext"))
        return nullptr;
    const PixelFormat* format = FindFormat(display, record->pixelFormat);
    if (!format)
        return nullptr;
    X11BeginTrap();
    GLXContext context = glXCreateNewContext(display, format->config, GLX_RGBA_TYPE, nullptr, True);
    if (X11EndTrap() != 0 || !context) {
        if (context) {
            X11BeginTrap();
            glXDestroyContext(display, context);
            X11EndTrap();
        }
        return nullptr;
    }
    return AddContext(BackendPart<ContextBackend>(new ContextBackend{context}, FreeContextBackend),
                      record->pixelFormat);
}

// Nothing current: GLX flushes the context that was, whose drawable may
// have gone meanwhile.
static bool ReleaseCurrent(Display* display)
{
    X11BeginTrap();
    Bool released = glXMakeCurrent(display, None, nullptr);
    return X11EndTrap() == 0 && released;
}

// With no context, whatever is current stops being current and the DC is
// not looked at, as in Win32.
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    Display* display = X11Connection();
    if (!display)
        return FALSE;
    if (!context)
        return ReleaseCurrent(display) ? TRUE : FALSE;
    const RenderingContext* rendering = FindContext(context);
    const DeviceContext* record = FindDc(dc);
    if (FaultInjected("wglMakeCurrent") || !rendering || !record || record->pixelFormat != rendering->format)
        return FALSE;
    X11BeginTrap();
    Bool made = glXMakeCurrent(display, X11DrawableOf(*record), rendering->backend->context);
    return X11EndTrap() == 0 && made ? TRUE : FALSE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    Display* display = X11Connection();
    const RenderingContext* rendering = FindContext(context);
    if (!display || !rendering)
        return FALSE;
    if (glXGetCurrentContext() == rendering->backend->context)
        ReleaseCurrent(display);
    X11BeginTrap();
    glXDestroyContext(display, rendering->backend->context);
    X11EndTrap();
    RemoveContext(context);
    return TRUE;
}
