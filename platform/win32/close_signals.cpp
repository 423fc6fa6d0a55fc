// The signals a desktop's logout, a terminal's Ctrl+C or hangup and `kill`
// send: a request to close, which the message pump turns into WM_CLOSE for
// the program's window, so that the program ends through its own shutdown.
// The handler only writes: a flag the pump reads without a system call, and
// a byte to a pipe that wakes a pump waiting on the connection.
#include "platform/win32/close_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

static const int closeSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

static struct {
    int pipe[2] = {-1, -1};
    pid_t owner;  // the process that catches them
    volatile sig_atomic_t pending;
} closeSignals;

static void OnCloseSignal(int number)
{
    // A child forked from the program (the display-mode watcher) does not
    // share its message queue: there the signal does what it did before.
    if (getpid() != closeSignals.owner) {
        struct sigaction original = {};
        original.sa_handler = SIG_DFL;
        sigaction(number, &original, nullptr);
        raise(number);
        return;
    }
    int saved = errno;
    closeSignals.pending = 1;
    char byte = 0;
    ssize_t written = write(closeSignals.pipe[1], &byte, 1);
    (void)written;  // a full pipe has woken the pump already
    errno = saved;
}

void CatchCloseSignals()
{
    if (closeSignals.pipe[0] >= 0 || pipe2(closeSignals.pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    closeSignals.owner = getpid();
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : closeSignalNumbers)
        sigaction(number, &action, nullptr);
    // A write to a pipe or socket whose reader has gone (the server) fails
    // with EPIPE, and one past the file size limit (`ulimit -f`) with EFBIG,
    // instead of ending the process: the log then ends and the program runs
    // on.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool CloseSignalPending()
{
    return closeSignals.pending;
}

int CloseSignalFd()
{
    return closeSignals.pipe[0];
}

void TakeCloseSignal()
{
    // Cleared before the pipe is drained: a signal in between leaves the
    // flag set again, and is taken next time.
    closeSignals.pending = 0;
    char bytes[64];
    while (read(closeSignals.pipe[0], bytes, sizeof bytes) > 0) {
    }
}
