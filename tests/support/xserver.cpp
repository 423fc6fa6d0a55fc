/*
 * Starts and stops private X servers through a child process and a pipe. StartXvfb forks, the
 * child becomes Xvfb, and ReadDisplayNumber waits at the pipe's other end; the XServer is filled
 * in only once a number arrived, and StopXServer later needs its pid.
 */
#include "xserver.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

int ReadDisplayNumber(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    // A writer that exits unwritten also wakes poll, by hanging up; fscanf then meets the end of
    // the pipe and the result is -1.
    std::FILE* pipe = poll(&ready, 1, 30000) > 0 ? fdopen(fd, "r") : nullptr;
    int number = -1;
    if (!pipe) {
        close(fd);
        return -1;
    }
    if (std::fscanf(pipe, "%d", &number) != 1)
        number = -1;
    // Closes fd as well, since the stream took it over.
    std::fclose(pipe);
    return number;
}

int StartXvfb(XServer* server, const char* screen, const std::vector<std::string>& options)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    // -displayfd: a free display number, written to the pipe. The command is
    // put together before the fork, so the child only calls what is safe there.
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset"};
    for (const std::string& option : options)
        argv.push_back(option.c_str());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp("Xvfb", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    // With our copy of the write end open, a dead Xvfb would not end the pipe.
    close(fds[1]);
    int number = ReadDisplayNumber(fds[0]);
    if (number < 0) {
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
    // A pid of 0 would signal our own process group.
    if (server->pid > 0) {
        kill(server->pid, SIGTERM);
        waitpid(server->pid, nullptr, 0);
    }
    server->pid = 0;
    server->name.clear();
}
