// pictures [--display NAME] OUTDIR: the filters side by side as PNG
// pictures, with how far each is from two ideal references, at two views and
// against the angle.
//
// It starts a private Xvfb, or takes the X server NAME and its GL driver, and
// runs the program there in a fresh directory holding demo/main.ini and the
// sample picture, presses keys with XTest and saves what the window shows:
// the first frame, then at a steep tilt the same filter on both sides and
// four pairs of neighbouring filters. The reference tool measures both views
// first, drawing each filter with the program's own code on the same driver;
// every shot waits until the window shows exactly those frames, the left
// filter's left half beside the right filter's right half, so a key the
// program did not handle or a filter on the wrong side stops the run instead
// of giving a picture whose name is wrong. Then it closes the window as a
// person would and checks that the log ends with the close. The reference
// tool then measures the tilt from 0 to 74 degrees at two distances and the
// turn at one tilt, and on the private server the two views again with
// Mesa's softpipe. Last it writes the contact sheet compare.png, errors.md,
// errors-by-angle.csv and, drawn by gnuplot, errors-by-angle.png.
//
// A private server draws with llvmpipe whatever GALLIUM_DRIVER says, so that
// the pictures are the same on every machine; on a server of the user's own,
// the program and the tool draw with whatever the environment gives them.
// The tests' library, whose server header puts GoogleTest before the X
// headers (xserver.h).
#include "testing/xserver.h"

#include "testing/files.h"
#include "testing/program_log.h"
#include "testing/screen_grab.h"
#include "testing/spawn.h"
#include "testing/xclient.h"

#include "tools/contact_sheet.h"
#include "tools/errors_page.h"
#include "tools/filter_names.h"
#include "tools/key_list.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <tuple>

