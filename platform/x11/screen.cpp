// The screen's monitors over XRandR, Win32's primary among them, and the
// mapping of Win32's virtual screen onto the root window. What the
// program's connection sees is read once and kept until RandR says it
// changed.
#include "platform/x11/screen.h"

#include <algorithm>

namespace {

// An output as the choice of the primary needs it.
struct OutputInfo {
    RROutput output;
    const CrtcState* crtc;  // null for one that shows nothing
    std::vector<RRMode> modes;
};

}  // namespace

static struct {
    bool known;
    X11Screen screen;
    bool listening;  // to RandR's events on the program's connection
    int eventBase;
} screenState;

static bool HaveRandr(Display* display, int* eventBase)
{
    int errorBase = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 3));
}

XRRScreenResources* X11ReadResources(Display* display)
{
    int eventBase = 0;
    if (!HaveRandr(display, &eventBase))
        return nullptr;
    X11BeginTrapOn(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (X11EndTrapOn(display) != 0 && resources) {
        XRRFreeScreenResources(resources);
        return nullptr;
    }
    return resources;
}

const XRRModeInfo* X11FindModeInfo(const XRRScreenResources* resources, RRMode mode)
{
    for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == mode)
            return &resources->modes[i];
    return nullptr;
}

void X11ShownModeSize(const XRRModeInfo& mode, Rotation rotation, int* width, int* height)
{
    bool sideways = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
    *width = static_cast<int>(sideways ? mode.height : mode.width);
    *height = static_cast<int>(sideways ? mode.width : mode.height);
}

const CrtcState* X11FindCrtc(const ScreenLayout& layout, RRCrtc crtc)
{
    for (const CrtcState& state : layout.crtcs)
        if (state.crtc == crtc)
            return &state;
    return nullptr;
}

const CrtcState* X11PrimaryCrtc(const ScreenLayout& layout)
{
    if (!layout.primary)
        return nullptr;
    for (const CrtcState& state : layout.crtcs)
        if (std::find(state.outputs.begin(), state.outputs.end(), layout.primary) != state.outputs.end())
            return &state;
    return nullptr;
}

ScreenSize X11RootSize(Display* display)
{
    int screen = DefaultScreen(display);
    ScreenSize size = {DisplayWidth(display, screen), DisplayHeight(display, screen), DisplayWidthMM(display, screen),
                       DisplayHeightMM(display, screen)};
    // Xlib's record of the screen follows RandR's events only as they are
    // taken in: the root window has the size of the moment.
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    X11BeginTrapOn(display);
    Status got = XGetGeometry(display, RootWindow(display, screen), &root, &x, &y, &width, &height, &border, &depth);
    if (X11EndTrapOn(display) == 0 && got) {
        size.width = static_cast<int>(width);
        size.height = static_cast<int>(height);
    }
    return size;
}

// Every CRTC that shows a mode, in the resources' order.
static std::vector<CrtcState> ReadCrtcs(Display* display, XRRScreenResources* resources)
{
    std::vector<CrtcState> crtcs;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        const XRRModeInfo* mode = crtc->mode ? X11FindModeInfo(resources, crtc->mode) : nullptr;
        if (mode) {
            CrtcState state = {resources->crtcs[i],
                               crtc->mode,
                               crtc->x,
                               crtc->y,
                               crtc->rotation,
                               std::vector<RROutput>(crtc->outputs, crtc->outputs + crtc->noutput),
                               0,
                               0};
            X11ShownModeSize(*mode, crtc->rotation, &state.width, &state.height);
            crtcs.push_back(state);
        }
        XRRFreeCrtcInfo(crtc);
    }
    return crtcs;
}

// The connected outputs, in the resources' order.
static std::vector<OutputInfo> ReadOutputs(Display* display, XRRScreenResources* resources, const ScreenLayout& layout)
{
    std::vector<OutputInfo> outputs;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (!info)
            continue;
        if (info->connection == RR_Connected)
            outputs.push_back({resources->outputs[i], info->crtc ? X11FindCrtc(layout, info->crtc) : nullptr,
                               std::vector<RRMode>(info->modes, info->modes + info->nmode)});
        XRRFreeOutputInfo(info);
    }
    return outputs;
}

