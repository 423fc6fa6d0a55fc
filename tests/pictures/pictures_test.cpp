// `make pictures` as a new user runs it, with no display of its own: every
// picture, the contact sheet, the page, the CSV and the plot are written,
// twice the same; each picture shows what its name says; and every number on
// the page is one that the reference tool prints. Given a server, it
// measures there with that server's driver.
#include "tests/e2e/harness.h"
#include "tests/pictures/table_rows.h"
#include "tools/errors_page.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"
#include "testing/spawn.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

const char* const filters[] = {"nearest", "bilinear", "trilinear", "anisotropic"};
const char tiltedKeys[] = "Up*60 KP_Subtract*5";

struct Shot {
    const char* file;
    const char* left;
    const char* right;
};

// The tilted view's pictures; the first frame has nearest on both sides.
const Shot tiltedShots[] = {
    {"tilted-left-nearest-right-nearest.png", "nearest", "nearest"},
    {"tilted-left-nearest-right-bilinear.png", "nearest", "bilinear"},
    {"tilted-left-bilinear-right-trilinear.png", "bilinear", "trilinear"},
    {"tilted-left-trilinear-right-anisotropic.png", "trilinear", "anisotropic"},
    {"tilted-left-nearest-right-anisotropic.png", "nearest", "anisotropic"},
};

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("pictures-test");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(StartXServer(&server));
        run = dir + "/run";
        ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
        ASSERT_TRUE(WriteTextFile(run + "/main.ini", ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini")));
        ASSERT_EQ(RunCommand({{TEXFILTER_MAKE_SAMPLE_EXE, "texture.bmp"}, run}, &output), 0) << output;
    }
    void TearDown() override
    {
        StopXServer(&server);
        RemoveTree(dir);
    }

    // The reference tool on a view of the sample picture on the test's
    // server; its frames go to frames/ when it is given one view.
    std::vector<ReferenceReport> Reference(const std::vector<std::string>& views, const std::vector<std::string>& env)
    {
        std::vector<std::string> argv = {TEXFILTER_REFERENCE_EXE};
        for (const std::string& keys : views)
            argv.insert(argv.end(), {"--keys", keys});
        if (views.size() == 1) {
            mkdir((dir + "/frames").c_str(), 0755);
            argv.insert(argv.end(), {"--save", dir + "/frames"});
        }
        std::vector<std::string> environment = env;
        environment.push_back("DISPLAY=" + server.name);
        std::vector<ReferenceReport> reports;
        EXPECT_EQ(RunCommand({argv, run, environment}, &output), 0) << output;
        EXPECT_TRUE(ParseReferenceReports(output, &reports)) << output;
        return reports;
    }

    std::string dir;
    std::string run;
    std::string output;
    XServer server;
};