namespace {

// The keys are relative: they lead from the view before to this one. Whoever starts from a fresh
// program has to press the earlier views' keys first.
struct View {
    const char* name;  // the start of its pictures' file names
    const char* keys;  // pressed from the view before
    const char* description;
};

const View startView = {"start", "", "First frame: no key pressed"};
const View tiltedView = {"tilted", "Up*60 KP_Subtract*5", "Tilted: 60 presses of Up, 5 of keypad minus"};

// The tilted pairs in the order they are shot, with the keys that step the
// filters from the pair before (both sides start at nearest).
const struct {
    // Filter numbers as FilterName takes them. From 0, 0 the key 2 gives 0, 1; "1 2" twice gives
    // 1, 2 and then 2, 3; "1 1" takes the left side from 2 through 3 round to 0. Because each
    // entry builds on the one before, reordering or removing one means working out the keys of
    // those after it.
    int left, right;
    const char* keys;
} tiltedPairs[] = {
    {0, 1, "2"},
    {1, 2, "1 2"},
    {2, 3, "1 2"},
    {0, 3, "1 1"},
};

// The sweeps: the tilt in steps of 4 degrees and the last step to the
// program's limit of 74, at the tilted view's distance and at a far one, and
// the turn at the tilted view.
const int sweepStep = 4;
const int mostAngle = 74;
const struct {
    const char* name;
    const char* before;  // the keys of the view the sweep starts from
    const char* key;     // pressed once a degree
    const char* description;
} sweeps[] = {
    {"tilt-near", "KP_Subtract*5", "Up", "tilted 0 to 74 degrees at distance -5.5, the tilted view's"},
    {"tilt-far", "KP_Subtract*100", "Up", "tilted 0 to 74 degrees at distance -15"},
    {"turn", "Up*60 KP_Subtract*5", "Right", "turned 0 to 74 degrees about the vertical axis at the tilted view"},
};

const char otherDriver[] = "softpipe";
const char closeTail[] = "===System initialization finished\nCleaning up & exit\n...deleting OGLRC\n";
const char csvFile[] = "errors-by-angle.csv";
const char plotFile[] = "errors-by-angle.png";

struct Measured {
    ReferenceReport report;
    RgbPicture references[2];        // box, Lanczos
    RgbPicture frames[filterCount];  // that filter on both quads
};

// What the run has started, for the way out.
struct Run {
    std::string workDir;
    std::string runDir;
    std::string display;
    std::vector<std::string> env;  // for the program and the reference tool
    XServer server;                // when the run has its own
    Display* connection = nullptr;
    ProgramProcess program;
    Window window = 0;
};

// Kept at file scope so that Fail can clean up from any step without being handed what has been
// started so far.
Run run;

void EndRun()
{
    KillProcess(&run.program);
    if (run.connection)
        XCloseDisplay(run.connection);
    run.connection = nullptr;
    StopXServer(&run.server);
    if (!run.workDir.empty())
        RemoveTree(run.workDir);
}

// Prints the program's output before EndRun removes the directory that holds it. The result is the
// process's exit status, so callers return it directly.
int Fail(const std::string& why)
{
    std::fprintf(stderr, "pictures: %s\n", why.c_str());
    if (!run.workDir.empty()) {
        std::string output = ReadTextFile(run.workDir + "/output");
        if (!output.empty())
            std::fprintf(stderr, "--- the program printed:\n%s", output.c_str());
    }
    EndRun();
    return 1;
}

std::string PictureName(const View& view, int left, int right)
{
    return std::string(view.name) + "-left-" + FilterName(left) + "-right-" + FilterName(right) + ".png";
}

std::string ReferenceName(const View& view, bool lanczos)
{
    return std::string(view.name) + (lanczos ? "-reference-lanczos.png" : "-reference-box.png");
}

// The left quad lies in the window's left half at every angle, the right
// quad in the right half.
RgbPicture Pair(const Measured& measured, int left, int right)
{
    RgbPicture pair = measured.frames[left];
    const RgbPicture& rightFrame = measured.frames[right];
    // With an odd width the extra column goes to the right half: 641 gives from = 320 and 321
    // columns copied. Both frames must have the same size, since the copy uses the left one's
    // measures for both.
    const int from = pair.width / 2;
    for (int y = 0; y < pair.height; ++y)
        std::memcpy(pair.At(from, y), rightFrame.At(from, y), static_cast<size_t>(pair.width - from) * 3);
    return pair;
}

// Runs the reference tool; 1 when it measured every view it was given.
int RunReference(std::vector<std::string> args, const std::vector<std::string>& env, size_t views,
                 std::vector<ReferenceReport>* reports)
{
    args.insert(args.begin(), TEXFILTER_REFERENCE_EXE);
    std::vector<std::string> environment = env;
    environment.push_back("DISPLAY=" + run.display);
    std::string output;
    int status = RunCommand({args, run.runDir, environment}, &output);
    if (status != 0 || !ParseReferenceReports(output, reports) || reports->size() != views) {
        std::fprintf(stderr, "%s", output.c_str());
        return 0;
    }
    return 1;
}

// One view with the references and frames saved in the work directory's
// folder of this name.
int Measure(const std::string& name, const std::string& keys, const std::vector<std::string>& env, Measured* measured)
{
    std::string dir = run.workDir + "/" + name;
    std::vector<ReferenceReport> reports;
    if (mkdir(dir.c_str(), 0755) != 0 || !RunReference({"--keys", keys, "--save", dir}, env, 1, &reports))
        return 0;
    measured->report = reports[0];
    if (!ReadPng(dir + "/reference-box.png", &measured->references[0]) ||
        !ReadPng(dir + "/reference-lanczos.png", &measured->references[1]))
        return 0;
    for (int mode = 0; mode < filterCount; ++mode) {
        if (!ReadPng(dir + "/" + FilterName(mode) + ".png", &measured->frames[mode]))
            return 0;
    }
    return 1;
}

RgbPicture PictureOf(const ScreenGrab& image)
{
    RgbPicture picture = BlankPicture(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t c = image.At(x, y);
            unsigned char* p = picture.At(x, y);
            p[0] = static_cast<unsigned char>(c >> 16);
            p[1] = static_cast<unsigned char>(c >> 8);
            p[2] = static_cast<unsigned char>(c);
        }
    }
    return picture;
}

int PressKeys(const std::string& keys)
{
    std::vector<std::string> presses;
    if (!ParseKeyList(keys, &presses))
        return 0;
    for (const std::string& name : presses) {
        if (!PressKey(run.connection, run.window, XStringToKeysym(name.c_str())))
            return 0;
    }
    return 1;
}

