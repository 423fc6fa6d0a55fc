// The one connection to the X server and the error bracket around requests.
#include "x11_internal.h"

#include <cstdlib>

static struct {
    Display* display;
    bool tried;
    int lastError;  // error code seen inside the current bracket
} connection;

static int OnXError(Display*, XErrorEvent* event)
{
    connection.lastError = event->error_code;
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
    }
    return connection.display;
}

int X11ScreenNumber()
{
    Display* display = X11Connection();
    return display ? DefaultScreen(display) : 0;
}

void X11BeginTrapOn(Display* display)
{
    if (display)
        XSync(display, False);
    connection.lastError = 0;
}

int X11EndTrapOn(Display* display)
{
    if (display)
        XSync(display, False);
    int seen = connection.lastError;
    connection.lastError = 0;
    return seen;
}

void X11BeginTrap()
{
    X11BeginTrapOn(connection.display);
}

int X11EndTrap()
{
    return X11EndTrapOn(connection.display);
}