std::vector<std::string> Files(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Columns [0, width / 2) are the left quad's, the rest the right quad's.
long HalfDiffers(const RgbPicture& a, const RgbPicture& b, bool left)
{
    int middle = a.width / 2;
    return left ? DifferingPixels(a, b, 0, middle) : DifferingPixels(a, b, middle, a.width);
}

// The page's section that begins with this heading, up to the next "## ".
std::string Section(const std::string& page, const std::string& heading)
{
    size_t start = page.find("\n## " + heading);
    if (start == std::string::npos)
        return "";
    size_t end = page.find("\n## ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every row of the section's tables for a filter holds the tool's numbers
// for it, in the order of the columns' names: both quads, and each quad.
void ExpectRowsAsPrinted(const std::string& section, const ReferenceReport& report)
{
    int both = 0, quads = 0;
    for (const std::vector<std::string>& row : TableRows(section)) {
        bool perQuad = row.size() == 6;
        if (row.size() < 5 || row[0] == "filter")
            continue;
        const FilterError* e = FindError(report, row[0], perQuad ? row[1] : "both");
        ASSERT_NE(e, nullptr) << row[0];
        std::vector<std::string> cells(row.begin() + (perQuad ? 2 : 1), row.end());
        std::vector<std::string> printed = {Fixed(e->box.meanError), Percent(e->box.farOffShare),
                                            Fixed(e->lanczos.meanError), Percent(e->lanczos.farOffShare)};
        EXPECT_EQ(cells, printed) << row[0] << (perQuad ? " " + row[1] : "");
        (perQuad ? quads : both) += 1;
    }
    EXPECT_EQ(both, 4) << section;
}

TEST_F(PicturesTest, WritesEveryPictureShowingWhatItsNameSaysTheSameEachTime)
{
    // DISPLAY names a server, and the run still starts its own: it presses
    // keys, which no one's desktop should get.
    std::string out = dir + "/pictures", again = dir + "/again";
    ASSERT_EQ(RunCommand({{TEXFILTER_PICTURES_EXE, out}, dir, {"DISPLAY=" + server.name}}, &output), 0) << output;
    ASSERT_EQ(RunCommand({{TEXFILTER_PICTURES_EXE, again}, dir, {"DISPLAY=" + server.name}}, &output), 0) << output;
    std::vector<std::string> files = Files(out);
    EXPECT_EQ(files, Files(again));
    for (const std::string& file : files)
        EXPECT_EQ(ReadTextFile(out + "/" + file), ReadTextFile(again + "/" + file)) << file << " changed";

    std::map<std::string, RgbPicture> pictures;
    for (const char* file :
         {"start-left-nearest-right-nearest.png", "start-reference-box.png", "start-reference-lanczos.png",
          "tilted-reference-box.png", "tilted-reference-lanczos.png", "compare.png", "errors-by-angle.png"})
        ASSERT_TRUE(ReadPng(out + "/" + file, &pictures[file])) << file;
    for (const Shot& shot : tiltedShots)
        ASSERT_TRUE(ReadPng(out + "/" + shot.file, &pictures[shot.file])) << shot.file;
    const RgbPicture& first = pictures["start-left-nearest-right-nearest.png"];
    EXPECT_EQ(first.width, 640);  // demo/main.ini
    EXPECT_EQ(first.height, 480);
    // The sheet holds both references and the four pairs, one under another.
    EXPECT_GE(pictures["compare.png"].width, first.width);
    EXPECT_GT(pictures["compare.png"].height, 6 * 100);
    EXPECT_EQ(pictures["errors-by-angle.png"].width, 1500);
    EXPECT_EQ(pictures["errors-by-angle.png"].height, 860);

    // Within the tilted view, a half shows the same pixels in every picture
    // whose name gives it the same filter, and other pixels, thousands of
    // them, where the name gives it another.
    for (bool left : {true, false}) {
        for (const Shot& a : tiltedShots) {
            for (const Shot& b : tiltedShots) {
                std::string filterA = left ? a.left : a.right, filterB = left ? b.left : b.right;
                long differ = HalfDiffers(pictures[a.file], pictures[b.file], left);
                if (filterA == filterB)
                    EXPECT_EQ(differ, 0) << a.file << " ~ " << b.file << (left ? " left" : " right");
                else
                    EXPECT_GT(differ, 1000) << a.file << " ~ " << b.file << (left ? " left" : " right");
            }
        }
    }

    // And each half is what the program's drawing code gives for its filter
    // in that view, drawn here again by the reference tool on llvmpipe.
    const std::vector<std::string> llvmpipe = {"GALLIUM_DRIVER=llvmpipe"};
    std::vector<ReferenceReport> tilted = Reference({tiltedKeys}, llvmpipe);
    ASSERT_EQ(tilted.size(), 1u);
    std::map<std::string, RgbPicture> drawn;
    for (const char* filter : filters)
        ASSERT_TRUE(ReadPng(dir + "/frames/" + filter + ".png", &drawn[filter])) << filter;
    for (const Shot& shot : tiltedShots) {
        for (bool left : {true, false}) {
            std::string named = left ? shot.left : shot.right;
            for (const char* filter : filters) {
                long differ = HalfDiffers(pictures[shot.file], drawn[filter], left);
                if (named == filter)
                    EXPECT_EQ(differ, 0) << shot.file << (left ? " left " : " right ") << filter;
                else
                    EXPECT_GT(differ, 1000) << shot.file << (left ? " left " : " right ") << filter;
            }
        }
    }

    // The page: each view's tables hold what the tool prints for it, column
    // by column, on llvmpipe and on softpipe.
    std::string page = ReadTextFile(out + "/errors.md");
    std::vector<ReferenceReport> views = Reference({"", tiltedKeys}, llvmpipe);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_NE(page.find("private Xvfb"), std::string::npos);
    EXPECT_NE(page.find("**" + views[0].renderer + "**"), std::string::npos) << views[0].renderer;
    std::string startSection = Section(page, "First frame"), tiltedSection = Section(page, "Tilted");
    ASSERT_FALSE(startSection.empty()) << page;
    ASSERT_FALSE(tiltedSection.empty()) << page;
    ExpectRowsAsPrinted(startSection, views[0]);
    ExpectRowsAsPrinted(tiltedSection, views[1]);
    EXPECT_EQ(TableRows(tiltedSection).size(), 5u + 9u);
    EXPECT_NE(tiltedSection.find("angleX -60, angleY 0, distance -5.5"), std::string::npos) << tiltedSection;
    for (const Shot& shot : tiltedShots)
        EXPECT_NE(tiltedSection.find(shot.file), std::string::npos) << shot.file;
    std::vector<ReferenceReport> soft = Reference({"", tiltedKeys}, {"GALLIUM_DRIVER=softpipe"});
    ASSERT_EQ(soft.size(), 2u);
    EXPECT_EQ(soft[1].renderer.compare(0, 8, "softpipe"), 0) << soft[1].renderer;
    EXPECT_EQ(soft[1].digest, views[1].digest);
    std::string other = Section(page, "The same views on softpipe");
    ASSERT_FALSE(other.empty()) << page;
    size_t tiltedAt = other.find("### Tilted");
    ASSERT_NE(tiltedAt, std::string::npos) << other;
    ExpectRowsAsPrinted(other.substr(0, tiltedAt), soft[0]);
    ExpectRowsAsPrinted(other.substr(tiltedAt), soft[1]);

    // The CSV: a row a view of the three sweeps, the tilted view among them.
    std::vector<std::string> rows = SplitLines(ReadTextFile(out + "/errors-by-angle.csv"));
    ASSERT_EQ(rows.size(), 1u + 3u * 20u);
    std::string row;
    for (const std::string& line : rows) {
        if (line.compare(0, 15, "tilt-near,60,0,") == 0)
            row = line;
    }
    ASSERT_FALSE(row.empty());
    std::string expected = "tilt-near,60,0,-5.5," + std::to_string(FindError(views[1], "nearest")->pixels);
    EXPECT_EQ(row.compare(0, expected.size(), expected), 0) << row;
    for (const char* filter : filters)
        EXPECT_NE(row.find("," + Fixed(FindError(views[1], filter)->lanczos.meanError) + ","), std::string::npos)
            << filter << ": " << row;

    // The README shows the sheet and the plot.
    std::string readme = ReadTextFile(TEXFILTER_SOURCE_DIR "/README.md");
    for (const char* file : {"(pictures/compare.png)", "(pictures/errors-by-angle.png)"})
        EXPECT_NE(readme.find(file), std::string::npos) << file;
}

// On a server of the user's own the program and the tool draw with its
// driver, here softpipe by the environment, and the page says so.
TEST_F(PicturesTest, MeasuresOnAGivenServerWithItsDriver)
{
    std::string out = dir + "/pictures";
    const std::vector<std::string> softpipe = {"GALLIUM_DRIVER=softpipe"};
    ASSERT_EQ(RunCommand({{TEXFILTER_PICTURES_EXE, "--display", server.name, out}, dir, softpipe}, &output), 0)
        << output;
    std::string page = ReadTextFile(out + "/errors.md");
    std::vector<ReferenceReport> views = Reference({"", tiltedKeys}, softpipe);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].renderer.compare(0, 8, "softpipe"), 0) << views[0].renderer;
    EXPECT_NE(page.find("on the X server " + server.name + ","), std::string::npos) << page;
    EXPECT_NE(page.find("**" + views[0].renderer + "**"), std::string::npos) << page;
    ExpectRowsAsPrinted(Section(page, "First frame"), views[0]);
    ExpectRowsAsPrinted(Section(page, "Tilted"), views[1]);
    // The driver it measured is the one; there is no second.
    EXPECT_EQ(page.find("## The same views on"), std::string::npos);

    EXPECT_EQ(RunCommand({{TEXFILTER_PICTURES_EXE, "--display", "", out}, dir}, &output), 2);
    EXPECT_EQ(RunCommand({{TEXFILTER_PICTURES_EXE, "--display", server.name}, dir}, &output), 2);
}

}  // namespace
