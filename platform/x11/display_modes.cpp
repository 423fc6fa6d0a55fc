// Display modes over XRandR: ChangeDisplaySettingsA, which changes the mode
// of Win32's primary monitor alone, and the primary's size that
// GetSystemMetrics reports. A change is temporary, as a CDS_FULLSCREEN
// change is in Win32: the desktop's mode, every output's, is put back by
// ChangeDisplaySettingsA(NULL, 0) or, at the latest, when the process exits,
// and by the mode watcher when the process is killed or crashes. A change
// is made only with the watcher on watch.
#include "platform/faults/faults.h"
#include "platform/x11/desktop_mode.h"
#include "platform/x11/mode_watcher.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>

static struct {
    bool changed;  // the display shows a mode of ours
    bool exitHookInstalled;
    DesktopMode desktop;  // what a restore goes back to, joined at a first change
    int joined;           // how often it was joined
} displayModes;

static double RefreshRate(const XRRModeInfo& mode)
{
    double dots = static_cast<double>(mode.hTotal) * mode.vTotal;
    return dots > 0 ? mode.dotClock / dots : 0;
}

// The root's size that holds every CRTC of `layout` once `changed` shows a
// mode of width x height in its place.
static ScreenSize ScreenFor(const ScreenLayout& layout, const CrtcState& changed, int width, int height,
                            const ScreenSize& physical)
{
    ScreenSize size = {changed.x + width, changed.y + height, 0, 0};
    for (const CrtcState& crtc : layout.crtcs) {
        if (crtc.crtc == changed.crtc)
            continue;
        size.width = std::max(size.width, crtc.x + crtc.width);
        size.height = std::max(size.height, crtc.y + crtc.height);
    }
    // Keep the screen's dots per millimetre.
    size.widthMM = physical.width > 0 ? physical.widthMM * size.width / physical.width : physical.widthMM;
    size.heightMM = physical.height > 0 ? physical.heightMM * size.height / physical.height : physical.heightMM;
    return size;
}

// Inside a trap: X refuses a CRTC that does not fit in the root, so the
// root grows before CRTCs change, on each side that is to be larger than
// it is, and takes its final size after.
static void GrowRoot(Display* display, const ScreenSize& current, const ScreenSize& wanted)
{
    if (wanted.width > current.width || wanted.height > current.height)
        XRRSetScreenSize(display, DefaultRootWindow(display), std::max(wanted.width, current.width),
                         std::max(wanted.height, current.height), std::max(wanted.widthMM, current.widthMM),
                         std::max(wanted.heightMM, current.heightMM));
}

static bool SetCrtc(Display* display, XRRScreenResources* resources, const CrtcState& state, RRMode mode)
{
    return XRRSetCrtcConfig(display, resources, state.crtc, CurrentTime, state.x, state.y, mode, state.rotation,
                            const_cast<RROutput*>(state.outputs.data()),
                            static_cast<int>(state.outputs.size())) == RRSetConfigSuccess;
}

// Shows `mode` on the CRTC of `state`, in its place, and gives the root the
// size `screen` that holds it beside every other CRTC as it is.
static bool ApplyMode(Display* display, XRRScreenResources* resources, const CrtcState& state, RRMode mode,
                      const ScreenSize& screen)
{
    ScreenSize current = X11RootSize(display);
    X11BeginTrapOn(display);
    GrowRoot(display, current, screen);
    bool set = SetCrtc(display, resources, state, mode);
    if (set)
        XRRSetScreenSize(display, DefaultRootWindow(display), screen.width, screen.height, screen.widthMM,
                         screen.heightMM);
    bool applied = X11EndTrapOn(display) == 0 && set;
    X11ScreenChanged(display);
    return applied;
}

static bool SameCrtc(const CrtcState& a, const CrtcState& b)
{
    return a.mode == b.mode && a.x == b.x && a.y == b.y && a.rotation == b.rotation && a.outputs == b.outputs;
}

