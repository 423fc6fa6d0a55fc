#include "tests/e2e/outside_ends.h"

#include "testing/xclient.h"

#include <csignal>

void PrintTo(const OutsideEnd& end, std::ostream* out)
{
    *out << end.name;
}

template <int number>
static void Signal(Display*, Window, pid_t program)
{
    kill(program, number);
}

const std::vector<OutsideEnd> kOutsideEnds = {
    {"ClosedAsTheWindowManagerDoes", [](Display* display, Window main, pid_t) { SendDeleteWindow(display, main); }},
    // As `xdotool windowclose` does it: the X window is simply gone.
    {"WindowDestroyedByAnotherClient",
     [](Display* display, Window main, pid_t) {
         XDestroyWindow(display, main);
         XSync(display, False);
     }},
    {"Sigterm", Signal<SIGTERM>},
    {"Sigint", Signal<SIGINT>},
    {"Sighup", Signal<SIGHUP>},
    // A write to a reader that has gone fails instead of ending the
    // program, which then closes as usual.
    {"ClosedAfterSigpipe",
     [](Display* display, Window main, pid_t program) {
         kill(program, SIGPIPE);
         SendDeleteWindow(display, main);
     }},
};
