// What the benchmark's preload probe (probe.cpp, loaded with LD_PRELOAD
// into texfilter and the floor) records for the benchmark, in a page of a
// file that both map: the benchmark creates the file, names it in
// BENCH_PROBE_PAGE and reads the counters while the program runs.
#ifndef TEXFILTER_BENCH_PROBE_H
#define TEXFILTER_BENCH_PROBE_H

#include <cstdint>

struct ProbePage {
    // Set by the benchmark before the start: end the process as soon as the
    // first glXSwapBuffers has returned.
    uint32_t exitAfterFirstSwap;
    uint32_t unused;
    // CLOCK_MONOTONIC nanoseconds at which the first and the latest
    // glXSwapBuffers returned, and how many have.
    uint64_t firstSwapNs;
    uint64_t lastSwapNs;
    uint64_t swaps;
    // Calls to malloc, calloc, realloc and the aligned allocators.
    uint64_t allocations;
    // The start-up's milestones, CLOCK_MONOTONIC nanoseconds, 0 until
    // reached: the probe loaded (the program and its libraries are), and
    // XOpenDisplay returned, glXCreateNewContext called, the first
    // glTexImage2D called (the picture read and converted).
    uint64_t loadedNs;
    uint64_t connectedNs;
    uint64_t contextNs;
    uint64_t uploadNs;
    // What the program printed with vfprintf (texfilter's log, a line a
    // step, each written before its step acts), and when glXGetFBConfigs
    // returned: when, and the start of the format. The first kProbeSteps
    // only.
    uint32_t steps;
    uint32_t unusedToo;
    struct Step {
        uint64_t ns;
        char format[48];
    } step[64];
};
const uint32_t kProbeSteps = 64;

#define BENCH_PROBE_PAGE "BENCH_PROBE_PAGE"

#endif
