// The mode watcher. A program killed by a signal or a crash runs no exit
// code, so the first change of the display mode starts a process that
// outlives the program and puts the desktop mode back if the program ends
// leaving the display changed.
#include "platform/x11/mode_watcher.h"

#include "platform/faults/faults.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// What the program tells the watcher: the display is left changed, or it
// shows the desktop mode again.
const char kChanged = 'c';
const char kRestored = 'r';
// What the watcher tells the program once it is out of the program's
// process group.
const char kOnItsOwn = 'w';

static struct {
    int socket = -1;          // the program's end of the socket to the watcher
    char told;                // the state the watcher was last told
    int joined;               // which joining of the desktop mode it watches over
    X11ModeRestore restore;   // what it does should the program leave the display changed
    std::string displayName;  // for its own connection
} modeWatcher;

// In the watcher, straight after fork: the program's descriptors (its X
// connection, its end of the socket, its terminal) are closed, `keep`
// becomes descriptor 3 and /dev/null stands in for 0, 1 and 2. Calls that
// are safe in the child of a process with threads only.
static void DropDescriptors(int keep)
{
    if (keep != 3)
        dup2(keep, 3);
    if (close_range(4, ~0u, 0) != 0) {
        rlimit limit = {};
        getrlimit(RLIMIT_NOFILE, &limit);
        for (rlim_t fd = 4; fd < limit.rlim_cur; ++fd)
            close(static_cast<int>(fd));
    }
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) {
        if (null < 0)
            close(fd);
        else if (null != fd)
            dup2(null, fd);
    }
    if (null > 2)
        close(null);
}

static void SetSignal(int number, void (*action)(int))
{
    struct sigaction disposition = {};
    disposition.sa_handler = action;
    sigaction(number, &disposition, nullptr);
}

// The watcher. It leaves the program's session, so the terminal's Ctrl+C
// and hangup, and a kill of the program's whole process group, reach the
// program only, and says so; it reads what the program tells it until the
// program has gone (end of file: the program exited, was killed or
// crashed), then, if the program left the display changed, runs the restore
// it was given on a connection of its own. Until then it makes only calls
// that are safe after fork. A late watcher, of the test build, takes its
// time to leave; an idle one does nothing, so that the test sees what the
// program did itself.
[[noreturn]] static void Watch(int socket, bool late, bool idle)
{
    if (late) {
        timespec pause = {0, 300 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    setsid();
    SetSignal(SIGINT, SIG_IGN);
    SetSignal(SIGHUP, SIG_IGN);
    SetSignal(SIGPIPE, SIG_IGN);
    SetSignal(SIGALRM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    while (write(socket, &kOnItsOwn, 1) < 0 && errno == EINTR) {
    }
    DropDescriptors(socket);
    char state = kChanged;  // started just before the first change
    char received[64];
    for (;;) {
        ssize_t count = read(3, received, sizeof received);
        if (count > 0)
            state = received[count - 1];
        else if (count == 0 || errno != EINTR)
            break;
    }
    if (state == kChanged && !idle) {
        // A server that stops answering must not keep the watcher forever.
        alarm(10);
        if (Display* display = XOpenDisplay(modeWatcher.displayName.c_str())) {
            modeWatcher.restore(display);
            XCloseDisplay(display);
        }
    }
    _exit(0);
}

static void StartWatcher(Display* display, int joined, X11ModeRestore restore)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    modeWatcher.displayName = DisplayString(display);
    modeWatcher.restore = restore;
    modeWatcher.joined = joined;
    bool late = FaultInjected("late-watcher");
    bool idle = FaultInjected("idle-watcher");
    pid_t pid = fork();
    if (pid == 0)
        Watch(ends[1], late, idle);
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return;
    }
    // The mode changes only once the watcher is out of reach of a signal
    // meant for the program's group, such as the terminal's Ctrl+C right
    // after the change; a watcher that died before is none.
    char said = 0;
    ssize_t got;
    do
        got = read(ends[0], &said, 1);
    while (got < 0 && errno == EINTR);
    if (got != 1 || said != kOnItsOwn) {
        close(ends[0]);
        return;
    }
    modeWatcher.socket = ends[0];
    modeWatcher.told = kChanged;
}

// Sends the state; a watcher that cannot be told has gone.
static void Tell(char state)
{
    if (modeWatcher.socket < 0 || state == modeWatcher.told)
        return;
    ssize_t sent;
    do
        sent = send(modeWatcher.socket, &state, 1, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent == 1) {
        modeWatcher.told = state;
    } else {
        close(modeWatcher.socket);
        modeWatcher.socket = -1;
    }
}

void X11TellModeChanged(Display* display, int joined, X11ModeRestore restore)
{
    if (modeWatcher.socket >= 0 && joined != modeWatcher.joined) {
        // It watches over a desktop mode the program has put back: let it
        // end without acting.
        Tell(kRestored);
        close(modeWatcher.socket);
        modeWatcher.socket = -1;
    }
    Tell(kChanged);
    if (modeWatcher.socket < 0)
        StartWatcher(display, joined, restore);
}

void X11TellModeRestored()
{
    Tell(kRestored);
}