// Presses the keys, waits until the window shows expected and saves it.
int Shoot(const std::string& keys, const RgbPicture& expected, const std::string& path, std::string* why)
{
    if (!PressKeys(keys)) {
        *why = "no key for \"" + keys + "\"";
        return 0;
    }
    RgbPicture shown;
    long differ = -1;
    bool same = WaitUntil(
        [&] {
            ScreenGrab image;
            if (!GrabScreen(run.connection, run.window, &image))
                return false;
            shown = PictureOf(image);
            differ = DifferingPixels(shown, expected, 0, expected.width);
            return differ == 0;
        },
        kDefaultTimeoutMs, 50);
    if (!same) {
        *why = path + ": after \"" + keys + "\" the window (" + std::to_string(shown.width) + "x" +
               std::to_string(shown.height) + ") still differs from the program's drawing of it in " +
               std::to_string(differ) + " pixels";
        return 0;
    }
    if (!WritePng(path, shown)) {
        *why = "cannot write " + path;
        return 0;
    }
    return 1;
}

std::string Label(const Measured& measured, int mode, const char* quads)
{
    const FilterError* error = FindError(measured.report, FilterName(mode), quads);
    std::string text = std::string(quads) + ": " + FilterName(mode);
    if (error) {
        text += "\nbox " + Fixed(error->box.meanError) + ", " + Percent(error->box.farOffShare) + " over 32";
        text += "\nLanczos " + Fixed(error->lanczos.meanError) + ", " + Percent(error->lanczos.farOffShare);
    }
    return text;
}

std::string DriverName(const ReferenceReport& report)
{
    return report.renderer.substr(0, report.renderer.find(' '));
}

RgbPicture Sheet(const Measured& tilted, const std::vector<RgbPicture>& pairs)
{
    // The quads fill a band of the window at this tilt: the rows the
    // reference lights, and a little black around them.
    const RgbPicture& box = tilted.references[0];
    int top = box.height, bottom = 0;
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const unsigned char* p = box.At(x, y);
            if (p[0] || p[1] || p[2]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    top -= 8;
    bottom += 8;
    const ReferenceReport& r = tilted.report;
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.1f", r.distance);
    std::vector<std::string> heading = {
        "texfilter: the sample picture tilted " + std::to_string(-r.angleX) + " degrees,",
        std::string("distance ") + distance + ", " + std::to_string(r.width) + " x " + std::to_string(r.height) +
            ", on " + DriverName(r) + ". Each side is measured",
        "on its own quad: the mean difference per channel",
        "(0-255) from the box and from the Lanczos reference,",
        "and the share of pixels with a channel over 32 off",
    };
    std::vector<SheetRow> rows;
    rows.push_back({"reference: box, the average over the pixel", "", CropRows(tilted.references[0], top, bottom)});
    rows.push_back(
        {"reference: Lanczos, a jinc of radius 2.2 pixels", "", CropRows(tilted.references[1], top, bottom)});
    for (size_t n = 0; n < pairs.size(); ++n) {
        rows.push_back({Label(tilted, tiltedPairs[n].left, "left"), Label(tilted, tiltedPairs[n].right, "right"),
                        CropRows(pairs[n], top, bottom)});
    }
    return MakeContactSheet(heading, rows);
}

FrameChange Change(const RgbPicture& from, const RgbPicture& to)
{
    FrameChange change;
    for (size_t p = 0; p + 2 < from.rgb.size() && p + 2 < to.rgb.size(); p += 3) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(from.rgb[p + c] - to.rgb[p + c]));
        change.pixels += most > 0;
        change.most = std::max(change.most, most);
    }
    return change;
}

std::string Repeated(const char* key, int count)
{
    return count > 0 ? std::string(key) + "*" + std::to_string(count) : "";
}

