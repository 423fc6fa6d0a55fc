// texfilter against its floor (floor.cpp), side by side on one private
// Xvfb: start-up to the first frame, the memory and the system calls it
// takes, one key to the next frame, a burst of keys to its last frame, and
// what waiting idle costs; each figure the median of alternated runs
// (texfilter, floor, texfilter, floor...). Then the loader's figures from
// dib_bench. Prints one table, each row with whether it meets its goal, on
// standard output, and what the runs say on standard error; with --results
// it writes the table to that file too, so that a change can be set beside
// the last one.
//
//   against_floor [--pairs N] [--results FILE] [--label TEXT] [--only GROUPS]
//
// GROUPS, comma-separated, picks some of start-up, calls, keys, burst, idle
// and decode; all run without it.
//
// A frame is shown when glXSwapBuffers returns (the preload probe stamps it,
// the same in both programs, and ends both after the first for the start-up
// figures) and drawn when the server reports damage on the window; start-up
// counts from just before the spawn. The floor draws with texfilter's own
// config, found from texfilter's log once per scene.
// The X server's start, with GoogleTest, before the X headers (xserver.h).
#include "testing/xserver.h"

#include "bench/config_id.h"
#include "bench/noise_bmp.h"
#include "bench/runs.h"
#include "bench/screen.h"
#include "bench/table.h"

#include "testing/files.h"
#include "testing/program_log.h"
#include "testing/xclient.h"
#include "tools/bmp_writer.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Subject {
    const char* exe;
    bool floor;
};
const Subject texfilter = {TEXFILTER_EXE, false};
const Subject floorProgram = {FLOOR_EXE, true};

// A run directory: main.ini for texfilter, the same size and texfilter's
// config for the floor, and the picture.
struct Scene {
    std::string dir;
    int width;
    int height;
    int side;
    int config;
};

struct {
    std::string display;
    Display* x = nullptr;
    ProbeFile probe;
    int pairs = 9;
} bench;

const int keyPresses = 25;
const int burstPresses = 1000;
const int longWaitMs = 60000;
const char windowName[] = "OpenGL Test";

int MakeScene(const std::string& root, int side, int width, int height, Scene* scene)
{
    scene->dir = root + "/" + std::to_string(side) + "-" + std::to_string(width) + "x" + std::to_string(height);
    scene->side = side;
    scene->width = width;
    scene->height = height;
    std::string ini = "[main]\nwidth=" + std::to_string(width) + "\nheight=" + std::to_string(height) + "\n";
    return mkdir(scene->dir.c_str(), 0755) == 0 && WriteTextFile(scene->dir + "/main.ini", ini) &&
           WriteBmpFile(scene->dir + "/texture.bmp", NoiseBmp(side, 24));
}

// The command line of a run, after the given one ({"strace", ...}).
std::vector<std::string> CommandLine(const Subject& subject, const Scene& scene, std::vector<std::string> before = {})
{
    before.push_back(subject.exe);
    if (subject.floor) {
        for (int value : {scene.config, scene.width, scene.height})
            before.push_back(std::to_string(value));
    }
    return before;
}

int Start(const Subject& subject, const Scene& scene, bool startup, ProgramProcess* run,
          const std::vector<std::string>& command = {})
{
    return StartRun(bench.probe, PROBE_LIBRARY, bench.display, command.empty() ? CommandLine(subject, scene) : command,
                    scene.dir, startup, run);
}

bool Failed(const Subject& subject, const Scene& scene, const char* what)
{
    fprintf(stderr, "%s in %s: %s (see its output.txt)\n", subject.exe, scene.dir.c_str(), what);
    return false;
}

// The config texfilter chose in the scene, from the log of a start-up run.
bool FindConfig(Scene* scene)
{
    ProgramProcess run;
    ChosenFormat format;
    if (!Start(texfilter, *scene, true, &run) || WaitForExit(&run, longWaitMs) != 0 ||
        !ParseChosenFormat(ReadTextFile(scene->dir + "/system.log"), &format))
        return Failed(texfilter, *scene, "chose no pixel format");
    scene->config = ConfigIdOfPixelFormat(bench.x, format.number);
    return scene->config > 0 || Failed(texfilter, *scene, "chose a format without a GLX config");
}

