/*
 * Starts child processes and collects how they ended. Spawn builds the argument and environment
 * arrays, then forks and execs where the child must end with us and uses posix_spawnp otherwise.
 * ProcessRunning, KillProcess and RunCommand reap with wait4 and hand the status to Reaped, which
 * records the exit code and zeroes pid. With pid zero, ProcessRunning and KillProcess return at
 * once, so a number the system may have reused is not signalled.
 */
#include "testing/spawn.h"

#include "testing/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// Applies the changes in order to a copy of our environment. "A=1" has the prefix "A=", which
// drops an old "A=0" but leaves "AB=2"; then the new entry is added. A bare "A" gets the same
// prefix, as substr up to npos takes the whole string, and adds nothing back.
std::vector<std::string> Environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    for (const std::string& change : changes) {
        const std::string prefix = change.substr(0, change.find('=')) + "=";
        environment.erase(
            std::remove_if(environment.begin(), environment.end(),
                           [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; }),
            environment.end());
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    }
    return environment;
}

// The pointers reach into the given strings, which must outlive them unchanged. The null at the
// end tells exec where the array stops.
std::vector<char*> Pointers(std::vector<std::string>* strings)
{
    std::vector<char*> pointers;
    for (std::string& s : *strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

uint64_t MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

const int kOutputFlags = O_WRONLY | O_CREAT | O_TRUNC | O_APPEND;

// A child that must end with us sets that itself, so it is forked; the
// rest are spawned the way that costs the caller least, which is what the
// benchmark's start-up figures count from.
pid_t ForkAndExec(const Command& command, const char* output, char* const* argv, char* const* envp)
{
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after the prctl call. One that died before
    // it shows as another parent pid, and nothing is run.
    if (getppid() != parent)
        _exit(127);
    // Opened close-on-exec: only the copies on 0, 1 and 2 reach the program.
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open(output, kOutputFlags | O_CLOEXEC, 0644);
    // The parent's fork has already succeeded, so a failure from here on reaches the caller only
    // as an exit code: 126 for the files or the directory, 127 for a program that cannot be
    // executed.
    if (input < 0 || out < 0 || (!command.dir.empty() && chdir(command.dir.c_str()) != 0))
        _exit(126);
    dup2(input, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (command.ownSession)
        setsid();
    execvpe(argv[0], argv, envp);
    _exit(127);
}

pid_t SpawnWithoutFork(const Command& command, const char* output, char* const* argv, char* const* envp)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output, kOutputFlags, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The actions run in the order added: the output is opened before the directory changes, so a
    // relative output path counts from our directory, as in ForkAndExec.
    if (!command.dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, command.dir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (command.ownSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // Failure comes back as an error number, not as -1, so the -1 that Spawn tests for is set
    // here.
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv, envp) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Reaped(ProgramProcess* process, int status)
{
    // A process ended by SIGKILL (9) gets 137.
    if (WIFEXITED(status))
        process->exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        process->exitCode = 128 + WTERMSIG(status);
    process->pid = 0;
}

}  // namespace

int Spawn(const Command& command, ProgramProcess* process)
{
    if (command.argv.empty())
        return 0;
    std::vector<std::string> environment = Environment(command.env);
    std::vector<std::string> arguments = command.argv;
    std::vector<char*> envp = Pointers(&environment);
    std::vector<char*> argv = Pointers(&arguments);
    const char* output = command.output.empty() ? "/dev/null" : command.output.c_str();
    *process = ProgramProcess();
    process->spawnedNs = MonotonicNs();
    pid_t pid = command.endsWithUs ? ForkAndExec(command, output, argv.data(), envp.data())
                                   : SpawnWithoutFork(command, output, argv.data(), envp.data());
    if (pid <= 0)
        return 0;
    process->pid = pid;
    return 1;
}

int ProcessRunning(ProgramProcess* process)
{
    if (process->pid <= 0)
        return 0;
    int status = 0;
    pid_t done = wait4(process->pid, &status, WNOHANG, &process->usage);
    // ECHILD means that no such child is left to wait for; without this case WaitForExit would
    // poll until its timeout.
    if (done == process->pid || (done < 0 && errno == ECHILD)) {
        Reaped(process, status);
        return 0;
    }
    return 1;
}

void KillProcess(ProgramProcess* process)
{
    if (process->pid <= 0)
        return;
    kill(process->pid, SIGKILL);
    int status = 0;
    wait4(process->pid, &status, 0, &process->usage);
    Reaped(process, status);
}

int WaitForExit(ProgramProcess* process, int timeoutMs)
{
    if (!WaitUntil([&] { return !ProcessRunning(process); }, timeoutMs, 10)) {
        KillProcess(process);
        // Replaces what KillProcess has just recorded, so that a timeout can be told from an exit.
        process->exitCode = -1;
        return -1;
    }
    return process->exitCode;
}

int RunCommand(const Command& command, std::string* output)
{
    output->clear();
    Command run = command;
    std::string dir;
    if (run.output.empty()) {
        dir = MakeTempDir("output");
        if (dir.empty())
            return -1;
        run.output = dir + "/output";
    }
    ProgramProcess process;
    int exitCode = -1;
    if (Spawn(run, &process)) {
        int status = 0;
        pid_t done;
        // EINTR only says that a signal handler ran during the wait; the child is still to be
        // reaped.
        while ((done = wait4(process.pid, &status, 0, &process.usage)) < 0 && errno == EINTR) {
        }
        if (done == process.pid) {
            Reaped(&process, status);
            exitCode = process.exitCode;
        }
        *output = ReadTextFile(run.output);
    }
    RemoveTree(dir);
    return exitCode;
}
