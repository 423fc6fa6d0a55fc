/*
 * Starts a program under the preload probe and measures it from outside: through the shared page,
 * /proc and perf. OpenProbeFile has to succeed before StartRun, which clears the page, and
 * WaitForSwaps then polls that page while the program runs. One page serves run after run, so a
 * run's counters must be read before the next StartRun. The two functions that take a pid don't
 * touch the page.
 */
#include "bench/runs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "testing/polling.h"

uint64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

int OpenProbeFile(const std::string& dir, ProbeFile* probe)
{
    probe->path = dir + "/probe-page";
    int fd = open(probe->path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    // The new file is empty, and touching a mapping beyond the end of its file raises SIGBUS, so
    // it gets its full size first.
    bool sized = ftruncate(fd, sizeof(ProbePage)) == 0;
    void* mapped = sized ? mmap(nullptr, sizeof(ProbePage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping outlives the descriptor, so closing here is right on success and failure alike.
    close(fd);
    if (mapped == MAP_FAILED)
        return 0;
    probe->page = static_cast<ProbePage*>(mapped);
    return 1;
}

int StartRun(const ProbeFile& probe, const char* probeLibrary, const std::string& display,
             const std::vector<std::string>& argv, const std::string& dir, bool exitAfterFirstSwap, ProgramProcess* run)
{
    // Cleared before the spawn, or WaitForSwaps could return at once on the previous run's count.
    // The flag follows because the memset would wipe it.
    memset(probe.page, 0, sizeof(ProbePage));
    probe.page->exitAfterFirstSwap = exitAfterFirstSwap;
    Command command = {argv,
                       dir,
                       {"DISPLAY=" + display, std::string("LD_PRELOAD=") + probeLibrary,
                        std::string(BENCH_PROBE_PAGE) + "=" + probe.path},
                       dir + "/output.txt"};
    // A session of its own, as a program started from the desktop has: where
    // the scheduler shares the processor between sessions, texfilter's
    // polling then weighs on its own share, not on the X server's and ours.
    command.ownSession = true;
    return Spawn(command, run);
}

int WaitForSwaps(const ProbeFile& probe, uint64_t swaps, int timeoutMs)
{
    // Another process writes the count, hence the atomic load; acquire keeps later reads of the
    // page from moving ahead of it.
    return WaitUntil([&] { return __atomic_load_n(&probe.page->swaps, __ATOMIC_ACQUIRE) >= swaps; }, timeoutMs, 1);
}

uint64_t ProcessCpuNs(pid_t pid)
{
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    uint64_t total = 0;
    // A thread may end between the listing and the fopen; it then adds nothing. Threads already
    // gone are not in the sum.
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        FILE* stat = fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        unsigned long long ns = 0;
        if (stat && fscanf(stat, "%llu", &ns) == 1)
            total += ns;
        if (stat)
            fclose(stat);
    }
    closedir(dir);
    return total;
}

double SystemCallsPerSecond(pid_t pid)
{
    if (!*PERF_EXE)
        return -1;
    char path[] = "/tmp/texfilter-bench-perf-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    close(fd);
    std::string printed;
    int status = RunCommand({{PERF_EXE, "stat", "-x,", "-o", path, "-e", "raw_syscalls:sys_enter", "-p",
                              std::to_string(pid), "--", "sleep", "1"}},
                            &printed);

    double perSecond = -1;
    FILE* out = fopen(path, "r");
    char line[512];
    while (out && status == 0 && fgets(line, sizeof line, out)) {
        // count,unit,event,running time in ns,...
        std::vector<std::string> fields(1);
        // Split by hand to keep empty fields: in "5000,,raw_syscalls:sys_enter,500000000" the
        // empty unit still counts, so the event stays at index 2.
        for (const char* c = line; *c && *c != '\n'; ++c) {
            if (*c == ',')
                fields.emplace_back();
            else
                fields.back() += *c;
        }
        if (fields.size() < 4 || fields[2] != "raw_syscalls:sys_enter")
            continue;
        // A process that never ran in the second is "<not counted>".
        double runningNs = atof(fields[3].c_str());
        // Divides by the event's running time: 5000 calls in 500000000 ns give 10000 a second.
        perSecond = runningNs > 0 ? atof(fields[0].c_str()) / (runningNs / 1e9) : 0;
    }
    if (out)
        fclose(out);
    unlink(path);
    return perSecond;
}