// What a start-up run took: in all, and from milestone to milestone.
struct StartupRun {
    double ns = 0;
    double peakBytes = 0;
    double phases[5] = {};  // the spawn, loaded, X connected, context asked, first upload, first frame
    // The steps of texfilter's log: each step's text, and how long until the
    // next one (the last: until the first frame).
    std::vector<std::pair<std::string, double>> steps;
};
const int phaseCount = 5;
const char* const phaseNames[phaseCount] = {
    "the spawn to the program loaded, its libraries with it", "the program loaded to the X connection",
    "the X connection to the OpenGL context", "the context to the first upload (the picture read)",
    "the first upload to the first frame"};

bool MeasureStartup(const Subject& subject, const Scene& scene, StartupRun* measured)
{
    ProgramProcess run;
    if (!Start(subject, scene, true, &run))
        return Failed(subject, scene, "did not start");
    int code = WaitForExit(&run, longWaitMs);
    const ProbePage& page = *bench.probe.page;
    if (code != 0 || page.swaps != 1)
        return Failed(subject, scene, "did not end after one frame");
    measured->ns = double(page.firstSwapNs - run.spawnedNs);
    measured->peakBytes = double(run.usage.ru_maxrss) * 1024;
    const uint64_t milestones[] = {run.spawnedNs,  page.loadedNs, page.connectedNs,
                                   page.contextNs, page.uploadNs, page.firstSwapNs};
    for (int phase = 0; phase < phaseCount; ++phase)
        measured->phases[phase] = double(milestones[phase + 1]) - double(milestones[phase]);
    measured->steps.clear();
    if (page.steps > 0)
        measured->steps.push_back({"(the program loaded: its close signals, system.log opened and emptied)",
                                   double(page.step[0].ns - page.loadedNs)});
    for (uint32_t i = 0; i < page.steps && i < kProbeSteps; ++i) {
        std::string text(page.step[i].format, strnlen(page.step[i].format, sizeof page.step[i].format));
        uint64_t next = i + 1 < page.steps && i + 1 < kProbeSteps ? page.step[i + 1].ns : page.firstSwapNs;
        measured->steps.push_back({text.substr(0, text.find('\n')), double(next - page.step[i].ns)});
    }
    return true;
}

// A program that has shown its first frame, its window watched.
struct LiveRun {
    ProgramProcess run;
    WindowWatch watch;
};

bool StartLive(const Subject& subject, const Scene& scene, LiveRun* live)
{
    if (!Start(subject, scene, false, &live->run))
        return Failed(subject, scene, "did not start");
    Window window = 0;
    if (WaitForSwaps(bench.probe, 1, longWaitMs))
        window = WaitForTopLevelWindow(bench.x, windowName, true, longWaitMs);
    if (!window || !WatchWindow(bench.x, window, &live->watch)) {
        KillProcess(&live->run);
        return Failed(subject, scene, "showed no window");
    }
    // The first frame may still be on its way.
    LastDamageNs(&live->watch, 200);
    return true;
}

bool EndLive(const Subject& subject, const Scene& scene, LiveRun* live)
{
    StopWatching(&live->watch);
    SendDeleteWindow(bench.x, live->watch.window);
    if (WaitForExit(&live->run, longWaitMs) != 0)
        return Failed(subject, scene, "did not close cleanly");
    return true;
}

