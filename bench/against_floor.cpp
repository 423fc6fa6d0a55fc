// texfilter against its floor (floor.cpp), side by side on one private
// Xvfb: start-up to the first frame and the memory it takes, one key to the
// next frame, a burst of keys to its last frame, and what waiting idle
// costs; each figure the median of alternated runs (texfilter, floor,
// texfilter, floor...). Then the loader's figures from dib_bench. Prints one
// table and writes it to the results file, so that a change can be set
// beside the last one.
//
//   against_floor [--pairs N] [--results FILE] [--label TEXT] [--only GROUPS]
//
// GROUPS, comma-separated, picks some of start-up, keys, burst, idle and
// decode; all run without it.
//
// A frame is shown when glXSwapBuffers returns (the preload probe stamps it,
// the same in both programs) and drawn when the server reports damage on the
// window; start-up counts from just before the spawn.
// The X server's start, with GoogleTest, before the X headers (xserver.h).
#include "tests/support/xserver.h"

#include "bench/noise_bmp.h"
#include "bench/runs.h"
#include "bench/screen.h"
#include "bench/table.h"

#include "tests/support/files.h"
#include "tests/support/xclient.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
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

// A run directory: main.ini for texfilter, the same size for the floor, and
// the picture.
struct Scene {
    std::string dir;
    int width;
    int height;
    int side;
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

int Start(const Subject& subject, const Scene& scene, bool startup, ProgramRun* run)
{
    std::vector<std::string> args;
    if (subject.floor) {
        if (startup) args.push_back("startup");
        args.push_back(std::to_string(scene.width));
        args.push_back(std::to_string(scene.height));
    }
    return StartRun(bench.probe, PROBE_LIBRARY, bench.display, subject.exe, args, scene.dir, startup && !subject.floor,
                    run);
}

bool Failed(const Subject& subject, const Scene& scene, const char* what)
{
    fprintf(stderr, "%s in %s: %s (see its output.txt)\n", subject.exe, scene.dir.c_str(), what);
    return false;
}

bool MeasureStartup(const Subject& subject, const Scene& scene, double* ns, double* peakBytes)
{
    ProgramRun run;
    if (!Start(subject, scene, true, &run)) return Failed(subject, scene, "did not start");
    rusage usage = {};
    int code = WaitForRunEnd(&run, longWaitMs, &usage);
    if (code != 0 || bench.probe.page->swaps != 1) return Failed(subject, scene, "did not end after one frame");
    *ns = double(bench.probe.page->firstSwapNs - run.spawnedNs);
    *peakBytes = double(usage.ru_maxrss) * 1024;
    return true;
}

// A program that has shown its first frame, its window watched.
struct LiveRun {
    ProgramRun run;
    WindowWatch watch;
};

bool StartLive(const Subject& subject, const Scene& scene, LiveRun* live)
{
    if (!Start(subject, scene, false, &live->run)) return Failed(subject, scene, "did not start");
    Window window = 0;
    if (WaitForSwaps(bench.probe, 1, longWaitMs)) window = WaitForTopLevelWindow(bench.x, windowName, true, longWaitMs);
    if (!window || !WatchWindow(bench.x, window, &live->watch)) {
        rusage usage;
        WaitForRunEnd(&live->run, 0, &usage);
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
    rusage usage;
    if (WaitForRunEnd(&live->run, longWaitMs, &usage) != 0) return Failed(subject, scene, "did not close cleanly");
    return true;
}

// The median time from a key's press to the next damage, over presses that
// go back and forth between two views; tilted first lays both quads 70
// degrees back and gives both the anisotropic filter.
bool MeasureKeys(const Subject& subject, const Scene& scene, bool tilted, double* ns)
{
    LiveRun live;
    if (!StartLive(subject, scene, &live)) return false;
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
    if (!StartLive(subject, scene, &live)) return false;
    std::vector<KeySym> keys;
    for (int k = 0; k < burstPresses; ++k) keys.push_back(k % 2 ? XK_Right : XK_Left);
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
    if (!StartLive(subject, scene, &live)) return false;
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
        if (!measure(texfilter) || !measure(floorProgram)) return false;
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

bool StartupRows(const Scene& scene, std::vector<TableRow>* rows)
{
    Series times, peaks;
    bool done = Alternate(("start-up, " + std::to_string(scene.side) + " picture").c_str(), [&](const Subject& s) {
        double ns, peak;
        if (!MeasureStartup(s, scene, &ns, &peak)) return false;
        times.Of(s).push_back(ns);
        peaks.Of(s).push_back(peak);
        return true;
    });
    std::string picture = std::to_string(scene.side) + "² picture";
    std::string size = std::to_string(scene.width) + "x" + std::to_string(scene.height);
    rows->push_back(CompareRow("start-up to first frame, " + size + ", " + picture, times.ours, times.floor, 1e-6, "ms",
                               1, scene.side > 1024 ? "≤ 1.00" : "≤ 1.05"));
    rows->push_back(CompareRow("peak RSS, " + picture, peaks.ours, peaks.floor, 1.0 / (1 << 20), "MiB", 1, "≤ 1.01"));
    return done;
}

bool KeyRows(const Scene& scene, bool tilted, std::vector<TableRow>* rows)
{
    std::string view = std::to_string(scene.width) + "x" + std::to_string(scene.height) +
                       (tilted ? ", tilted 70°, anisotropic" : ", flat, nearest");
    Series times;
    bool done = Alternate(("key, " + view).c_str(), [&](const Subject& s) {
        double ns;
        if (!MeasureKeys(s, scene, tilted, &ns)) return false;
        times.Of(s).push_back(ns);
        return true;
    });
    rows->push_back(CompareRow("key to frame, " + view, times.ours, times.floor, 1e-6, "ms", 2, "≤ 1.00"));
    return done;
}

bool BurstRows(const Scene& scene, std::vector<TableRow>* rows)
{
    Series times, frames;
    bool done = Alternate("burst", [&](const Subject& s) {
        double ns, drawn;
        if (!MeasureBurst(s, scene, &ns, &drawn)) return false;
        times.Of(s).push_back(ns);
        frames.Of(s).push_back(drawn);
        return true;
    });
    std::string size = std::to_string(scene.width) + "x" + std::to_string(scene.height);
    std::string presses = std::to_string(burstPresses) + " presses";
    rows->push_back(
        CompareRow(presses + " to the last frame, " + size, times.ours, times.floor, 1e-6, "ms", 1, "≤ 1.10"));
    rows->push_back(CompareRow("frames drawn for the " + presses, frames.ours, frames.floor, 1, "", 0, ""));
    return done;
}

bool IdleRows(const Scene& scene, std::vector<TableRow>* rows)
{
    Series cores, calls, allocations;
    bool done = Alternate("idle", [&](const Subject& s) {
        double c, n, a;
        if (!MeasureIdle(s, scene, &c, &n, &a)) return false;
        cores.Of(s).push_back(c);
        if (n >= 0) calls.Of(s).push_back(n);
        allocations.Of(s).push_back(a);
        return true;
    });
    rows->push_back(CompareRow("idle: processor use", cores.ours, cores.floor, 1, "cores", 2, "≤ 1 core"));
    rows->push_back(CompareRow("idle: system calls a second", calls.ours, calls.floor, 1, "", 0, ""));
    rows->push_back(CompareRow("idle: allocations a second", allocations.ours, allocations.floor, 1, "", 0, "0"));
    return done;
}

// dib_bench's rows, which it writes to a file of its own.
bool DecodeRows(const std::string& dir, std::string* rows)
{
    std::string file = dir + "/decode-rows.md";
    std::string command = std::string(DIB_BENCH_EXE) + " --rows=" + file + " >&2";
    if (system(command.c_str()) != 0) return false;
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
            "after it), with the middle half of those ratios in brackets. "
            "The floor is `bench/floor.cpp`: plain Xlib and GLX doing the same work. The decode rows come from "
            "`dib_bench` (4096² pictures, repetitions in random order); their floor is the figure named in the "
            "row, and their ratio is that of the medians.\n\n";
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
    if (bench.pairs < 1) bench.pairs = 1;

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
                 MakeScene(dir, 4096, 320, 240, &large) && MakeScene(dir, 1024, 1920, 1080, &wide);

    std::vector<TableRow> rows;
    std::string decodeRows;
    bool done = ready;
    if (Chosen(only, "start-up")) done = done && StartupRows(small, &rows) && StartupRows(large, &rows);
    if (Chosen(only, "keys")) {
        done = done && KeyRows(small, false, &rows) && KeyRows(small, true, &rows) && KeyRows(wide, false, &rows) &&
               KeyRows(wide, true, &rows);
    }
    if (Chosen(only, "burst")) done = done && BurstRows(small, &rows);
    if (Chosen(only, "idle")) done = done && IdleRows(small, &rows);
    if (Chosen(only, "decode")) done = done && DecodeRows(dir, &decodeRows);

    if (bench.x) XCloseDisplay(bench.x);
    StopXServer(&server);
    if (!done) {
        fprintf(stderr, "against_floor: stopped; the runs' directories are kept in %s\n", dir.c_str());
        return 1;
    }
    RemoveTree(dir);
    std::string table = MarkdownTable(MarkdownRows(rows) + decodeRows);
    printf("\n%s", table.c_str());
    if (!results.empty() && !WriteTextFile(results, Heading(label) + table)) {
        fprintf(stderr, "against_floor: cannot write %s\n", results.c_str());
        return 1;
    }
    return 0;
}
