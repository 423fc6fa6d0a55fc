// The mode watcher. A program killed by a signal or a crash runs no exit
// code, so the first change of the display mode starts a process that
// outlives the program and puts the desktop mode back if the program ends
// leaving the display changed.
#include "platform/x11/mode_watcher.h"

#include "platform/faults/faults.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// What the program tells the watcher: the display is left changed, or it
// shows the desktop mode again.
const char kChanged = 'c';
const char kRestored = 'r';
// What the watcher tells the program once it is out of the program's
// process group.
const char kOnItsOwn = 'w';
// How long the program waits for that word, which takes the watcher a few
// system calls: one that has not said it by then is taken for none.
const int kWordTimeoutMs = 5000;
// The watcher's name: `killall texfilter` or `pkill texfilter`, the way a
// user ends a hung program, must not end the watcher with it.
const char kWatcherName[] = "modewatch";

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

// The watcher is a fork of the program and would be known by the program's
// name in both places a process is known by: its command name, which is set
// here, and its command line, the memory of the arguments, where argv[0] is
// overwritten as far as it reaches (a short argv[0] cuts the new name
// short, which is still not the program's). An exec of the program under
// another name would rename it too, but the watcher is a fork for what it
// holds: the memory of the moment of the change, the desktop mode and the
// restore. A fresh image would have to be sent them, through an entry point
// that every binary of this layer, the tests' as well, would have to share.
static void TakeOwnName()
{
    prctl(PR_SET_NAME, kWatcherName, 0, 0, 0);
    char* argument = program_invocation_name;
    size_t room = strlen(argument);
    memset(argument, 0, room);
    memcpy(argument, kWatcherName, std::min(room, sizeof kWatcherName - 1));
}

static void SetSignal(int number, void (*action)(int))
{
    struct sigaction disposition = {};
    disposition.sa_handler = action;
    sigaction(number, &disposition, nullptr);
}

// How a watcher of the test build misbehaves: it takes its time to leave
// the program's group (late), does nothing once the program has gone, so
// that the test sees what the program did itself (idle), ends before it
// says it is on its own (dying), or never says it (mute).
struct WatcherFaults {
    bool late, idle, dying, mute;
};

// The watcher. It takes a name of its own and leaves the program's session,
// so the terminal's Ctrl+C and hangup, and a kill of the program's whole
// process group or of every process of the program's name, reach the
// program only, and says so; SIGTERM sent to it alone still ends it. It
// reads what the program tells it until the program has gone (end of file:
// the program exited, was killed or crashed), then, if the program left the
// display changed, runs the restore it was given on a connection of its
// own. Until then it makes only calls that are safe after fork.
[[noreturn]] static void Watch(int socket, WatcherFaults faults)
{
    if (faults.late) {
        timespec delay = {0, 300 * 1000 * 1000};
        nanosleep(&delay, nullptr);
    }
    TakeOwnName();
    setsid();
    SetSignal(SIGINT, SIG_IGN);
    SetSignal(SIGHUP, SIG_IGN);
    SetSignal(SIGPIPE, SIG_IGN);
    SetSignal(SIGTERM, SIG_DFL);
    SetSignal(SIGALRM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (faults.dying)
        _exit(1);
    if (!faults.mute) {
        while (write(socket, &kOnItsOwn, 1) < 0 && errno == EINTR) {
        }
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
    if (state == kChanged && !faults.idle && !faults.mute) {
        // A server that stops answering must not keep the watcher forever.
        alarm(10);
        if (Display* display = XOpenDisplay(modeWatcher.displayName.c_str())) {
            modeWatcher.restore(display);
            XCloseDisplay(display);
        }
    }
    _exit(0);
}

// Waits for the watcher's word that it is on its own; false when it ended
// first or has not said it in time.
static bool HeardFromWatcher(int socket)
{
    pollfd ready = {socket, POLLIN, 0};
    int polled;
    do
        polled = poll(&ready, 1, kWordTimeoutMs);
    while (polled < 0 && errno == EINTR);
    char said = 0;
    ssize_t got = 0;
    if (polled > 0) {
        do
            got = recv(socket, &said, 1, MSG_DONTWAIT);
        while (got < 0 && errno == EINTR);
    }
    return got == 1 && said == kOnItsOwn;
}

// The mode changes only once the watcher is out of reach of a signal meant
// for the program's group, such as the terminal's Ctrl+C right after the
// change. A watcher that cannot be started, that died before it said so or
// that does not say it is none: one still there is ended, so that it never
// acts on a display it was not told of.
static bool StartWatcher(Display* display, int joined, X11ModeRestore restore)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    modeWatcher.displayName = DisplayString(display);
    modeWatcher.restore = restore;
    modeWatcher.joined = joined;
    WatcherFaults faults = {FaultInjected("late-watcher") != 0, FaultInjected("idle-watcher") != 0,
                            FaultInjected("dying-watcher") != 0, FaultInjected("mute-watcher") != 0};
    pid_t pid = FaultInjected("refused-fork") ? -1 : fork();
    if (pid == 0)
        Watch(ends[1], faults);
    close(ends[1]);
    if (pid < 0 || !HeardFromWatcher(ends[0])) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(ends[0]);
        return false;
    }
    modeWatcher.socket = ends[0];
    modeWatcher.told = kChanged;
    return true;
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

int X11TellModeChanged(Display* display, int joined, X11ModeRestore restore)
{
    if (modeWatcher.socket >= 0 && joined != modeWatcher.joined) {
        // It watches over a desktop mode the program has put back: let it
        // end without acting.
        Tell(kRestored);
        close(modeWatcher.socket);
        modeWatcher.socket = -1;
    }
    Tell(kChanged);
    return modeWatcher.socket >= 0 || StartWatcher(display, joined, restore);
}

void X11TellModeRestored()
{
    Tell(kRestored);
}