// Every sweep in one run of the reference tool.
int MeasureSweeps(std::vector<AngleSweep>* measured)
{
    std::vector<std::string> args;
    std::vector<size_t> sizes;
    for (const auto& sweep : sweeps) {
        size_t views = 0;
        for (int angle = 0;; angle = std::min(angle + sweepStep, mostAngle)) {
            args.push_back("--keys");
            args.push_back(std::string(sweep.before) + " " + Repeated(sweep.key, angle));
            ++views;
            if (angle == mostAngle)
                break;
        }
        sizes.push_back(views);
    }
    std::vector<ReferenceReport> reports;
    if (!RunReference(args, run.env, args.size() / 2, &reports))
        return 0;
    size_t next = 0;
    for (size_t n = 0; n < sizes.size(); ++n) {
        AngleSweep sweep;
        sweep.name = sweeps[n].name;
        sweep.description = sweeps[n].description;
        sweep.views.assign(reports.begin() + next, reports.begin() + next + sizes[n]);
        next += sizes[n];
        measured->push_back(sweep);
    }
    return 1;
}

int DrawPlot(const std::string& outDir, const ReferenceReport& report)
{
    // The file names are the plot's own and the driver's name keeps only
    // letters, digits and a few marks: nothing from the command line or the
    // driver can make a command of gnuplot's.
    std::string driver;
    for (char c : DriverName(report)) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')
            driver += c;
    }
    std::string output;
    int status = RunCommand(
        {{"gnuplot", "-e", std::string("csv='") + csvFile + "'; png='" + plotFile + "'; driver='" + driver + "'",
          TEXFILTER_PLOT_SCRIPT},
         outDir,
         {"DISPLAY=" + run.display}},
        &output);
    if (status != 0)
        std::fprintf(stderr, "%s", output.c_str());
    return status == 0;
}

