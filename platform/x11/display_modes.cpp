// Display modes over XRandR: ChangeDisplaySettingsA and the screen size that
// GetSystemMetrics reports. A change is temporary, as a CDS_FULLSCREEN change
// is in Win32: the desktop's mode is put back by ChangeDisplaySettingsA(NULL,
// 0) or, at the latest, when the process exits, and by the mode watcher when
// the process is killed or crashes.
//
// What the screen shows is read once and kept until RandR says it changed
// (its events reach us through the message queue, or are looked for when
// the screen is asked about) or we change it ourselves.
#include "platform/x11/display_modes.h"

#include "platform/faults/faults.h"
#include "platform/x11/desktop_mode.h"
#include "platform/x11/mode_watcher.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace {

// The screen as it was last read, on the program's connection.
struct ScreenState {
    bool known;
    XRRScreenResources* resources;  // null without RandR 1.3
    bool haveOutput;
    OutputState output;         // the primary output
    std::vector<RRMode> modes;  // what it offers, by preference
    ScreenSize size;
};

}  // namespace

static struct {
    bool changed;  // the display shows a mode of ours
    bool exitHookInstalled;
    DesktopMode desktop;  // what a restore goes back to, joined at a first change
    int joined;           // how often it was joined
    ScreenState screen;
    bool listening;  // to RandR's events on the program's connection
    int eventBase;
} displayModes;

static bool HaveRandr(Display* display, int* eventBase)
{
    int errorBase = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 3));
}

// The screen's resources, or null without RandR 1.3.
static XRRScreenResources* Resources(Display* display)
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

static const XRRModeInfo* FindModeInfo(const XRRScreenResources* resources, RRMode mode)
{
    for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == mode)
            return &resources->modes[i];
    return nullptr;
}

static double RefreshRate(const XRRModeInfo& mode)
{
    double dots = static_cast<double>(mode.hTotal) * mode.vTotal;
    return dots > 0 ? mode.dotClock / dots : 0;
}

static bool IsSideways(Rotation rotation)
{
    return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
}

// What a CRTC shows, or false for one that is off.
static bool ReadCrtc(Display* display, XRRScreenResources* resources, RROutput output, RRCrtc crtcId,
                     OutputState* state)
{
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, crtcId);
    if (!crtc)
        return false;
    const XRRModeInfo* mode = crtc->mode ? FindModeInfo(resources, crtc->mode) : nullptr;
    if (mode) {
        bool sideways = IsSideways(crtc->rotation);
        *state = {output,
                  crtcId,
                  crtc->mode,
                  crtc->x,
                  crtc->y,
                  crtc->rotation,
                  std::vector<RROutput>(crtc->outputs, crtc->outputs + crtc->noutput),
                  static_cast<int>(sideways ? mode->height : mode->width),
                  static_cast<int>(sideways ? mode->width : mode->height)};
    }
    XRRFreeCrtcInfo(crtc);
    return mode != nullptr;
}

// The primary output, or else the first connected output with a CRTC, and
// the modes it offers. An output or CRTC that goes while it is read (it is
// unplugged) is passed over.
static bool ReadOutput(Display* display, XRRScreenResources* resources, OutputState* state, std::vector<RRMode>* modes)
{
    X11BeginTrapOn(display);
    RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    bool found = false;
    for (int i = primary ? -1 : 0; i < resources->noutput && !found; ++i) {
        RROutput output = i < 0 ? primary : resources->outputs[i];
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
        if (!info)
            continue;
        if (info->connection == RR_Connected && info->crtc && ReadCrtc(display, resources, output, info->crtc, state)) {
            modes->assign(info->modes, info->modes + info->nmode);
            found = true;
        }
        XRRFreeOutputInfo(info);
    }
    return X11EndTrapOn(display) == 0 && found;
}

static ScreenSize CurrentScreenSize(Display* display)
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

// An event that says the screen's modes, outputs or size changed, which
// then also updates Xlib's own record of the screen.
static bool IsScreenChange(const XEvent* event)
{
    int type = event->type - displayModes.eventBase;
    return displayModes.listening && (type == RRScreenChangeNotify || type == RRNotify);
}

static void ForgetScreen()
{
    ScreenState& screen = displayModes.screen;
    if (screen.resources)
        XRRFreeScreenResources(screen.resources);
    screen = {};
}

