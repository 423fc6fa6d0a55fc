// The one connection to the X server and what is kept of it: the atoms, the
// error bracket around requests, the waits on its socket and the pixmap
// formats.
//
// The server reports an error with the serial of the request that caused it,
// so a bracket is a range of serials: beginning one asks nothing of the
// server, and ending one waits for it only when the caller wants the answer
// and some request of the range is still unanswered. One thread, one set of
// brackets for the process; Xlib's error handler is process-wide too.
#include "platform/x11/connection.h"

#include "platform/win32/close_signals.h"
#include "platform/x11/request_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <utility>
#include <vector>

namespace {

// An open bracket on one connection. A second X11BeginTrap on the same
// connection is refused: it opens nothing and only deepens this one.
struct Trap {
    Display* display;
    unsigned long first;  // serial of the first request inside
    int depth;
    X11Error error;  // the first error inside (code 0: none yet)
};

// A bracket ended without waiting: errors that come later for its requests
// are expected, and dropped.
struct Unanswered {
    Display* display;
    unsigned long first;
    unsigned long last;
};

// An X window made for one of our windows, and whether another client has
// destroyed it.
struct OwnWindow {
    XID xid;
    bool gone;
};

}  // namespace

static struct {
    Display* display;
    bool tried;
    bool lost;                   // the server closed it
    std::vector<Display*> ours;  // connections the layer uses: errors there must be trapped
    std::vector<Trap> open;
    std::vector<Unanswered> unanswered;
    X11Error lastTrapError;
    X11AtomTable atoms;
    std::vector<OwnWindow> windows;  // for the test build's check of brackets
    // Errors outside every bracket for a window of ours that may be gone:
    // decided once the events sent before them have been taken in.
    std::vector<std::pair<XID, X11Error>> held;
} connection;

static Trap* OpenTrap(Display* display)
{
    for (Trap& trap : connection.open) {
        if (trap.display == display)
            return &trap;
    }
    return nullptr;
}

static void NoteOurs(Display* display)
{
    if (std::find(connection.ours.begin(), connection.ours.end(), display) == connection.ours.end())
        connection.ours.push_back(display);
}

// Code, request and text of an error, from Xlib's own tables: no request is
// made, as none may be inside an error handler.
static X11Error Describe(Display* display, const XErrorEvent* event)
{
    X11Error error = {};
    error.code = event->error_code;
    error.request = event->request_code;
    error.minor = event->minor_code;
    error.serial = event->serial;
    char text[64] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    // Xlib's database names core requests by opcode, extension requests by
    // the extension's name and the minor opcode.
    const char* extension = X11ExtensionName(display, event->request_code);
    char key[32];
    if (extension)
        std::snprintf(key, sizeof key, "%s.%d", extension, event->minor_code);
    else
        std::snprintf(key, sizeof key, "%d", event->request_code);
    char name[64] = "";
    XGetErrorDatabaseText(display, "XRequest", key, "", name, sizeof name);
    std::snprintf(error.text, sizeof error.text, "%s in request %d.%d (%s%s%s), serial %lu", text, event->request_code,
                  event->minor_code, extension ? extension : "", extension ? " " : "", name, event->serial);
    return error;
}

static OwnWindow* FindOwn(XID xid)
{
    for (OwnWindow& window : connection.windows) {
        if (window.xid == xid)
            return &window;
    }
    return nullptr;
}

[[noreturn]] static void AbortOutsideTrap(const X11Error& error)
{
    std::fprintf(stderr, "texfilter: X error outside a trap: %s\n", error.text);
    std::abort();
}

// A request that should have been bracketed. The shipped program goes on,
// as a Win32 call that failed without a check would; the test build stops
// here, so that the suite names the request.
//
// Not so for a window that another client destroyed: from that moment every
// request on it fails, GL's own drawing included, which no bracket of ours
// can surround. The server sends the window's DestroyNotify before the error,
// so the event is in Xlib's queue by now, though not yet taken in: the error
// waits until it has been (X11SettleHeldErrors).
static void UntrappedError(Display* display, const XErrorEvent* event)
{
#ifdef TEXFILTER_FAULTS
    bool windowGone = event->error_code == BadWindow || event->error_code == BadDrawable;
    OwnWindow* own = display == connection.display && windowGone ? FindOwn(event->resourceid) : nullptr;
    if (own && own->gone)
        return;
    if (own) {
        connection.held.emplace_back(event->resourceid, Describe(display, event));
        return;
    }
    AbortOutsideTrap(Describe(display, event));
#else
    (void)display;
    (void)event;
#endif
}