// The median time from a key's press to the next damage, over presses that
// go back and forth between two views; tilted first lays both quads 70
// degrees back and gives both the anisotropic filter.
bool MeasureKeys(const Subject& subject, const Scene& scene, bool tilted, double* ns)
{
    LiveRun live;
    if (!StartLive(subject, scene, &live))
        return false;
    if (tilted) {
        std::vector<KeySym> keys(70, XK_Up);
        keys.insert(keys.end(), {XK_1, XK_1, XK_1, XK_2, XK_2, XK_2});
        SendKeys(bench.x, keys);
        LastDamageNs(&live.watch, 300);
    }
    KeySym there = tilted ? XK_Down : XK_Left;
    KeySym back = tilted ? XK_Up : XK_Right;
    std::vector<double> presses;
    for (int k = 0; k < keyPresses; ++k) {
        DropDamage(&live.watch);
        uint64_t swaps = bench.probe.page->swaps;
        uint64_t pressed = NowNs();
        SendKeys(bench.x, {k % 2 ? back : there});
        uint64_t drawn = NextDamageNs(&live.watch, longWaitMs);
        if (!drawn || !WaitForSwaps(bench.probe, swaps + 1, longWaitMs)) {
            EndLive(subject, scene, &live);
            return Failed(subject, scene, "drew no frame for a key");
        }
        // The rest of the frame, so that the next press finds it idle.
        LastDamageNs(&live.watch, 20);
        presses.push_back(double(drawn - pressed));
    }
    *ns = Quantile(presses, 0.5);
    return EndLive(subject, scene, &live);
}

// From the first of a burst of presses, sent at once, to the last damage.
bool MeasureBurst(const Subject& subject, const Scene& scene, double* ns, double* frames)
{
    LiveRun live;
    if (!StartLive(subject, scene, &live))
        return false;
    std::vector<KeySym> keys;
    for (int k = 0; k < burstPresses; ++k)
        keys.push_back(k % 2 ? XK_Right : XK_Left);
    DropDamage(&live.watch);
    uint64_t swaps = bench.probe.page->swaps;
    uint64_t pressed = NowNs();
    SendKeys(bench.x, keys);
    uint64_t last = LastDamageNs(&live.watch, 500);
    *ns = double(last - pressed);
    *frames = double(bench.probe.page->swaps - swaps);
    bool ended = EndLive(subject, scene, &live);
    return last ? ended : Failed(subject, scene, "drew nothing for the burst");
}

// A second of waiting with nothing to do: processor time, system calls and
// allocations.
bool MeasureIdle(const Subject& subject, const Scene& scene, double* cores, double* calls, double* allocations)
{
    LiveRun live;
    if (!StartLive(subject, scene, &live))
        return false;
    uint64_t startNs = NowNs();
    uint64_t cpuNs = ProcessCpuNs(live.run.pid);
    uint64_t allocated = bench.probe.page->allocations;
    *calls = SystemCallsPerSecond(live.run.pid);
    double seconds = double(NowNs() - startNs) / 1e9;
    *cores = double(ProcessCpuNs(live.run.pid) - cpuNs) / 1e9 / seconds;
    *allocations = double(bench.probe.page->allocations - allocated) / seconds;
    return EndLive(subject, scene, &live);
}

// Runs measure for texfilter and the floor in turn, pairs times; false when
// a run failed.
template <typename Measure>
bool Alternate(const char* what, Measure measure)
{
    fprintf(stderr, "%s: ", what);
    for (int pair = 0; pair < bench.pairs; ++pair) {
        if (!measure(texfilter) || !measure(floorProgram))
            return false;
        fprintf(stderr, "%d ", pair + 1);
    }
    fprintf(stderr, "\n");
    return true;
}

struct Series {
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double>& Of(const Subject& subject) { return subject.floor ? floor : ours; }
};

// The system calls of a start-up to the first frame, strace -c -f of every
// thread: each call's count by its name, "total" the sum of all.
bool CountStartupCalls(const Subject& subject, const Scene& scene, std::map<std::string, double>* calls)
{
    std::string counts = scene.dir + "/strace.txt";
    ProgramProcess run;
    if (!Start(subject, scene, true, &run, CommandLine(subject, scene, {STRACE_EXE, "-f", "-c", "-o", counts, "--"})) ||
        WaitForExit(&run, longWaitMs) != 0)
        return Failed(subject, scene, "did not end after one frame under strace");
    // "% time seconds usecs/call calls errors syscall", errors left blank
    // where there are none.
    std::istringstream lines(ReadTextFile(counts));
    calls->clear();
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.size() >= 5 && isdigit(static_cast<unsigned char>(fields[3][0])))
            (*calls)[fields.back()] = atof(fields[3].c_str());
    }
    return calls->count("total") || Failed(subject, scene, "no counts from strace");
}

