/*
 * Times a window's redraws through XDamage and presses keys through XTest, on a connection the
 * caller owns. WatchWindow fills the watch that the waiting functions read from; DropDamage before
 * SendKeys keeps older drawing from being taken for the answer to the keys. Reading discards
 * events of other kinds, so nothing else should expect events on this connection.
 */
#include "bench/screen.h"

#include "bench/runs.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

int WatchWindow(Display* display, Window window, WindowWatch* watch)
{
    int error = 0;
    if (!XDamageQueryExtension(display, &watch->damageEvent, &error))
        return 0;
    watch->display = display;
    watch->window = window;
    watch->damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // Once this returns the server has handled the requests above, so later drawing is reported.
    XSync(display, False);
    return 1;
}

void StopWatching(WindowWatch* watch)
{
    if (watch->damage)
        XDamageDestroy(watch->display, watch->damage);
    XSync(watch->display, False);
    watch->damage = 0;
}

// Reads the events that have come; true at the first damage on the window.
static bool ReadUntilDamage(WindowWatch* watch)
{
    while (XPending(watch->display)) {
        XEvent event;
        XNextEvent(watch->display, &event);
        if (event.type == watch->damageEvent + XDamageNotify &&
            reinterpret_cast<XDamageNotifyEvent*>(&event)->drawable == watch->window)
            return true;
    }
    return false;
}

static bool WaitForInput(Display* display, int timeoutMs)
{
    pollfd ready = {ConnectionNumber(display), POLLIN, 0};
    return poll(&ready, 1, timeoutMs) > 0;
}

void DropDamage(WindowWatch* watch)
{
    // The round trip brings in events the server has already sent, so the loop drops those too.
    XSync(watch->display, False);
    while (ReadUntilDamage(watch)) {
    }
}

uint64_t NextDamageNs(WindowWatch* watch, int timeoutMs)
{
    uint64_t deadline = NowNs() + uint64_t(timeoutMs) * 1000000;
    for (;;) {
        if (ReadUntilDamage(watch))
            return NowNs();
        uint64_t now = NowNs();
        if (now >= deadline)
            return 0;
        // Polls only after Xlib's own queue is drained, as events held there don't make the socket
        // readable. The added millisecond keeps a remainder such as 0.4 ms from becoming a zero
        // timeout and a busy loop.
        WaitForInput(watch->display, int((deadline - now) / 1000000) + 1);
    }
}

uint64_t LastDamageNs(WindowWatch* watch, int quietMs)
{
    uint64_t last = 0;
    // Each damage event restarts the quiet period, so a window that keeps drawing keeps this
    // waiting.
    while (uint64_t at = NextDamageNs(watch, quietMs))
        last = at;
    return last;
}

void SendKeys(Display* display, const std::vector<KeySym>& keys)
{
    for (KeySym key : keys) {
        KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XFlush(display);
}