// Shows the desktop mode again, on the program's connection or the
// watcher's: every CRTC as the desktop had it, RandR's primary and the
// root's size. What already shows as it should is left alone.
static bool ApplyDesktopMode(Display* display, const DesktopMode& desktop)
{
    XRRScreenResources* resources = X11ReadResources(display);
    if (!resources)
        return false;
    std::vector<RRMode> modes;
    ScreenLayout shown = X11ReadLayout(display, resources, &modes);
    Window root = DefaultRootWindow(display);
    X11BeginTrapOn(display);
    GrowRoot(display, shown.size, desktop.size);
    bool set = true;
    for (const CrtcState& crtc : desktop.crtcs) {
        const CrtcState* now = X11FindCrtc(shown, crtc.crtc);
        if (!now || !SameCrtc(*now, crtc))
            set = SetCrtc(display, resources, crtc, crtc.mode) && set;
    }
    if (shown.randrPrimary != desktop.randrPrimary)
        XRRSetOutputPrimary(display, root, desktop.randrPrimary);
    if (set && (shown.size.width != desktop.size.width || shown.size.height != desktop.size.height))
        XRRSetScreenSize(display, root, desktop.size.width, desktop.size.height, desktop.size.widthMM,
                         desktop.size.heightMM);
    bool applied = X11EndTrapOn(display) == 0 && set;
    XRRFreeScreenResources(resources);
    X11ScreenChanged(display);
    return applied;
}

// Width, height and refresh rate asked of a mode; 0 for what was not asked.
struct ModeRequest {
    int width, height, refresh;
};

static bool ModeMatches(const XRRModeInfo& mode, Rotation rotation, const ModeRequest& request)
{
    int width = 0, height = 0;
    X11ShownModeSize(mode, rotation, &width, &height);
    return width == request.width && height == request.height &&
           (request.refresh == 0 || static_cast<int>(std::lround(RefreshRate(mode))) == request.refresh);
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

// Switches the primary output to a mode of the requested size; the other
// outputs keep their modes and places.
static LONG SwitchMode(Display* display, const ModeRequest& request)
{
    const X11Screen& screen = X11CurrentScreen(display);
    const CrtcState* primary = X11PrimaryCrtc(screen.layout);
    if (!primary) {
        // No RandR, or no output to change: only the screen as it is.
        const ScreenSize& size = screen.layout.size;
        return request.width == size.width && request.height == size.height ? DISP_CHANGE_SUCCESSFUL
                                                                            : DISP_CHANGE_BADMODE;
    }
    XRRScreenResources* resources = screen.resources;
    const CrtcState current = *primary;
    const XRRModeInfo* shown = X11FindModeInfo(resources, current.mode);
    if (shown && ModeMatches(*shown, current.rotation, request))
        return DISP_CHANGE_SUCCESSFUL;
    // The output lists its modes by preference; the first that fits wins.
    const XRRModeInfo* mode = nullptr;
    for (RRMode offered : screen.modes) {
        mode = X11FindModeInfo(resources, offered);
        if (mode && ModeMatches(*mode, current.rotation, request))
            break;
        mode = nullptr;
    }
    if (!mode)
        return DISP_CHANGE_BADMODE;
    if (!displayModes.changed) {
        displayModes.desktop = X11JoinDesktopMode(display, screen.layout);
        ++displayModes.joined;
    }
    ScreenSize size = ScreenFor(screen.layout, current, request.width, request.height, displayModes.desktop.size);
    // Told before the change: a program killed during it still has the
    // desktop mode put back. Without a watcher that promise cannot be kept,
    // and the mode is not changed.
    if (!X11TellModeChanged(display, displayModes.joined, RestoreFromWatcher)) {
        if (!displayModes.changed)
            LeaveChanged(display);
        return DISP_CHANGE_FAILED;
    }
    // The change forgets the screen, `mode` with it.
    RRMode id = mode->id;
    const CrtcState* desktopCrtc = X11FindCrtc(displayModes.desktop, current.crtc);
    bool backToDesktop = desktopCrtc && id == desktopCrtc->mode;
    bool applied = ApplyMode(display, resources, current, id, size);
    if (applied)
        displayModes.changed = !backToDesktop;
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
    const ScreenLayout& layout = X11CurrentScreen(display).layout;
    if (const CrtcState* primary = X11PrimaryCrtc(layout))
        return index == SM_CXSCREEN ? primary->width : primary->height;
    return index == SM_CXSCREEN ? layout.size.width : layout.size.height;
}
