#include "xorg_dummy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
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

static void RemoveDirectory(const std::string& dir)
{
    for (const char* name : {"xorg.conf", "Xorg.log", "Xorg.log.old", "stderr.txt"})
        std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// The last lines of the server's own report, for the reason of a failure.
static std::string Tail(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string all = text.str();
    return all.size() > 1500 ? all.substr(all.size() - 1500) : all;
}

// Starts Xorg on the config of `dir`, writing its display number to
// `displayFd`; its stderr goes to the directory too. The PID, or -1.
static pid_t SpawnXorg(const std::string& dir, int displayFd, int otherEnd)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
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

// -displayfd: the server writes its display number, one line, once it
// accepts clients; it closes the pipe unwritten when it fails. -1 for that
// (and without a server, whose pipe end is closed already). Closes `fd`.
static int ReadDisplayNumber(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    std::FILE* pipe = poll(&ready, 1, 30000) > 0 ? fdopen(fd, "r") : nullptr;
    int number = -1;
    if (!pipe) {
        close(fd);
        return -1;
    }
    if (std::fscanf(pipe, "%d", &number) != 1)
        number = -1;
    std::fclose(pipe);
    return number;
}

int StartXorgDummy(XorgDummy* xorg, std::string* why)
{
    // Xorg reads a config file named on the command line only for root.
    if (geteuid() != 0) {
        *why = "Xorg with a config file of our own needs root";
        return 0;
    }
    char pattern[] = "/tmp/texfilter-xorg-XXXXXX";
    if (!mkdtemp(pattern)) {
        *why = "no temporary directory";
        return 0;
    }
    std::string dir = pattern;
    if (std::FILE* file = std::fopen((dir + "/xorg.conf").c_str(), "w")) {
        std::fputs(xorgConfig, file);
        std::fclose(file);
    }
    int fds[2];
    if (pipe(fds) != 0) {
        RemoveDirectory(dir);
        *why = "no pipe";
        return 0;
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
        *why = pid < 0 ? std::string("no fork")
             : WIFEXITED(status) && WEXITSTATUS(status) == 127
                 ? std::string("Xorg is not installed")
                 : "Xorg did not start:\n" + Tail(dir + "/stderr.txt") + Tail(dir + "/Xorg.log");
        RemoveDirectory(dir);
        return 0;
    }
    xorg->server.pid = pid;
    xorg->server.name = ":" + std::to_string(number);
    xorg->dir = dir;
    return 1;
}

void StopXorgDummy(XorgDummy* xorg)
{
    StopXServer(&xorg->server);
    if (!xorg->dir.empty())
        RemoveDirectory(xorg->dir);
    xorg->dir.clear();
}