int X11ScreenEvent(const XEvent* event)
{
    if (!IsScreenChange(event))
        return 0;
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

// The screen on the program's connection, read when it is not known.
static const ScreenState& CurrentScreen(Display* display)
{
    ScreenState& screen = displayModes.screen;
    if (!displayModes.listening) {
        if (HaveRandr(display, &displayModes.eventBase)) {
            X11BeginTrapOn(display);
            XRRSelectInput(display, DefaultRootWindow(display),
                           RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
            X11EndTrapUncheckedOn(display);
            displayModes.listening = true;
        }
    } else {
        TakeInScreenChanges(display);
    }
    if (screen.known)
        return screen;
    screen.known = true;
    screen.resources = Resources(display);
    screen.haveOutput = screen.resources && ReadOutput(display, screen.resources, &screen.output, &screen.modes);
    screen.size = CurrentScreenSize(display);
    return screen;
}

// The screen size that holds every active CRTC once `changed` shows `mode`
// (of width x height).
static ScreenSize ScreenFor(Display* display, XRRScreenResources* resources, const OutputState& changed, int width,
                            int height, const ScreenSize& physical)
{
    ScreenSize size = {changed.x + width, changed.y + height, 0, 0};
    X11BeginTrapOn(display);
    for (int i = 0; i < resources->ncrtc; ++i) {
        if (resources->crtcs[i] == changed.crtc)
            continue;
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        if (crtc->mode) {
            size.width = std::max(size.width, crtc->x + static_cast<int>(crtc->width));
            size.height = std::max(size.height, crtc->y + static_cast<int>(crtc->height));
        }
        XRRFreeCrtcInfo(crtc);
    }
    X11EndTrapOn(display);
    // Keep the screen's dots per millimetre.
    size.widthMM = physical.width > 0 ? physical.widthMM * size.width / physical.width : physical.widthMM;
    size.heightMM = physical.height > 0 ? physical.heightMM * size.height / physical.height : physical.heightMM;
    return size;
}

// Shows `mode` on the CRTC of `state` and resizes the screen to fit: the
// screen grows before the CRTC changes and shrinks after, since X refuses a
// CRTC that does not fit in the screen. `screen` is the final size. On the
// program's connection the screen is forgotten afterwards, to be read again
// when next asked about, and the events of the change are taken in with it.
static bool ApplyMode(Display* display, XRRScreenResources* resources, const OutputState& state, RRMode mode,
                      const ScreenSize& screen)
{
    Window root = DefaultRootWindow(display);
    ScreenSize current = CurrentScreenSize(display);
    X11BeginTrapOn(display);
    if (screen.width > current.width || screen.height > current.height)
        XRRSetScreenSize(display, root, std::max(screen.width, current.width), std::max(screen.height, current.height),
                         std::max(screen.widthMM, current.widthMM), std::max(screen.heightMM, current.heightMM));
    Status status =
        XRRSetCrtcConfig(display, resources, state.crtc, CurrentTime, state.x, state.y, mode, state.rotation,
                         const_cast<RROutput*>(state.outputs.data()), static_cast<int>(state.outputs.size()));
    if (status == RRSetConfigSuccess)
        XRRSetScreenSize(display, root, screen.width, screen.height, screen.widthMM, screen.heightMM);
    bool applied = X11EndTrapOn(display) == 0 && status == RRSetConfigSuccess;
    if (display == X11Connection() && displayModes.listening) {
        TakeInScreenChanges(display);
        ForgetScreen();
    }
    return applied;
}

// Width, height and refresh rate asked of a mode; 0 for what was not asked.
struct ModeRequest {
    int width, height, refresh;
};

static bool ModeMatches(const XRRModeInfo& mode, Rotation rotation, const ModeRequest& request)
{
    bool sideways = IsSideways(rotation);
    int width = static_cast<int>(sideways ? mode.height : mode.width);
    int height = static_cast<int>(sideways ? mode.width : mode.height);
    return width == request.width && height == request.height &&
           (request.refresh == 0 || static_cast<int>(std::lround(RefreshRate(mode))) == request.refresh);
}

// Shows the desktop mode again, on the program's connection or the
// watcher's.
static bool ApplyDesktopMode(Display* display, const DesktopMode& desktop)
{
    XRRScreenResources* resources = Resources(display);
    if (!resources)
        return false;
    bool ok = ApplyMode(display, resources, desktop.output, desktop.output.mode, desktop.screen);
    XRRFreeScreenResources(resources);
    return ok;
}

// In the watcher, after the program has gone leaving the display changed:
// the desktop mode as the program had joined it when the watcher started.
static void RestoreFromWatcher(Display* display)
{
    ApplyDesktopMode(display, displayModes.desktop);
    X11LeaveDesktopMode(display);
}

// The display shows the desktop mode again, or a change failed to leave it:
// the watcher stands down and our claim on the desktop mode goes.
static void LeaveChanged(Display* display)
{
    X11TellModeRestored();
    X11LeaveDesktopMode(display);
}

static LONG RestoreDesktopMode()
{
    Display* display = X11Connection();
    if (!displayModes.changed || !display)
        return DISP_CHANGE_SUCCESSFUL;
    if (!ApplyDesktopMode(display, displayModes.desktop))
        return DISP_CHANGE_FAILED;
    displayModes.changed = false;
    LeaveChanged(display);
    return DISP_CHANGE_SUCCESSFUL;
}

static void RestoreAtExit()
{
    // The test build can stop here, after Shutdown and before this restore,
    // so that a test sees what Shutdown left.
    if (FaultInjected("stop-at-exit"))
        raise(SIGSTOP);
    RestoreDesktopMode();
}

// The screen can show a depth for which it has a visual, and the bits per
// pixel of its own depth (32 on a depth-24 screen).
static bool CanShowDepth(Display* display, int bits)
{
    int screen = DefaultScreen(display);
    XVisualInfo pattern = {};
    pattern.screen = screen;
    pattern.depth = bits;
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &pattern, &count);
    if (visuals)
        XFree(visuals);
    return count > 0 || X11BitsPerPixel(display, DefaultDepth(display, screen)) == bits;
}

// Switches the primary output to a mode of the requested size.
static LONG SwitchMode(Display* display, const ModeRequest& request)
{
    const ScreenState& screen = CurrentScreen(display);
    if (!screen.haveOutput) {
        // No RandR, or no output to change: only the screen as it is.
        return request.width == screen.size.width && request.height == screen.size.height ? DISP_CHANGE_SUCCESSFUL
                                                                                          : DISP_CHANGE_BADMODE;
    }
    XRRScreenResources* resources = screen.resources;
    const OutputState current = screen.output;
    const XRRModeInfo* shown = FindModeInfo(resources, current.mode);
    if (shown && ModeMatches(*shown, current.rotation, request))
        return DISP_CHANGE_SUCCESSFUL;
    // The output lists its modes by preference; the first that fits wins.
    const XRRModeInfo* mode = nullptr;
    for (RRMode offered : screen.modes) {
        mode = FindModeInfo(resources, offered);
        if (mode && ModeMatches(*mode, current.rotation, request))
            break;
        mode = nullptr;
    }
    if (!mode)
        return DISP_CHANGE_BADMODE;
    if (!displayModes.changed) {
        displayModes.desktop = X11JoinDesktopMode(display, {current, screen.size});
        ++displayModes.joined;
    }
    ScreenSize size =
        ScreenFor(display, resources, current, request.width, request.height, displayModes.desktop.screen);
    // Told before the change: a program killed during it still has the
    // desktop mode put back.
    X11TellModeChanged(display, displayModes.joined, RestoreFromWatcher);
    // The change forgets the screen, `mode` with it.
    RRMode id = mode->id;
    bool applied = ApplyMode(display, resources, current, id, size);
    if (applied)
        displayModes.changed = id != displayModes.desktop.output.mode;
    if (!displayModes.changed)
        LeaveChanged(display);
    if (!applied)
        return DISP_CHANGE_FAILED;
    if (!displayModes.exitHookInstalled) {
        displayModes.exitHookInstalled = true;
        std::atexit(RestoreAtExit);
    }
    return DISP_CHANGE_SUCCESSFUL;
}

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    if (!mode)
        return FaultInjected("no-restore") ? DISP_CHANGE_SUCCESSFUL : RestoreDesktopMode();
    // Without CDS_FULLSCREEN Win32 would also store the mode for later
    // sessions; nothing is stored here, so every change is temporary.
    if (flags & ~static_cast<DWORD>(CDS_FULLSCREEN))
        return DISP_CHANGE_BADFLAGS;
    Display* display = X11Connection();
    if (!display || FaultInjected("ChangeDisplaySettingsA"))
        return DISP_CHANGE_FAILED;
    // A record too short to hold the display fields.
    if (mode->dmSize < offsetof(DEVMODEA, dmICMMethod))
        return DISP_CHANGE_BADMODE;
    if ((mode->dmFields & DM_BITSPERPEL) && !CanShowDepth(display, static_cast<int>(mode->dmBitsPerPel)))
        return DISP_CHANGE_BADMODE;
    if (!(mode->dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT)))
        return DISP_CHANGE_SUCCESSFUL;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Win32 takes a field that is not flagged from the current mode; a
    // refresh rate of 0 or 1 means the hardware's default.
    ModeRequest request = {mode->dmFields & DM_PELSWIDTH ? static_cast<int>(mode->dmPelsWidth) : screenWidth,
                           mode->dmFields & DM_PELSHEIGHT ? static_cast<int>(mode->dmPelsHeight) : screenHeight,
                           (mode->dmFields & DM_DISPLAYFREQUENCY) && mode->dmDisplayFrequency > 1
                               ? static_cast<int>(mode->dmDisplayFrequency)
                               : 0};
    return SwitchMode(display, request);
}

int WINAPI GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    Display* display = X11Connection();
    if (!display)
        return 0;
    const ScreenState& screen = CurrentScreen(display);
    if (screen.haveOutput)
        return index == SM_CXSCREEN ? screen.output.width : screen.output.height;
    return index == SM_CXSCREEN ? screen.size.width : screen.size.height;
}
