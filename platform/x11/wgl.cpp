// GDI32 and WGL over GLX: device contexts, pixel formats and rendering
// contexts. The pixel formats are the GLX framebuffer configs that can draw
// to a window, numbered from 1 in the server's order.
#include "faults.h"
#include "pixel_format_choice.h"
#include "x11_internal.h"

#include <GL/glx.h>

#include <algorithm>
#include <vector>

struct HGLRC__ {
    GLXContext context;
    int format;
};

namespace {

struct PixelFormat {
    GLXFBConfig config;
    VisualID visualId;
    Visual* visual;
    int depth;
    FormatAttributes attributes;
};

// A pixel format set on a window. Win32 keeps it with the window; the X
// window id is kept too, so that a record outlives no window.
struct WindowFormat {
    HWND window;
    Window xid;
    int format;
};

}  // namespace

static struct {
    bool formatsLoaded;
    std::vector<PixelFormat> formats;
    std::vector<HDC> dcs;
    std::vector<WindowFormat> windowFormats;
    std::vector<HGLRC> contexts;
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

static FormatAttributes ReadAttributes(Display* display, GLXFBConfig config, const XVisualInfo& visual)
{
    FormatAttributes format = {};
    format.flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (ConfigAttribute(display, config, GLX_DOUBLEBUFFER))
        format.flags |= PFD_DOUBLEBUFFER;
    if (ConfigAttribute(display, config, GLX_STEREO))
        format.flags |= PFD_STEREO;
    int swapMethod = ConfigAttribute(display, config, GLX_SWAP_METHOD_OML);
    if (swapMethod == GLX_SWAP_COPY_OML)
        format.flags |= PFD_SWAP_COPY;
    else if (swapMethod == GLX_SWAP_EXCHANGE_OML)
        format.flags |= PFD_SWAP_EXCHANGE;
    format.rgba = true;
    format.slow = ConfigAttribute(display, config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    format.colorBits = X11BitsPerPixel(display, visual.depth);
    format.redBits = ConfigAttribute(display, config, GLX_RED_SIZE);
    format.greenBits = ConfigAttribute(display, config, GLX_GREEN_SIZE);
    format.blueBits = ConfigAttribute(display, config, GLX_BLUE_SIZE);
    format.alphaBits = ConfigAttribute(display, config, GLX_ALPHA_SIZE);
    format.redShift = LowestBit(visual.red_mask);
    format.greenShift = LowestBit(visual.green_mask);
    format.blueShift = LowestBit(visual.blue_mask);
    format.alphaShift =
        AlphaShift(visual.red_mask | visual.green_mask | visual.blue_mask, format.alphaBits, format.colorBits);
    format.accumRedBits = ConfigAttribute(display, config, GLX_ACCUM_RED_SIZE);
    format.accumGreenBits = ConfigAttribute(display, config, GLX_ACCUM_GREEN_SIZE);
    format.accumBlueBits = ConfigAttribute(display, config, GLX_ACCUM_BLUE_SIZE);
    format.accumAlphaBits = ConfigAttribute(display, config, GLX_ACCUM_ALPHA_SIZE);
    format.depthBits = ConfigAttribute(display, config, GLX_DEPTH_SIZE);
    format.stencilBits = ConfigAttribute(display, config, GLX_STENCIL_SIZE);
    format.auxBuffers = ConfigAttribute(display, config, GLX_AUX_BUFFERS);
    format.samples = ConfigAttribute(display, config, GLX_SAMPLE_BUFFERS) ? ConfigAttribute(display, config, GLX_SAMPLES) : 0;
    return format;
}

// The formats, read once: the server's configs do not change while it runs.
static const std::vector<PixelFormat>& Formats(Display* display)
{
    if (wgl.formatsLoaded)
        return wgl.formats;
    wgl.formatsLoaded = true;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return wgl.formats;
    int count = 0;
    // The first GLX call asks the server for its configs.
    X11BeginTrap();
    GLXFBConfig* configs = glXGetFBConfigs(display, X11ScreenNumber(), &count);
    if (X11EndTrap() != 0)
        count = 0;
    for (int i = 0; i < count; ++i) {
        GLXFBConfig config = configs[i];
        if (!ConfigAttribute(display, config, GLX_X_RENDERABLE) ||
            !(ConfigAttribute(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) ||
            !(ConfigAttribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT))
            continue;
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
        if (!visual)
            continue;
        wgl.formats.push_back(
            {config, visual->visualid, visual->visual, visual->depth, ReadAttributes(display, config, *visual)});
        XFree(visual);
    }
    if (configs)
        XFree(configs);
    return wgl.formats;
}

static const PixelFormat* FindFormat(Display* display, int index)
{
    const std::vector<PixelFormat>& formats = Formats(display);
    if (index < 1 || index > static_cast<int>(formats.size()))
        return nullptr;
    return &formats[static_cast<size_t>(index) - 1];
}

static bool IsLiveDc(HDC dc)
{
    return dc && std::find(wgl.dcs.begin(), wgl.dcs.end(), dc) != wgl.dcs.end();
}

static bool IsLiveContext(HGLRC context)
{
    return context && std::find(wgl.contexts.begin(), wgl.contexts.end(), context) != wgl.contexts.end();
}

static WindowFormat* FindWindowFormat(HWND window)
{
    for (WindowFormat& entry : wgl.windowFormats)
        if (entry.window == window && entry.xid == window->xid)
            return &entry;
    return nullptr;
}

// USER32

HDC WINAPI GetDC(HWND window)
{
    Display* display = X11Connection();
    if (!display || FaultInjected("GetDC") || (window && !X11LiveWindow(window)))
        return nullptr;
    HDC dc = new HDC__;
    dc->window = window;
    // Without a window: the whole screen.
    dc->drawable = window ? window->xid : RootWindow(display, X11ScreenNumber());
    const WindowFormat* set = window ? FindWindowFormat(window) : nullptr;
    dc->pixelFormat = set ? set->format : 0;
    wgl.dcs.push_back(dc);
    return dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    if (!IsLiveDc(dc) || dc->window != window)
        return 0;
    wgl.dcs.erase(std::find(wgl.dcs.begin(), wgl.dcs.end(), dc));
    delete dc;
    return 1;
}

// GDI32

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    Display* display = X11Connection();
    if (!display || !IsLiveDc(dc) || !request || FaultInjected("ChoosePixelFormat"))
        return 0;
    std::vector<FormatAttributes> attributes;
    for (const PixelFormat& format : Formats(display))
        attributes.push_back(format.attributes);
    return ChooseFormatIndex(*request, attributes);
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
    const PixelFormat* format = FindFormat(display, index);
    if (!format || size < sizeof(PIXELFORMATDESCRIPTOR))
        return 0;
    *description = DescribeFormat(format->attributes);
    int generic = FaultGenericFormat();
    if (generic >= 1)
        description->dwFlags |= PFD_GENERIC_FORMAT;
    if (generic == 2)
        description->dwFlags |= PFD_GENERIC_ACCELERATED;
    return count;
}

// X fixes a window's visual when the window is created, Win32 sets the pixel
// format afterwards: a window whose visual differs gets a new X window of the
// format's visual. The description is not consulted, as in Win32.
BOOL WINAPI SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR*)
{
    Display* display = X11Connection();
    if (!display || !IsLiveDc(dc) || !dc->window || FaultInjected("SetPixelFormat"))
        return FALSE;
    const PixelFormat* format = FindFormat(display, index);
    if (!format)
        return FALSE;
    HWND window = dc->window;
    if (const WindowFormat* set = FindWindowFormat(window))
        return set->format == index;
    XWindowAttributes attributes;
    X11BeginTrap();
    Status got = XGetWindowAttributes(display, window->xid, &attributes);
    if (X11EndTrap() != 0 || !got)
        return FALSE;
    if (XVisualIDFromVisual(attributes.visual) != format->visualId &&
        !X11ReplaceWindowVisual(window, format->visual, format->depth))
        return FALSE;
    wgl.windowFormats.erase(std::remove_if(wgl.windowFormats.begin(), wgl.windowFormats.end(),
                                           [window](const WindowFormat& entry) { return entry.window == window; }),
                            wgl.windowFormats.end());
    wgl.windowFormats.push_back({window, window->xid, index});
    for (HDC other : wgl.dcs) {
        if (other->window == window) {
            other->drawable = window->xid;
            other->pixelFormat = index;
        }
    }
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
    if (!display || !IsLiveDc(dc) || dc->pixelFormat == 0 || !X11LiveWindow(dc->window))
        return FALSE;
    X11BeginTrap();
    glXSwapBuffers(display, dc->drawable);
    X11EndTrapUnchecked();
    XFlush(display);
    return TRUE;
}

// WGL

// A compatibility context, so that OpenGL 1.1 immediate mode works.
HGLRC WINAPI wglCreateContext(HDC dc)
{
    Display* display = X11Connection();
    if (!display || !IsLiveDc(dc) || FaultInjected("wglCreateContext"))
        return nullptr;
    const PixelFormat* format = FindFormat(display, dc->pixelFormat);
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
    HGLRC result = new HGLRC__{context, dc->pixelFormat};
    wgl.contexts.push_back(result);
    return result;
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
    if (FaultInjected("wglMakeCurrent") || !IsLiveContext(context) || !IsLiveDc(dc) ||
        dc->pixelFormat != context->format)
        return FALSE;
    X11BeginTrap();
    Bool made = glXMakeCurrent(display, dc->drawable, context->context);
    return X11EndTrap() == 0 && made ? TRUE : FALSE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    Display* display = X11Connection();
    if (!display || !IsLiveContext(context))
        return FALSE;
    if (glXGetCurrentContext() == context->context)
        ReleaseCurrent(display);
    X11BeginTrap();
    glXDestroyContext(display, context->context);
    X11EndTrap();
    wgl.contexts.erase(std::find(wgl.contexts.begin(), wgl.contexts.end(), context));
    delete context;
    return TRUE;
}