int MakePictures(const std::string& outDir, const char* display)
{
    run.workDir = MakeTempDir("pictures");
    run.runDir = run.workDir + "/run";
    if (run.workDir.empty() || mkdir(run.runDir.c_str(), 0755) != 0)
        return Fail("no temporary directory");
    std::string ini = ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini");
    std::string output;
    if (ini.empty() || !WriteTextFile(run.runDir + "/main.ini", ini))
        return Fail("cannot copy " TEXFILTER_DEMO_DIR "/main.ini");
    if (RunCommand({{TEXFILTER_MAKE_SAMPLE_EXE, "texture.bmp"}, run.runDir}, &output) != 0)
        return Fail("make_sample failed: " + output);
    if (display) {
        run.display = display;
    } else {
        testing::AssertionResult started = StartXServer(&run.server);
        if (!started)
            return Fail(started.message());
        run.display = run.server.name;
        run.env = {"GALLIUM_DRIVER=llvmpipe"};
    }

    Measured start, tilted;
    const std::string tiltedKeys = std::string(startView.keys) + " " + tiltedView.keys;
    if (!Measure(startView.name, startView.keys, run.env, &start) ||
        !Measure(tiltedView.name, tiltedKeys, run.env, &tilted))
        return Fail("the reference tool failed on " + run.display);
    for (int mode = 0; mode < filterCount; ++mode) {
        if (!FindError(start.report, FilterName(mode)) || !FindError(tilted.report, FilterName(mode)))
            return Fail(std::string("the driver has no ") + FilterName(mode) + " filtering");
    }

    std::vector<std::string> environment = run.env;
    environment.push_back("DISPLAY=" + run.display);
    if (!Spawn({{TEXFILTER_EXE}, run.runDir, environment, run.workDir + "/output"}, &run.program))
        return Fail("cannot start " TEXFILTER_EXE);
    run.connection = OpenTestDisplay(run.display);
    if (!run.connection)
        return Fail("cannot open " + run.display);
    std::string logPath = run.runDir + "/system.log";
    if (!WaitForFileText(logPath, "===System initialization finished\n", &run.program))
        return Fail("the program did not start:\n" + ReadTextFile(logPath));
    run.window = WaitForTopLevelWindow(run.connection, "OpenGL Test");
    if (!run.window)
        return Fail("no window \"OpenGL Test\"");

    std::string why;
    std::vector<std::string> startFiles = {PictureName(startView, 0, 0)};
    if (!Shoot("", start.frames[0], outDir + "/" + startFiles[0], &why))
        return Fail(why);
    std::vector<std::string> tiltedFiles = {PictureName(tiltedView, 0, 0)};
    if (!Shoot(tiltedView.keys, tilted.frames[0], outDir + "/" + tiltedFiles[0], &why))
        return Fail(why);
    std::vector<RgbPicture> pairs;
    for (const auto& pair : tiltedPairs) {
        pairs.push_back(Pair(tilted, pair.left, pair.right));
        tiltedFiles.push_back(PictureName(tiltedView, pair.left, pair.right));
        if (!Shoot(pair.keys, pairs.back(), outDir + "/" + tiltedFiles.back(), &why))
            return Fail(why);
    }

    SendDeleteWindow(run.connection, run.window);
    int exitCode = WaitForExit(&run.program);
    std::string log = ReadTextFile(logPath);
    if (exitCode != 0)
        return Fail("the program ended with " + std::to_string(exitCode) + " after its window was closed");
    if (!EndsWith(log, closeTail))
        return Fail("the log does not end with the close:\n" + log);

    Page page;
    page.where = display ? std::string("the X server ") + display : "a private Xvfb";
    page.csvFile = csvFile;
    page.plotFile = plotFile;
    if (!MeasureSweeps(&page.sweeps))
        return Fail("the reference tool failed on the sweeps");
    if (!display) {
        const std::vector<std::string> env = {std::string("GALLIUM_DRIVER=") + otherDriver};
        for (const auto& [view, keys, first] : {std::tuple{&startView, std::string(startView.keys), &start},
                                                std::tuple{&tiltedView, tiltedKeys, &tilted}}) {
            Measured other;
            if (!Measure(std::string(view->name) + "-" + otherDriver, keys, env, &other))
                return Fail(std::string("the reference tool failed on ") + otherDriver);
            if (other.report.renderer.compare(0, std::strlen(otherDriver), otherDriver) != 0)
                return Fail(std::string("GALLIUM_DRIVER=") + otherDriver + " drew with " + other.report.renderer);
            if (other.report.digest != first->report.digest)
                return Fail(std::string("the references on ") + otherDriver + " are not those on " +
                            DriverName(first->report));
            PageView otherView = {view->description, other.report, {}, {}};
            for (int mode = 0; mode < filterCount; ++mode)
                otherView.changes.push_back(Change(first->frames[mode], other.frames[mode]));
            page.otherViews.push_back(otherView);
        }
        page.otherDriver = otherDriver;
    }

    for (const auto& [measured, view] : {std::pair{&start, &startView}, std::pair{&tilted, &tiltedView}}) {
        for (bool lanczos : {false, true}) {
            std::string name = ReferenceName(*view, lanczos);
            if (!WritePng(outDir + "/" + name, measured->references[lanczos]))
                return Fail("cannot write " + outDir + "/" + name);
            (view == &startView ? startFiles : tiltedFiles).push_back(name);
        }
    }
    page.views = {{startView.description, start.report, startFiles, {}},
                  {tiltedView.description, tilted.report, tiltedFiles, {}}};
    if (!WritePng(outDir + "/compare.png", Sheet(tilted, pairs)))
        return Fail("cannot write " + outDir + "/compare.png");
    if (!WriteTextFile(outDir + "/errors.md", ErrorsPage(page)))
        return Fail("cannot write " + outDir + "/errors.md");
    if (!WriteTextFile(outDir + "/" + csvFile, AngleCsv(page.sweeps)))
        return Fail("cannot write " + outDir + "/" + csvFile);
    if (!DrawPlot(outDir, start.report))
        return Fail("gnuplot could not draw " + outDir + "/" + plotFile + " (make pictures installs gnuplot-nox)");
    EndRun();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* display = nullptr;
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--display") == 0) {
        display = argv[2];
        next = 3;
    }
    if (argc != next + 1 || (display && display[0] == '\0')) {
        std::fprintf(stderr, "usage: pictures [--display NAME] OUTDIR\n");
        return 2;
    }
    std::string outDir = argv[next];
    if (mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "pictures: cannot make %s\n", outDir.c_str());
        return 1;
    }
    return MakePictures(outDir, display);
}
