#include "bench/runs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testing/polling.h"

extern char** environ;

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
    bool sized = ftruncate(fd, sizeof(ProbePage)) == 0;
    void* mapped = sized ? mmap(nullptr, sizeof(ProbePage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (mapped == MAP_FAILED)
        return 0;
    probe->page = static_cast<ProbePage*>(mapped);
    return 1;
}

// The harness's own environment with these entries ("NAME=value") in
// place of any of the same names.
static std::vector<std::string> Environment(const std::vector<std::string>& entries)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        for (const std::string& wanted : entries)
            replaced |= strncmp(*entry, wanted.c_str(), wanted.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(*entry);
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

static std::vector<char*> Pointers(std::vector<std::string>* strings)
{
    std::vector<char*> pointers;
    for (std::string& s : *strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

int StartRun(const ProbeFile& probe, const char* probeLibrary, const std::string& display, const char* exe,
             const std::vector<std::string>& args, const std::string& dir, bool exitAfterFirstSwap, ProgramRun* run)
{
    memset(probe.page, 0, sizeof(ProbePage));
    probe.page->exitAfterFirstSwap = exitAfterFirstSwap;
    std::vector<std::string> environment = Environment({"DISPLAY=" + display, std::string("LD_PRELOAD=") + probeLibrary,
                                                        std::string(BENCH_PROBE_PAGE) + "=" + probe.path});
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> envp = Pointers(&environment);
    std::vector<char*> argp = Pointers(&argv);
    std::string output = dir + "/output.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // A session of its own, as a program started from the desktop has: where
    // the scheduler shares the processor between sessions, texfilter's
    // polling then weighs on its own share, not on the X server's and ours.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    run->spawnedNs = NowNs();
    int failed = posix_spawn(&run->pid, exe, &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        run->pid = 0;
        return 0;
    }
    return 1;
}

int WaitForRunEnd(ProgramRun* run, int timeoutMs, rusage* usage)
{
    int status = 0;
    pid_t done = 0;
    WaitUntil([&] { return (done = wait4(run->pid, &status, WNOHANG, usage)) != 0; }, timeoutMs, 2);
    if (done == 0) {
        kill(run->pid, SIGKILL);
        wait4(run->pid, &status, 0, usage);
        run->pid = 0;
        return -1;
    }
    run->pid = 0;
    if (done < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForSwaps(const ProbeFile& probe, uint64_t swaps, int timeoutMs)
{
    return WaitUntil([&] { return __atomic_load_n(&probe.page->swaps, __ATOMIC_ACQUIRE) >= swaps; }, timeoutMs, 1);
}

uint64_t ProcessCpuNs(pid_t pid)
{
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    uint64_t total = 0;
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
    std::vector<std::string> argv = {
        PERF_EXE, "stat",  "-x,", "-o", path, "-e", "raw_syscalls:sys_enter", "-p", std::to_string(pid),
        "--",     "sleep", "1"};
    std::vector<char*> argp = Pointers(&argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t perf = 0;
    int status = 1;
    if (posix_spawn(&perf, PERF_EXE, &actions, nullptr, argp.data(), environ) == 0)
        waitpid(perf, &status, 0);
    posix_spawn_file_actions_destroy(&actions);

    double perSecond = -1;
    FILE* out = fopen(path, "r");
    char line[512];
    while (out && status == 0 && fgets(line, sizeof line, out)) {
        // count,unit,event,running time in ns,...
        std::vector<std::string> fields(1);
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
        perSecond = runningNs > 0 ? atof(fields[0].c_str()) / (runningNs / 1e9) : 0;
    }
    if (out)
        fclose(out);
    unlink(path);
    return perSecond;
}
