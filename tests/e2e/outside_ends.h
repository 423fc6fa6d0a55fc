// The ways a running program is asked to end from outside: its window
// manager's close request, another client destroying its window, a signal
// from a shell or a logout. Each must end through the program's one
// shutdown path.
#ifndef TEXFILTER_TESTS_E2E_OUTSIDE_ENDS_H
#define TEXFILTER_TESTS_E2E_OUTSIDE_ENDS_H

#include <X11/Xlib.h>

#include <ostream>
#include <sys/types.h>
#include <vector>

struct OutsideEnd {
    const char* name;
    // Asks the program with this main window to end; returns at once.
    void (*end)(Display* display, Window main, pid_t program);
};

void PrintTo(const OutsideEnd& end, std::ostream* out);

extern const std::vector<OutsideEnd> kOutsideEnds;

#endif
