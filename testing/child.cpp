#include "testing/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const int kReportLost = 125;

bool WriteAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (written > 0)
            sent += static_cast<size_t>(written);
        else if (written == 0 || errno != EINTR)
            return false;
    }
    return true;
}

// Reads what has come on a descriptor of ours; closes it at its end.
void ReadArrived(int* fd, std::string* into)
{
    char buffer[4096];
    while (*fd >= 0) {
        ssize_t got = read(*fd, buffer, sizeof buffer);
        if (got > 0) {
            into->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            close(*fd);
            *fd = -1;
        } else if (errno == EAGAIN) {
            return;
        }
    }
}

// Pipes that the programs a piece starts do not inherit; our end does not
// block, since a process the piece forked may hold the other end open past
// the child's own end.
bool OurPipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return true;
}

}  // namespace

int StartInChild(const std::function<int(std::string* report)>& piece, PieceInChild* child, bool keepErrors)
{
    *child = PieceInChild();
    int report[2], errors[2] = {-1, -1};
    if (!OurPipe(report))
        return 0;
    if (keepErrors && !OurPipe(errors)) {
        close(report[0]);
        close(report[1]);
        return 0;
    }
    // What the test has buffered is written once, not once more by the child.
    std::fflush(nullptr);
    const pid_t test = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != test)
            _exit(kReportLost);
        close(report[0]);
        if (keepErrors) {
            close(errors[0]);
            dup2(errors[1], 2);
        }
        std::string found;
        int code = piece(&found);
        _exit(WriteAll(report[1], found) ? code : kReportLost);
    }
    close(report[1]);
    if (keepErrors)
        close(errors[1]);
    if (pid < 0) {
        close(report[0]);
        if (keepErrors)
            close(errors[0]);
        return 0;
    }
    child->process.pid = pid;
    child->report = report[0];
    child->errors = errors[0];
    return 1;
}

ChildEnd EndOfChild(PieceInChild* child, int timeoutMs)
{
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = child->process.pid <= 0;
    while (!ended) {
        ReadArrived(&child->report, &end.report);
        ReadArrived(&child->errors, &end.errors);
        // Whether it runs is asked before the last read, so that the last
        // read takes in everything it sent.
        if (!ProcessRunning(&child->process)) {
            ReadArrived(&child->report, &end.report);
            ReadArrived(&child->errors, &end.errors);
            end.exitCode = child->process.exitCode;
            ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            KillProcess(&child->process);
            ended = true;
        } else {
            pollfd ours[] = {{child->report, POLLIN, 0}, {child->errors, POLLIN, 0}};
            poll(ours, 2, 20);
        }
    }
    for (int* fd : {&child->report, &child->errors}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    return end;
}

int RunInChild(const std::function<std::string()>& work, std::string* report)
{
    PieceInChild child;
    ChildEnd end;
    if (StartInChild(
            [&](std::string* found) {
                *found = work();
                return 0;
            },
            &child))
        end = EndOfChild(&child);
    *report = end.report;
    return end.exitCode == 0;
}
