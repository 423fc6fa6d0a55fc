#include "xserver.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

int StartXvfb(XServer* server, const char* screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    if (pid == 0) {
        close(fds[0]);
        char fd[16];
        std::snprintf(fd, sizeof fd, "%d", fds[1]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // -displayfd picks a free display number and writes it to the pipe
        // once the server accepts connections.
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    size_t got = 0;
    pollfd p = {fds[0], POLLIN, 0};
    while (got < sizeof buf - 1 && poll(&p, 1, 20000) > 0) {
        ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (std::memchr(buf, '\n', got))
            break;
    }
    close(fds[0]);
    int number = std::atoi(buf);
    if (got == 0 || number < 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    server->pid = pid;
    server->name = ":" + std::to_string(number);
    return 1;
}

void StopXServer(XServer* server)
{
    if (server->pid > 0) {
        kill(server->pid, SIGTERM);
        waitpid(server->pid, nullptr, 0);
    }
    server->pid = 0;
    server->name.clear();
}
