#include "testing/child.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int RunInChild(const std::function<std::string()>& work, std::string* output)
{
    output->clear();
    int fds[2];
    // Close-on-exec, so that a program the work starts cannot hold the pipe
    // open past the child's end.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string report = work();
        size_t sent = 0;
        while (sent < report.size()) {
            ssize_t written = write(fds[1], report.data() + sent, report.size() - sent);
            if (written > 0)
                sent += static_cast<size_t>(written);
            else if (written == 0 || errno != EINTR)
                break;
        }
        _exit(sent == report.size() ? 0 : 1);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return 0;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            output->append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
