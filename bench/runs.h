// Runs of texfilter and the floor for the benchmark: each started the same
// way, under the preload probe, and timed from just before it is spawned.
#ifndef TEXFILTER_BENCH_RUNS_H
#define TEXFILTER_BENCH_RUNS_H

#include "bench/probe.h"
#include "testing/spawn.h"

#include <cstdint>
#include <string>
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

// Clears the page, then starts the command line in dir on the display, in
// a session of its own, its output to dir/output.txt, with the probe
// preloaded. 1 on success; run->spawnedNs is when it was spawned, and once
// WaitForExit has reaped it, run->usage what it used.
int StartRun(const ProbeFile& probe, const char* probeLibrary, const std::string& display,
             const std::vector<std::string>& argv, const std::string& dir, bool exitAfterFirstSwap,
             ProgramProcess* run);

// Waits until the probe has seen `swaps` swaps; 1 when it has.
int WaitForSwaps(const ProbeFile& probe, uint64_t swaps, int timeoutMs);

// Time the process's threads have been on a processor, in nanoseconds.
uint64_t ProcessCpuNs(pid_t pid);

// System calls the process makes in a second as perf counts them; -1 where
// perf cannot count them.
double SystemCallsPerSecond(pid_t pid);

#endif