void X11NoteOwnWindow(Window xid)
{
    if (!FindOwn(xid))
        connection.windows.push_back({xid, false});
}

void X11NoteWindowGone(Window xid)
{
    if (OwnWindow* own = FindOwn(xid))
        own->gone = true;
}

void X11SettleHeldErrors()
{
    for (const auto& [xid, error] : connection.held) {
        if (!FindOwn(xid)->gone)
            AbortOutsideTrap(error);
    }
    connection.held.clear();
}

// Never ends the process: every error is either a bracket's answer or
// dropped.
static int OnXError(Display* display, XErrorEvent* event)
{
    Trap* trap = OpenTrap(display);
    if (trap && event->serial >= trap->first) {
        if (trap->error.code == 0)
            trap->error = Describe(display, event);
        return 0;
    }
    for (const Unanswered& range : connection.unanswered) {
        if (range.display == display && event->serial >= range.first && event->serial <= range.last)
            return 0;
    }
    if (std::find(connection.ours.begin(), connection.ours.end(), display) != connection.ours.end())
        UntrappedError(display, event);
    return 0;
}

// The program's connection lost (another client killed it, or the server
// went): noted, and from then on Xlib's calls on it return at once without
// a word from the server, so that the program's windows end as if destroyed
// and it shuts down as usual (X11ConnectionLost). Any other connection, such
// as the display-mode watcher's, leaves quietly instead of printing Xlib's
// report.
static int OnXIOError(Display* display)
{
    if (display != connection.display)
        std::_Exit(0);
    connection.lost = true;
    return 0;
}

// Xlib takes the display's lock for an exit it expects this to make; the
// process goes on, so the lock is given back.
static void OnXIOErrorExit(Display* display, void*)
{
    XUnlockDisplay(display);
}

// Every name in one round trip, in the order of X11AtomTable's fields.
static void InternAtoms(Display* display)
{
    const char* names[] = {
        "WM_PROTOCOLS",
        "WM_DELETE_WINDOW",
        "UTF8_STRING",
        "_MOTIF_WM_HINTS",
        "_NET_SUPPORTED",
        "_NET_SUPPORTING_WM_CHECK",
        "_NET_ACTIVE_WINDOW",
        "_NET_REQUEST_FRAME_EXTENTS",
        "_NET_FRAME_EXTENTS",
        "_NET_WM_NAME",
        "_NET_WM_PID",
        "_NET_WM_STATE",
        "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_NORMAL",
        "_NET_WM_WINDOW_TYPE_DIALOG",
    };
    const int count = sizeof names / sizeof names[0];
    static_assert(sizeof(X11AtomTable) == count * sizeof(Atom), "a name for every atom");
    Atom atoms[count] = {};
    X11BeginTrapOn(display);
    Status interned = XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
    if (X11EndTrapOn(display) == 0 && interned)
        std::memcpy(&connection.atoms, atoms, sizeof atoms);
}

Display* X11Connection()
{
    if (!connection.tried) {
        connection.tried = true;
        XSetErrorHandler(OnXError);
        XSetIOErrorHandler(OnXIOError);
        connection.display = XOpenDisplay(nullptr);
        if (connection.display) {
            XSetIOErrorExitHandler(connection.display, OnXIOErrorExit, nullptr);
            NoteOurs(connection.display);
            InternAtoms(connection.display);
        }
    }
    return connection.display;
}

bool X11ConnectionLost()
{
    return connection.lost;
}

int X11ScreenNumber()
{
    Display* display = X11Connection();
    return display ? DefaultScreen(display) : 0;
}