bool CallRows(const Scene& scene, std::vector<TableRow>* rows)
{
    const char* const named[] = {"total", "getpid", "recvmsg", "writev", "poll"};
    std::map<std::string, Series> counts;
    bool done = Alternate("system calls of a start-up", [&](const Subject& s) {
        std::map<std::string, double> calls;
        if (!CountStartupCalls(s, scene, &calls))
            return false;
        for (const char* name : named)
            counts[name].Of(s).push_back(calls[name]);
        return true;
    });
    for (const char* name : named) {
        std::string what = std::string(name) == "total" ? "system calls of the start-up to the first frame (strace -c)"
                                                        : std::string("... of them ") + name;
        rows->push_back(CompareRow(what, counts[name].ours, counts[name].floor, 1, "", 0));
    }
    return done;
}

// texfilter's start-up step by step: the median of each step over the runs
// whose steps were those of the first run; steps under 0.1 ms together.
std::string StepTable(const std::vector<StartupRun>& runs)
{
    if (runs.empty())
        return "";
    const std::vector<std::pair<std::string, double>>& first = runs[0].steps;
    std::vector<std::vector<double>> times(first.size() + 1);
    for (const StartupRun& run : runs) {
        bool same = run.steps.size() == first.size();
        for (size_t i = 0; same && i < first.size(); ++i)
            same = run.steps[i].first == first[i].first;
        if (!same)
            continue;
        double rest = 0;
        for (size_t i = 0; i < first.size(); ++i) {
            times[i].push_back(run.steps[i].second);
            rest += run.steps[i].second;
        }
        times.back().push_back(rest);
    }
    std::string text = "| step of texfilter's log | until the next step |\n|---|---|\n";
    std::vector<double> small(times.back().size());
    for (size_t i = 0; i < first.size(); ++i) {
        if (Quantile(times[i], 0.5) < 1e5) {
            for (size_t run = 0; run < small.size() && run < times[i].size(); ++run)
                small[run] += times[i][run];
            continue;
        }
        text += "| `" + first[i].first + "` | " + FigureText(times[i], 1e-6, "ms", 2) + " |\n";
    }
    text += "| the other steps, each under 0.1 ms | " + FigureText(small, 1e-6, "ms", 2) + " |\n";
    return text + "| from the program loaded to the first frame | " + FigureText(times.back(), 1e-6, "ms", 1) + " |\n";
}

bool StartupRows(const Scene& scene, std::vector<TableRow>* rows, std::string* steps)
{
    Series times, peaks, phases[phaseCount];
    std::vector<StartupRun> ourRuns;
    bool done = Alternate(("start-up, " + std::to_string(scene.side) + " picture").c_str(), [&](const Subject& s) {
        StartupRun run;
        if (!MeasureStartup(s, scene, &run))
            return false;
        times.Of(s).push_back(run.ns);
        peaks.Of(s).push_back(run.peakBytes);
        for (int phase = 0; phase < phaseCount; ++phase)
            phases[phase].Of(s).push_back(run.phases[phase]);
        if (!s.floor)
            ourRuns.push_back(run);
        return true;
    });
    std::string picture = std::to_string(scene.side) + "² picture";
    std::string size = std::to_string(scene.width) + "x" + std::to_string(scene.height);
    rows->push_back(CompareRow("start-up to first frame, " + size + ", " + picture, times.ours, times.floor, 1e-6, "ms",
                               1, RatioAtMost(scene.side > 1024 ? 1.00 : 1.02)));
    if (steps) {
        for (int phase = 0; phase < phaseCount; ++phase)
            rows->push_back(CompareRow(std::string("... from ") + phaseNames[phase], phases[phase].ours,
                                       phases[phase].floor, 1e-6, "ms", 2));
        *steps = StepTable(ourRuns);
    }
    rows->push_back(
        CompareRow("peak RSS, " + picture, peaks.ours, peaks.floor, 1.0 / (1 << 20), "MiB", 1, RatioAtMost(1.01)));
    return done;
}

