// The signals that ask the program to close, caught from the process entry
// on: SIGINT, SIGTERM and SIGHUP become a close request that the message
// pump takes (X11CloseSignalPending, then X11TakeCloseSignal); SIGPIPE and
// SIGXFSZ are ignored. No X: the waits on the connection use the pipe's read end, which
// wakes a pump that waits; -1 until caught.
#ifndef TEXFILTER_PLATFORM_X11_CLOSE_SIGNALS_H
#define TEXFILTER_PLATFORM_X11_CLOSE_SIGNALS_H

void X11CatchCloseSignals();
bool X11CloseSignalPending();
int X11CloseSignalFd();
void X11TakeCloseSignal();

#endif