static bool HoldsOrigin(const CrtcState& crtc)
{
    return crtc.x <= 0 && crtc.y <= 0 && crtc.x + crtc.width > 0 && crtc.y + crtc.height > 0;
}

// RandR's primary when it shows a mode, else the one that holds the root's
// origin, else the first that shows a mode; null when none does.
static const OutputInfo* ChoosePrimary(const std::vector<OutputInfo>& outputs, RROutput randrPrimary)
{
    const OutputInfo* atOrigin = nullptr;
    const OutputInfo* first = nullptr;
    for (const OutputInfo& output : outputs) {
        if (!output.crtc)
            continue;
        if (output.output == randrPrimary)
            return &output;
        if (!atOrigin && HoldsOrigin(*output.crtc))
            atOrigin = &output;
        if (!first)
            first = &output;
    }
    return atOrigin ? atOrigin : first;
}

// An output or CRTC that goes while it is read (it is unplugged) fails the
// read: the screen is then taken as one without outputs, until the event
// of that change has it read again.
ScreenLayout X11ReadLayout(Display* display, XRRScreenResources* resources, std::vector<RRMode>* primaryModes)
{
    ScreenLayout layout = {};
    layout.size = X11RootSize(display);
    primaryModes->clear();
    if (!resources)
        return layout;
    X11BeginTrapOn(display);
    layout.randrPrimary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    layout.crtcs = ReadCrtcs(display, resources);
    std::vector<OutputInfo> outputs = ReadOutputs(display, resources, layout);
    const OutputInfo* primary = ChoosePrimary(outputs, layout.randrPrimary);
    if (X11EndTrapOn(display) != 0 || !primary)
        return {{}, None, None, layout.size};
    layout.primary = primary->output;
    *primaryModes = primary->modes;
    return layout;
}

static bool IsScreenChange(const XEvent* event)
{
    int type = event->type - screenState.eventBase;
    return screenState.listening && (type == RRScreenChangeNotify || type == RRNotify);
}

static void ForgetScreen()
{
    X11Screen& screen = screenState.screen;
    if (screen.resources)
        XRRFreeScreenResources(screen.resources);
    screen = {};
    screenState.known = false;
}

int X11ScreenEvent(const XEvent* event)
{
    if (!IsScreenChange(event))
        return 0;
    // It also updates Xlib's own record of the screen.
    XRRUpdateConfiguration(const_cast<XEvent*>(event));
    ForgetScreen();
    return 1;
}

static Bool IsScreenChangeEvent(Display*, XEvent* event, XPointer)
{
    return IsScreenChange(event);
}

// Takes in the screen changes the server has already sent, which the
// message queue has not seen yet.
static void TakeInScreenChanges(Display* display)
{
    XEvent event;
    while (XCheckIfEvent(display, &event, IsScreenChangeEvent, nullptr))
        X11ScreenEvent(&event);
}

const X11Screen& X11CurrentScreen(Display* display)
{
    if (!screenState.listening) {
        if (HaveRandr(display, &screenState.eventBase)) {
            X11BeginTrapOn(display);
            XRRSelectInput(display, DefaultRootWindow(display),
                           RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
            X11EndTrapUncheckedOn(display);
            screenState.listening = true;
        }
    } else {
        TakeInScreenChanges(display);
    }
    X11Screen& screen = screenState.screen;
    if (!screenState.known) {
        screenState.known = true;
        screen.resources = X11ReadResources(display);
        screen.layout = X11ReadLayout(display, screen.resources, &screen.modes);
    }
    return screen;
}

void X11ScreenChanged(Display* display)
{
    if (display != X11Connection() || !screenState.listening)
        return;
    TakeInScreenChanges(display);
    ForgetScreen();
}

void X11RootFromVirtual(int* x, int* y)
{
    Display* display = X11Connection();
    if (!display)
        return;
    if (const CrtcState* primary = X11PrimaryCrtc(X11CurrentScreen(display).layout)) {
        *x += primary->x;
        *y += primary->y;
    }
}
