// Runs of texfilter and the floor for the benchmark: each started the same
// way, under the preload probe, and timed from just before it is spawned.
#ifndef TEXFILTER_BENCH_RUNS_H
#define TEXFILTER_BENCH_RUNS_H

#include "bench/probe.h"

#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// CLOCK_MONOTONIC, the probe's clock, in nanoseconds.
uint64_t NowNs();

// The page the probe writes, shared with every run.
struct ProbeFile {
    std::string path;
    ProbePage* page = nullptr;
};
// Creates and maps the page in dir; 1 on success.
int OpenProbeFile(const std::string& dir, ProbeFile* probe);

struct ProgramRun {
    pid_t pid = 0;
    uint64_t spawnedNs = 0;  // just before the spawn
};

// Clears the page, then starts exe with args in dir on the display, its
// output to dir/output.txt, with the probe preloaded. 1 on success.
int StartRun(const ProbeFile& probe, const char* probeLibrary, const std::string& display, const char* exe,
             const std::vector<std::string>& args, const std::string& dir, bool exitAfterFirstSwap, ProgramRun* run);

// Waits for the run to end: its exit code (128 + signal when killed), and
// its resource use; -1 when it is still running after timeoutMs (it is then
// killed).
int WaitForRunEnd(ProgramRun* run, int timeoutMs, rusage* usage);

// Waits until the probe has seen `swaps` swaps; 1 when it has.
int WaitForSwaps(const ProbeFile& probe, uint64_t swaps, int timeoutMs);

// Time the process's threads have been on a processor, in nanoseconds.
uint64_t ProcessCpuNs(pid_t pid);

// System calls the process makes in a second as perf counts them; -1 where
// perf cannot count them.
double SystemCallsPerSecond(pid_t pid);

#endif