bool KeyRows(const Scene& scene, bool tilted, std::vector<TableRow>* rows)
{
    std::string view = std::to_string(scene.width) + "x" + std::to_string(scene.height) +
                       (tilted ? ", tilted 70°, anisotropic" : ", flat, nearest");
    Series times;
    bool done = Alternate(("key, " + view).c_str(), [&](const Subject& s) {
        double ns;
        if (!MeasureKeys(s, scene, tilted, &ns))
            return false;
        times.Of(s).push_back(ns);
        return true;
    });
    rows->push_back(CompareRow("key to frame, " + view, times.ours, times.floor, 1e-6, "ms", 2, RatioAtMost(1.00)));
    return done;
}

bool BurstRows(const Scene& scene, std::vector<TableRow>* rows)
{
    Series times, frames;
    bool done = Alternate("burst", [&](const Subject& s) {
        double ns, drawn;
        if (!MeasureBurst(s, scene, &ns, &drawn))
            return false;
        times.Of(s).push_back(ns);
        frames.Of(s).push_back(drawn);
        return true;
    });
    std::string size = std::to_string(scene.width) + "x" + std::to_string(scene.height);
    std::string presses = std::to_string(burstPresses) + " presses";
    rows->push_back(
        CompareRow(presses + " to the last frame, " + size, times.ours, times.floor, 1e-6, "ms", 1, RatioAtMost(1.02)));
    rows->push_back(CompareRow("frames drawn for the " + presses, frames.ours, frames.floor, 1, "", 0));
    return done;
}

bool IdleRows(const Scene& scene, std::vector<TableRow>* rows)
{
    Series cores, calls, allocations;
    bool done = Alternate("idle", [&](const Subject& s) {
        double c, n, a;
        if (!MeasureIdle(s, scene, &c, &n, &a))
            return false;
        cores.Of(s).push_back(c);
        if (n >= 0)
            calls.Of(s).push_back(n);
        allocations.Of(s).push_back(a);
        return true;
    });
    rows->push_back(
        CompareRow("idle: processor use", cores.ours, cores.floor, 1, "cores", 2, FigureAtMost(1, "≤ 1 core")));
    rows->push_back(CompareRow("idle: system calls a second", calls.ours, calls.floor, 1, "", 0));
    rows->push_back(
        CompareRow("idle: allocations a second", allocations.ours, allocations.floor, 1, "", 0, FigureAtMost(0, "0")));
    return done;
}

// dib_bench's rows, which it writes to a file of its own.
bool DecodeRows(const std::string& dir, std::string* rows)
{
    std::string file = dir + "/decode-rows.md";
    std::string printed;
    int status = RunCommand({{DIB_BENCH_EXE, "--rows=" + file}}, &printed);
    fputs(printed.c_str(), stderr);
    if (status != 0)
        return false;
    *rows = ReadTextFile(file);
    return !rows->empty();
}

std::string Heading(const std::string& label)
{
    char date[32];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%d %H:%M", localtime(&now));
    std::string cpu = "unknown processor";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.compare(0, 10, "model name") == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    }
    std::ostringstream text;
    text << "# Benchmark results\n\n"
         << "`make bench` on " << date << (label.empty() ? "" : ", " + label) << "; " << cpu << ", "
         << sysconf(_SC_NPROCESSORS_ONLN) << " processors; Xvfb and Mesa llvmpipe.\n\n"
         << "Each figure is the median of " << bench.pairs
         << " runs, taken in turn with the floor's (texfilter, floor, texfilter...), with the middle half of the "
            "runs in brackets (a key's figure in a run is the median of "
         << keyPresses
         << " presses); the ratio is the median of each pair's ratio (a texfilter run over the floor's run "
            "after it), with the middle half of those ratios in brackets. A goal is what the ratio (or, where "
            "it says so, the figure) should be at most, and `met` says whether the median meets it. "
            "The floor is `bench/floor.cpp`: plain Xlib and GLX doing the same work with texfilter's own config "
            "(taken by its GLX_FBCONFIG_ID), the picture mapped and converted in one pass, and a blocking "
            "XNextEvent loop that skips key releases. The system calls are strace's count (`strace -f -c`) "
            "from the spawn to the first frame. The decode rows come from "
            "`dib_bench` (4096² pictures, repetitions in random order); their floor is the figure named in the "
            "row, and their ratio is that of the medians. All is built optimised (the preset `bench`, "
            "Release).\n\n";
    return text.str();
}