// Ranges whose every request the server has answered can no longer see an
// error.
static void ForgetAnswered(Display* display)
{
    unsigned long processed = XLastKnownRequestProcessed(display);
    auto answered = [&](const Unanswered& range) { return range.display == display && range.last <= processed; };
    auto& ranges = connection.unanswered;
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(), answered), ranges.end());
}

void X11BeginTrapOn(Display* display)
{
    if (!display)
        return;
    NoteOurs(display);
    if (Trap* trap = OpenTrap(display)) {
#ifdef TEXFILTER_FAULTS
        std::fprintf(stderr, "texfilter: an X error trap begun inside another\n");
        std::abort();
#endif
        ++trap->depth;
        return;
    }
    ForgetAnswered(display);
    connection.open.push_back({display, XNextRequest(display), 1, {}});
}

// Closes the bracket (or one level of a refused nested one) and gives its
// first error. With `wait`, every request inside has been answered first.
static X11Error EndTrap(Display* display, bool wait)
{
    Trap* trap = OpenTrap(display);
    if (!trap)
        return {};
    unsigned long last = XNextRequest(display) - 1;
    bool answered = last < trap->first || XLastKnownRequestProcessed(display) >= last;
    if (wait && !answered) {
        XSync(display, False);
        answered = true;
    }
    X11Error error = trap->error;
    if (--trap->depth > 0)
        return error;
    if (!answered)
        connection.unanswered.push_back({display, trap->first, last});
    connection.open.erase(connection.open.begin() + (trap - connection.open.data()));
    return error;
}

int X11EndTrapOn(Display* display)
{
    if (!display)
        return 0;
    X11Error error = EndTrap(display, true);
    if (display == connection.display)
        connection.lastTrapError = error;
    return error.code;
}

void X11EndTrapUncheckedOn(Display* display)
{
    if (display)
        EndTrap(display, false);
}

void X11BeginTrap()
{
    X11BeginTrapOn(connection.display);
}

int X11EndTrap()
{
    return X11EndTrapOn(connection.display);
}

void X11EndTrapUnchecked()
{
    X11EndTrapUncheckedOn(connection.display);
}

const X11Error& X11LastTrapError()
{
    return connection.lastTrapError;
}

const X11AtomTable& X11Atoms()
{
    return connection.atoms;
}

// Waits until the server sends something, or timeoutMs passes (-1: no
// limit), or with wakeOnSignal a close signal comes. Our requests are
// flushed and input that has already arrived is taken in first: Xlib may
// have read events off the socket during an earlier call (a flush or a
// round trip), and a poll on the socket alone would then sleep with them
// waiting, as a modal box did with the key meant to close it.
static void WaitReadable(Display* display, int timeoutMs, bool wakeOnSignal)
{
    int queued = XQLength(display);
    // The socket of a lost connection is readable for good: nothing to wait
    // for there.
    if (XEventsQueued(display, QueuedAfterFlush) > queued || connection.lost)
        return;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {CloseSignalFd(), POLLIN, 0}};
    // A signal already seen is not waited for again: it waits for a window
    // to close, and its pipe stays readable until then.
    bool signals = wakeOnSignal && fds[1].fd >= 0 && !CloseSignalPending();
    poll(fds, signals ? 2 : 1, timeoutMs);
}

int X11WaitForWindowEvent(Display* display, Window xid, int type, int timeoutMs, XEvent* event)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (XCheckTypedWindowEvent(display, xid, type, event))
            return 1;
        if (connection.lost)
            return 0;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= timeoutMs)
            return 0;
        WaitReadable(display, static_cast<int>(timeoutMs - elapsed), false);
    }
}

void X11WaitForEvents(Display* display)
{
    if (XQLength(display) == 0)
        WaitReadable(display, -1, true);
}

// What a Win32 desktop of that depth reports, so a depth-24 screen or
// visual counts as 32 bits. Xlib has the formats from the connection's
// set-up: no request is made.
int X11BitsPerPixel(Display* display, int depth)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = depth;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth)
            bits = formats[i].bits_per_pixel;
    if (formats)
        XFree(formats);
    return bits;
}
