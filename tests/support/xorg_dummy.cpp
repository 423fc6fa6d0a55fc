#include "xorg_dummy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string config = dir + "/xorg.conf";
    std::string log = dir + "/Xorg.log";
    std::string stderrPath = dir + "/stderr.txt";
    if (std::FILE* file = std::fopen(config.c_str(), "w")) {
        std::fputs(xorgConfig, file);
        std::fclose(file);
    }
    int fds[2];
    if (pipe(fds) != 0) {
        RemoveDirectory(dir);
        *why = "no pipe";
        return 0;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        RemoveDirectory(dir);
        *why = "no fork";
        return 0;
    }
    if (pid == 0) {
        close(fds[0]);
        char fd[16];
        std::snprintf(fd, sizeof fd, "%d", fds[1]);
        int null = open("/dev/null", O_RDWR);
        int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
        }
        if (err >= 0)
            dup2(err, 2);
        // Its own session: the server must not take the tests' terminal.
        setsid();
        execlp("Xorg", "Xorg", "-displayfd", fd, "-noreset", "-nolisten", "tcp", "-config", config.c_str(),
               "-logfile", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // -displayfd: the display number arrives once the server accepts clients.
    char buf[32] = {};
    size_t got = 0;
    pollfd p = {fds[0], POLLIN, 0};
    while (got < sizeof buf - 1 && poll(&p, 1, 30000) > 0) {
        ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (std::memchr(buf, '\n', got))
            break;
    }
    close(fds[0]);
    if (got == 0 || !std::memchr(buf, '\n', got)) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        *why = WIFEXITED(status) && WEXITSTATUS(status) == 127
                   ? std::string("Xorg is not installed")
                   : "Xorg did not start:\n" + Tail(stderrPath) + Tail(log);
        RemoveDirectory(dir);
        return 0;
    }
    xorg->server.pid = pid;
    xorg->server.name = ":" + std::to_string(std::atoi(buf));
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