// Whether the group is among those named, comma-separated; all when none is.
bool Chosen(const std::string& only, const std::string& group)
{
    return only.empty() || ("," + only + ",").find("," + group + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string results;
    std::string label;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            bench.pairs = atoi(argv[++i]);
        else if (strcmp(argv[i], "--results") == 0 && i + 1 < argc)
            results = argv[++i];
        else if (strcmp(argv[i], "--label") == 0 && i + 1 < argc)
            label = argv[++i];
        else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else {
            fprintf(stderr, "usage: against_floor [--pairs N] [--results FILE] [--label TEXT] [--only GROUPS]\n");
            return 2;
        }
    }
    if (bench.pairs < 1)
        bench.pairs = 1;

    std::string dir = MakeTempDir("bench");
    XServer server;
    XServerOptions wideScreen;
    wideScreen.screen = "2560x1440x24";
    testing::AssertionResult started =
        dir.empty() ? testing::AssertionFailure() << "no temporary directory" : StartXServer(&server, wideScreen);
    if (!started) {
        fprintf(stderr, "against_floor: %s\n", started.message());
        return 1;
    }
    bench.display = server.name;
    bench.x = OpenTestDisplay(server.name);
    Scene small, large, wide;
    bool ready = bench.x && OpenProbeFile(dir, &bench.probe) && MakeScene(dir, 1024, 320, 240, &small) &&
                 MakeScene(dir, 4096, 320, 240, &large) && MakeScene(dir, 1024, 1920, 1080, &wide) &&
                 FindConfig(&small) && FindConfig(&large) && FindConfig(&wide);

    std::vector<TableRow> rows;
    std::string decodeRows;
    bool done = ready;
    std::string steps;
    if (Chosen(only, "start-up"))
        done = done && StartupRows(small, &rows, &steps) && StartupRows(large, &rows, nullptr);
    if (Chosen(only, "calls")) {
        if (STRACE_EXE[0])
            done = done && CallRows(small, &rows);
        else
            fprintf(stderr, "against_floor: no strace, no counts of system calls\n");
    }
    if (Chosen(only, "keys")) {
        done = done && KeyRows(small, false, &rows) && KeyRows(small, true, &rows) && KeyRows(wide, false, &rows) &&
               KeyRows(wide, true, &rows);
    }
    if (Chosen(only, "burst"))
        done = done && BurstRows(small, &rows);
    if (Chosen(only, "idle"))
        done = done && IdleRows(small, &rows);
    if (Chosen(only, "decode"))
        done = done && DecodeRows(dir, &decodeRows);

    if (bench.x)
        XCloseDisplay(bench.x);
    StopXServer(&server);
    if (!done) {
        fprintf(stderr, "against_floor: stopped; the runs' directories are kept in %s\n", dir.c_str());
        return 1;
    }
    RemoveTree(dir);
    std::string table = MarkdownTable(MarkdownRows(rows) + decodeRows);
    printf("%s\n%d of its goals missed.\n", table.c_str(), MissedRows(table));
    if (!steps.empty()) {
        steps = "\ntexfilter's start-up at " + std::to_string(small.side) + "², step by step:\n\n" + steps;
        printf("%s", steps.c_str());
        table += steps;
    }
    // What follows the table in the file, from its first section on (what
    // the figures come from), is kept.
    std::string kept = results.empty() ? "" : ReadTextFile(results);
    size_t notes = kept.find("\n## ");
    kept = notes == std::string::npos ? "" : kept.substr(notes);
    if (!results.empty() && !WriteTextFile(results, Heading(label) + table + kept)) {
        fprintf(stderr, "against_floor: cannot write %s\n", results.c_str());
        return 1;
    }
    return 0;
}
