// The signals that ask the program to close, caught from the process entry
// on: SIGINT, SIGTERM and SIGHUP become a close request that the message
// pump takes (CloseSignalPending, then TakeCloseSignal); SIGPIPE and
// SIGXFSZ are ignored. A window system's waits sleep on the pipe's read end
// as well (CloseSignalFd, -1 until caught), which wakes a pump that waits.
#ifndef TEXFILTER_PLATFORM_WIN32_CLOSE_SIGNALS_H
#define TEXFILTER_PLATFORM_WIN32_CLOSE_SIGNALS_H

void CatchCloseSignals();
bool CloseSignalPending();
int CloseSignalFd();
void TakeCloseSignal();

#endif
