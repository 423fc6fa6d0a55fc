// pictures OUTDIR: the filters side by side as PNG pictures, made without a
// display, with how far each is from an ideal reference.
//
// It starts a private Xvfb and runs the program there in a fresh directory
// holding demo/main.ini and the sample picture, presses keys with XTest and
// saves what the window shows: the first frame, then at a steep tilt the
// same filter on both sides and four pairs of neighbouring filters. The
// reference tool measures both views first and draws each filter with the
// program's own code; every shot waits until the window shows exactly those
// frames, the left filter's left half beside the right filter's right half,
// so a key the program did not handle or a filter on the wrong side stops
// the run instead of giving a picture whose name is wrong. Then it closes the
// window as a person would, checks that the log ends with the close, and
// writes the contact sheet compare.png and the table errors.md.
#include "tests/e2e/harness.h"

#include "tools/contact_sheet.h"
#include "tools/filter_names.h"
#include "tools/key_list.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"
#include "tools/run_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace {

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
    int left, right;
    const char* keys;
} tiltedPairs[] = {
    {0, 1, "2"},
    {1, 2, "1 2"},
    {2, 3, "1 2"},
    {0, 3, "1 1"},
};

const char closeTail[] = "===System initialization finished\nCleaning up & exit\n...deleting OGLRC\n";

struct Measured {
    ReferenceReport report;
    RgbPicture reference;
    RgbPicture frames[filterCount];  // that filter on both quads
};

// What the run has started, for the way out.
struct Run {
    std::string workDir;
    std::string runDir;
    XServer server;
    Display* display = nullptr;
    ProgramProcess program;
    Window window = 0;
};

Run run;

void EndRun()
{
    KillProcess(&run.program);
    if (run.display)
        XCloseDisplay(run.display);
    run.display = nullptr;
    StopXServer(&run.server);
    if (!run.workDir.empty())
        RemoveTree(run.workDir);
}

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

// The left quad lies in the window's left half at every angle, the right
// quad in the right half.
RgbPicture Pair(const Measured& measured, int left, int right)
{
    RgbPicture pair = measured.frames[left];
    const RgbPicture& rightFrame = measured.frames[right];
    const int from = pair.width / 2;
    for (int y = 0; y < pair.height; ++y)
        std::memcpy(pair.At(from, y), rightFrame.At(from, y), static_cast<size_t>(pair.width - from) * 3);
    return pair;
}

int Measure(const View& view, const std::string& keys, Measured* measured)
{
    std::string dir = run.workDir + "/" + view.name;
    if (mkdir(dir.c_str(), 0755) != 0)
        return 0;
    std::string output;
    int status =
        RunTool({TEXFILTER_REFERENCE_EXE, "--keys", keys, "--save", dir}, run.runDir, run.server.name, &output);
    if (status != 0 || !ParseReferenceReport(output, &measured->report)) {
        std::fprintf(stderr, "%s", output.c_str());
        return 0;
    }
    if (!ReadPng(dir + "/reference.png", &measured->reference))
        return 0;
    for (int mode = 0; mode < filterCount; ++mode) {
        if (!ReadPng(dir + "/" + FilterName(mode) + ".png", &measured->frames[mode]))
            return 0;
    }
    return 1;
}

