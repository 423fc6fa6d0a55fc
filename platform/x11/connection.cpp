// The one connection to the X server and the error bracket around requests.
//
// The server reports an error with the serial of the request that caused it,
// so a bracket is a range of serials: beginning one asks nothing of the
// server, and ending one waits for it only when the caller wants the answer
// and some request of the range is still unanswered. One thread, one set of
// brackets for the process; Xlib's error handler is process-wide too.
#include "faults.h"
#include "request_names.h"
#include "x11_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

static struct {
    Display* display;
    bool tried;
    std::vector<Display*> ours;  // connections the layer uses: errors there must be trapped
    std::vector<Trap> open;
    std::vector<Unanswered> unanswered;
    X11Error lastTrapError;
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
    std::snprintf(error.text, sizeof error.text, "%s in request %d.%d (%s%s%s), serial %lu", text,
                  event->request_code, event->minor_code, extension ? extension : "", extension ? " " : "", name,
                  event->serial);
    return error;
}

// A request that should have been bracketed. The shipped program goes on,
// as a Win32 call that failed without a check would; the test build stops
// here, so that the suite names the request.
static void UntrappedError(Display* display, const XErrorEvent* event)
{
#ifdef TEXFILTER_FAULTS
    std::fprintf(stderr, "texfilter: X error outside a trap: %s\n", Describe(display, event).text);
    std::abort();
#else
    (void)display;
    (void)event;
#endif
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

// A lost connection cannot be turned into a failed call; leave quietly
// instead of printing Xlib's report, as a Win32 program ends with its desktop.
static int OnXIOError(Display*)
{
    std::_Exit(0);
}

Display* X11Connection()
{
    if (!connection.tried) {
        connection.tried = true;
        XSetErrorHandler(OnXError);
        XSetIOErrorHandler(OnXIOError);
        connection.display = XOpenDisplay(nullptr);
        if (connection.display)
            NoteOurs(connection.display);
    }
    return connection.display;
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
