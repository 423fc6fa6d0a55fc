// Other programs started from a test, a tool or the benchmark: the one way
// a child process is spawned here, with its command line, its environment,
// its current directory and where its output goes.
//
//   ProgramProcess program;
//   Spawn({{TEXFILTER_EXE}, runDir, {"DISPLAY=" + server.name}, testDir + "/output"}, &program);
//   int code = WaitForExit(&program);   // -1 after the timeout: it is killed
//
//   std::string printed;
//   int status = RunCommand({{"gnuplot", "-e", "..."}, dir}, &printed);
#ifndef TEXFILTER_TESTING_SPAWN_H
#define TEXFILTER_TESTING_SPAWN_H

#include "testing/polling.h"

#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

struct Command {
    Command(std::vector<std::string> argv, std::string dir = "", std::vector<std::string> env = {},
            std::string output = "")
        : argv(std::move(argv)), dir(std::move(dir)), env(std::move(env)), output(std::move(output))
    {
    }

    // argv[0] is the program: a path, or a name looked up on PATH.
    std::vector<std::string> argv;
    // Its current directory; "" for ours.
    std::string dir;
    // Our environment with these changes: "NAME=value" sets NAME, "NAME"
    // alone removes it.
    std::vector<std::string> env;
    // The file its standard output and error go to, made afresh; "" for
    // /dev/null. Its standard input is /dev/null.
    std::string output;
    // A session of its own, as a program started from the desktop has (and
    // a server, which must not take the terminal).
    bool ownSession = false;
    // Ended (SIGTERM) with the thread that spawned it, also when that one
    // aborts or is killed and cannot end it: for the servers a test starts.
    // It does not start should that thread have gone already.
    bool endsWithUs = false;
};

struct ProgramProcess {
    pid_t pid = 0;           // 0 once it has been reaped
    int exitCode = -1;       // once reaped: its exit code, or 128 + the signal that ended it
    uint64_t spawnedNs = 0;  // CLOCK_MONOTONIC just before the spawn, in nanoseconds
    rusage usage = {};       // what it used, once reaped
};

// Starts the command; 1 when it runs. The descriptors we hold without
// close-on-exec are its too (a server's -displayfd pipe).
int Spawn(const Command& command, ProgramProcess* process);
// 1 while the process has not exited; reaps it once it has.
int ProcessRunning(ProgramProcess* process);
// Waits for the exit: the exit code, 128 + the signal for a process ended
// by one, and -1 after the timeout (the process is then killed).
int WaitForExit(ProgramProcess* process, int timeoutMs = kDefaultTimeoutMs);
// Kills a process still running and reaps it.
void KillProcess(ProgramProcess* process);

// Runs the command and waits for it however long it takes. What it printed,
// standard output and error together, comes back in output (read from
// command.output, or from a temporary file where that is ""). Its exit
// code, 128 + the signal for one ended by a signal, -1 when it could not be
// started.
int RunCommand(const Command& command, std::string* output);

#endif