RgbPicture PictureOf(const ScreenImage& image)
{
    RgbPicture picture = BlankPicture(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Rgb c = image.At(x, y);
            unsigned char* p = picture.At(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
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
        if (!PressKey(run.display, run.window, XStringToKeysym(name.c_str())))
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
            ScreenImage image;
            if (!GrabWindow(run.display, run.window, &image))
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

std::string Percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * share);
    return text;
}

std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Label(const Measured& measured, int mode, const char* quads)
{
    const FilterError* error = FindError(measured.report, FilterName(mode), quads);
    std::string text = std::string(quads) + ": " + FilterName(mode);
    if (error)
        text += "\nerror " + Fixed(error->meanError) + ", " + Percent(error->farOffShare) + " over 32";
    return text;
}

RgbPicture Sheet(const Measured& tilted, const std::vector<RgbPicture>& pairs)
{
    // The quads fill a band of the window at this tilt: the rows the
    // reference lights, and a little black around them.
    int top = tilted.reference.height, bottom = 0;
    for (int y = 0; y < tilted.reference.height; ++y) {
        for (int x = 0; x < tilted.reference.width; ++x) {
            const unsigned char* p = tilted.reference.At(x, y);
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
        std::string("distance ") + distance + ", in a window of " + std::to_string(r.width) + " x " +
            std::to_string(r.height),
        "error: mean difference per channel (0-255) from a",
        "reference of 16 x 16 samples per pixel; over 32:",
        "the share of pixels with a channel more than 32 off",
    };
    std::vector<SheetRow> rows;
    rows.push_back({"reference: what a perfect filter shows", "", CropRows(tilted.reference, top, bottom)});
    for (size_t n = 0; n < pairs.size(); ++n) {
        rows.push_back({Label(tilted, tiltedPairs[n].left, "left"), Label(tilted, tiltedPairs[n].right, "right"),
                        CropRows(pairs[n], top, bottom)});
    }
    return MakeContactSheet(heading, rows);
}

std::string DriverLine(const std::string& log, const char* name)
{
    std::string key = std::string(name) + ":";
    for (const std::string& line : SplitLines(log)) {
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size(), line.find('\n') - key.size());
    }
    return "an unknown driver";
}

std::string ErrorTable(const View& view, const Measured& measured, const std::vector<std::string>& files)
{
    const ReferenceReport& r = measured.report;
    std::ostringstream out;
    out << "## " << view.description << "\n\nangleX " << r.angleX << ", angleY " << r.angleY << ", distance "
        << r.distance << "; " << FindError(r, "nearest")->pixels << " pixels wholly inside the quads.\n\n"
        << "| filter | mean error | over 32 |\n|---|---:|---:|\n";
    for (int mode = 0; mode < filterCount; ++mode) {
        const FilterError* error = FindError(r, FilterName(mode));
        if (error)
            out << "| " << FilterName(mode) << " | " << Fixed(error->meanError) << " | " << Percent(error->farOffShare)
                << " |\n";
    }
    out << "\nPictures:";
    for (const std::string& file : files)
        out << " `" << file << "`";
    out << ".\n\n";
    return out.str();
}

std::string ErrorsPage(const std::string& log, const Measured& start, const std::vector<std::string>& startFiles,
                       const Measured& tilted, const std::vector<std::string>& tiltedFiles)
{
    std::ostringstream out;
    out << "# How far each filter is from the ideal\n\n"
        << "`make pictures` wrote this table and the pictures beside it: the program in a " << start.report.width
        << " x " << start.report.height << " window (`demo/main.ini`) on the sample picture (`make_sample`), "
        << "driven by key presses on a private Xvfb, on " << DriverLine(log, "GL_RENDERER") << ", OpenGL "
        << DriverLine(log, "GL_VERSION") << ".\n\n"
        << "The filters: nearest; bilinear, with the nearest mipmap; trilinear; anisotropic (trilinear with the "
        << "driver's highest anisotropy but one). The reference for a view is the view drawn 16 x 16 times from "
        << "the picture's full-size level at the nearest texel, each time moved by a sixteenth of a pixel, and "
        << "averaged: what a perfect filter would show. *Mean error* is the mean absolute difference per channel "
        << "(0 to 255) from the reference over the pixels wholly inside the two quads, with the filter on both; "
        << "*over 32* is the share of those pixels with a channel more than 32 off. `build-dev/reference` measures "
        << "any view the same way.\n\n"
        << ErrorTable(startView, start, startFiles) << ErrorTable(tiltedView, tilted, tiltedFiles);
    return out.str();
}

int MakePictures(const std::string& outDir)
{
    run.workDir = MakeTempDir("pictures");
    run.runDir = run.workDir + "/run";
    if (run.workDir.empty() || mkdir(run.runDir.c_str(), 0755) != 0)
        return Fail("no temporary directory");
    std::string ini = ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini");
    std::string output;
    if (ini.empty() || !WriteTextFile(run.runDir + "/main.ini", ini))
        return Fail("cannot copy " TEXFILTER_DEMO_DIR "/main.ini");
    if (RunTool({TEXFILTER_MAKE_SAMPLE_EXE, "texture.bmp"}, run.runDir, "", &output) != 0)
        return Fail("make_sample failed: " + output);
    testing::AssertionResult started = StartXServer(&run.server);
    if (!started)
        return Fail(started.message());

    Measured start, tilted;
    if (!Measure(startView, startView.keys, &start) ||
        !Measure(tiltedView, std::string(startView.keys) + " " + tiltedView.keys, &tilted))
        return Fail("the reference tool failed");
    for (int mode = 0; mode < filterCount; ++mode) {
        if (!FindError(start.report, FilterName(mode)) || !FindError(tilted.report, FilterName(mode)))
            return Fail(std::string("the driver has no ") + FilterName(mode) + " filtering");
    }

    if (!StartProcess(&run.program, TEXFILTER_EXE, run.runDir, run.server.name.c_str(), {}, run.workDir + "/output"))
        return Fail("cannot start " TEXFILTER_EXE);
    run.display = OpenTestDisplay(run.server.name);
    if (!run.display)
        return Fail("cannot open " + run.server.name);
    std::string logPath = run.runDir + "/system.log";
    if (!WaitForFileText(logPath, "===System initialization finished\n", &run.program))
        return Fail("the program did not start:\n" + ReadTextFile(logPath));
    run.window = WaitForTopLevelWindow(run.display, "OpenGL Test");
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

    SendDeleteWindow(run.display, run.window);
    int exitCode = WaitForExit(&run.program);
    std::string log = ReadTextFile(logPath);
    if (exitCode != 0)
        return Fail("the program ended with " + std::to_string(exitCode) + " after its window was closed");
    if (!EndsWith(log, closeTail))
        return Fail("the log does not end with the close:\n" + log);

    for (const auto& [measured, view] : {std::pair{&start, &startView}, std::pair{&tilted, &tiltedView}}) {
        std::string name = std::string(view->name) + "-reference.png";
        if (!WritePng(outDir + "/" + name, measured->reference))
            return Fail("cannot write " + outDir + "/" + name);
    }
    startFiles.push_back(std::string(startView.name) + "-reference.png");
    tiltedFiles.push_back(std::string(tiltedView.name) + "-reference.png");
    if (!WritePng(outDir + "/compare.png", Sheet(tilted, pairs)))
        return Fail("cannot write " + outDir + "/compare.png");
    if (!WriteTextFile(outDir + "/errors.md", ErrorsPage(log, start, startFiles, tilted, tiltedFiles)))
        return Fail("cannot write " + outDir + "/errors.md");
    EndRun();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures OUTDIR\n");
        return 2;
    }
    std::string outDir = argv[1];
    if (mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "pictures: cannot make %s\n", outDir.c_str());
        return 1;
    }
    return MakePictures(outDir);
}
