// The benchmark's look at a program's window from an X connection of its
// own: XTest keys in, XDamage events out, each stamped when it is read.
#ifndef TEXFILTER_BENCH_SCREEN_H
#define TEXFILTER_BENCH_SCREEN_H

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

struct WindowWatch {
    Display* display = nullptr;
    Window window = 0;
    unsigned long damage = 0;
    int damageEvent = 0;
};

// Reports every rectangle drawn on the window as its own event, and gives
// the window the keyboard focus. 1 on success.
int WatchWindow(Display* display, Window window, WindowWatch* watch);
void StopWatching(WindowWatch* watch);

// Drops the damage events already come.
void DropDamage(WindowWatch* watch);
// When the next damage event came (NowNs); 0 when none came in timeoutMs.
uint64_t NextDamageNs(WindowWatch* watch, int timeoutMs);
// Takes in damage events until none has come for quietMs: when the last
// came, or 0 when none did.
uint64_t LastDamageNs(WindowWatch* watch, int quietMs);

// A press and a release of each key in turn, sent together.
void SendKeys(Display* display, const std::vector<KeySym>& keys);

#endif
