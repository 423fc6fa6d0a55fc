#include "tests/support/xorg_dummy.h"

#include "tests/support/child.h"
#include "tests/support/files.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// No input devices of the machine: the server must not take the keyboard
// of whoever runs the tests.
static const char xorgConfig[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768" "800x600" "640x480"
        Virtual 1024 768
    EndSubSection
EndSection
)";

// The last lines of the server's own report, for the reason of a failure.
static std::string Tail(const std::string& path)
{
    std::string all = ReadTextFile(path);
    return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

// Starts Xorg on the config of `dir`, writing its display number to
// `displayFd`; its stderr goes to the directory too. The PID, or -1.
static pid_t SpawnXorg(const std::string& dir, int displayFd, int otherEnd)
{
    pid_t test = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    EndWithTheTest(test);
    close(otherEnd);
    const std::string fd = std::to_string(displayFd);
    const std::string config = dir + "/xorg.conf";
    const std::string log = dir + "/Xorg.log";
    int null = open("/dev/null", O_RDWR);
    int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
    }
    if (err >= 0)
        dup2(err, 2);
    // Its own session: the server must not take the tests' terminal.
    setsid();
    execlp("Xorg", "Xorg", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-config", config.c_str(),
           "-logfile", log.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

testing::AssertionResult StartXorgDummy(XServer* server)
{
    std::string dir = MakeTempDir("xorg");
    if (dir.empty())
        return testing::AssertionFailure() << "no temporary directory";
    int fds[2];
    if (!WriteTextFile(dir + "/xorg.conf", xorgConfig) || pipe(fds) != 0) {
        RemoveTree(dir);
        return testing::AssertionFailure() << "cannot write the config or make a pipe";
    }
    pid_t pid = SpawnXorg(dir, fds[1], fds[0]);
    close(fds[1]);
    int number = ReadDisplayNumber(fds[0]);
    if (number < 0) {
        int status = 0;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
        testing::AssertionResult failed = testing::AssertionFailure();
        if (pid < 0)
            failed << "no fork";
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            failed << "Xorg is not installed";
        else
            failed << "Xorg did not start:\n" << Tail(dir + "/stderr.txt") << Tail(dir + "/Xorg.log");
        RemoveTree(dir);
        return failed;
    }
    server->pid = pid;
    server->name = ":" + std::to_string(number);
    server->dir = dir;
    return testing::AssertionSuccess();
}
