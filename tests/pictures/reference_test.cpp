// The reference tool on views whose answer is known: a quad that shows its
// picture texel for pixel, where every filter must come out as both
// references; a constant colour, where every error is 0; a checkerboard so
// far and steep that nearest sampling turns it into noise while anisotropic
// filtering gives the even grey of a perfect filter; the sample picture at
// the tilted view, against a converged box measured independently; and a
// Lanczos reference that has converged as far as it says.
#include "tests/e2e/harness.h"
#include "tools/float_picture.h"
#include "tools/png_file.h"
#include "tools/reference_report.h"
#include "testing/spawn.h"

#include <cmath>
#include <sys/stat.h>

namespace {

class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartXServer(&server));
        dir = MakeTempDir("reference");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        StopXServer(&server);
        RemoveTree(dir);
    }

    int Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {TEXFILTER_REFERENCE_EXE, "--threads", "2"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommand({argv, dir, {"DISPLAY=" + server.name}}, &output);
    }
    // Runs the tool on the view the keys make; 1 when it succeeded and its
    // report reads.
    int Measure(const std::string& keys, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"--keys", keys, "--save", dir};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<ReferenceReport> reports;
        if (Run(args) != 0 || !ParseReferenceReports(output, &reports) || reports.size() != 1)
            return 0;
        report = reports[0];
        return 1;
    }

    XServer server;
    std::string dir;
    std::string output;
    ReferenceReport report;
};

const char* const filters[] = {"nearest", "bilinear", "trilinear", "anisotropic"};

// Changes by at most 100 * 2 pi / 128, about 4.9, from one texel to the next,
// and repeats every 128 texels, so that the wrap at the quads' edges is as
// smooth as the rest.
Rgb SmoothWaves(int x, int y)
{
    const double step = 2.0 * 3.14159265358979 / 128.0;
    auto level = [](double wave) { return static_cast<unsigned char>(std::lround(128.0 + 100.0 * wave)); };
    return {level(std::sin(step * x)), level(std::cos(step * y)), level(std::sin(step * (x + y)))};
}

// At the starting distance of -5 the quads are 265 * 2 / (2 * 5 * tan 22.5)
// = 127.95 pixels tall in a window 265 pixels high: within a twentieth of a
// pixel of the picture's 128 texels. Each pixel then holds about one texel,
// and the only difference left is where in it the filters look: nearest
// takes the texel under the pixel's centre, up to half a texel from the
// pixel's average, which is at most 2.5 off on this picture; the other
// filters interpolate between the texels and so follow both references to
// within a level.
TEST_F(ReferenceTest, EveryFilterMatchesBothReferencesOnAQuadShownTexelForPixel)
{
    ASSERT_TRUE(WriteTestBmp(dir, 128, 128, SmoothWaves));
    ASSERT_TRUE(WriteTextFile(dir + "/main.ini", "[main]\nwidth=400\nheight=265\n"));
    ASSERT_TRUE(Measure("")) << output;
    EXPECT_NEAR(report.fewestTexels, 1.0, 0.001);
    EXPECT_NEAR(report.mostTexels, 1.0, 0.001);

    const FilterError* left = FindError(report, "nearest", "left");
    const FilterError* right = FindError(report, "nearest", "right");
    ASSERT_TRUE(left && right) << output;
    // Both quads are counted, the pixels of their borders that they only
    // partly cover are not: 127 x 127 of the 128 x 128 they touch.
    EXPECT_EQ(left->pixels, 127 * 127) << output;
    EXPECT_EQ(right->pixels, left->pixels) << output;
    for (const char* filter : filters) {
        const FilterError* error = FindError(report, filter);
        ASSERT_NE(error, nullptr) << filter << "\n" << output;
        EXPECT_EQ(error->pixels, left->pixels + right->pixels) << filter;
        double most = std::string(filter) == "nearest" ? 2.5 : 1.0;
        EXPECT_LE(error->box.meanError, most) << filter << "\n" << output;
        EXPECT_LE(error->lanczos.meanError, most) << filter << "\n" << output;
        EXPECT_EQ(error->box.farOffShare, 0.0) << filter << "\n" << output;
        EXPECT_EQ(error->lanczos.farOffShare, 0.0) << filter << "\n" << output;
    }
}

// One colour: every filter and both references show it, at any view.
TEST_F(ReferenceTest, EveryErrorOfAConstantColourIsZero)
{
    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, [](int, int) { return Rgb{201, 47, 118}; }));
    for (const char* keys : {"", "Up*60 KP_Subtract*5", "Up*70 Left*30 KP_Add*20"}) {
        ASSERT_TRUE(Measure(keys)) << keys << "\n" << output;
        for (const char* filter : filters) {
            for (const char* quads : {"both", "left", "right"}) {
                const FilterError* error = FindError(report, filter, quads);
                ASSERT_NE(error, nullptr) << filter << "\n" << output;
                EXPECT_GT(error->pixels, 1000) << keys;
                EXPECT_EQ(error->box.meanError, 0.0) << keys << " " << filter << " " << quads;
                EXPECT_EQ(error->lanczos.meanError, 0.0) << keys << " " << filter << " " << quads;
                EXPECT_EQ(error->box.farOffShare, 0.0) << keys << " " << filter << " " << quads;
                EXPECT_EQ(error->lanczos.farOffShare, 0.0) << keys << " " << filter << " " << quads;
            }
        }
    }
}

// A checkerboard of single texels, tilted 60 degrees and moved to a distance
// of -10, where a pixel covers dozens of texels: a perfect filter shows grey
// (127.5), nearest sampling picks black or white, 127.5 off, at every pixel.
TEST_F(ReferenceTest, FarCheckerboardIsNoiseUnderNearestAndGreyUnderAnisotropic)
{
    ASSERT_TRUE(WriteTestBmp(dir, 256, 256, [](int x, int y) {
        return (x + y) % 2 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }));
    ASSERT_TRUE(Measure("Up*60 KP_Subtract*50")) << output;
    EXPECT_EQ(report.angleX, -60);
    EXPECT_NEAR(report.distance, -10.0, 1e-5);

    const FilterError* nearest = FindError(report, "nearest");
    const FilterError* anisotropic = FindError(report, "anisotropic");
    ASSERT_TRUE(nearest && anisotropic) << output;
    EXPECT_GT(nearest->pixels, 1000) << output;
    for (const KernelError& error : {nearest->box, nearest->lanczos}) {
        EXPECT_GT(error.meanError, 110.0) << output;
        EXPECT_GT(error.farOffShare, 0.95) << output;
    }
    for (const KernelError& error : {anisotropic->box, anisotropic->lanczos}) {
        EXPECT_LT(error.meanError, 8.0) << output;
        EXPECT_LT(error.farOffShare, 0.01) << output;
    }

    // Both references are that grey wherever a quad covers a pixel wholly,
    // and not a number elsewhere: the box within the part of a texel that
    // its edges may cut off, the wider and smoother Lanczos kernel closer.
    const struct {
        const char* name;
        double within;
    } references[] = {{"reference-box.pfm", 3.0}, {"reference-lanczos.pfm", 0.1}};
    for (const auto& [name, within] : references) {
        FloatPicture ideal;
        ASSERT_TRUE(ReadFloatPicture(dir + "/" + name, &ideal)) << name;
        EXPECT_EQ(ideal.width, 320);
        EXPECT_EQ(ideal.height, 240);
        long measured = 0;
        for (size_t p = 0; p < ideal.rgb.size(); p += 3) {
            if (std::isnan(ideal.rgb[p]))
                continue;
            ++measured;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(ideal.rgb[p + c], 127.5, within) << name << " at " << p / 3;
        }
        EXPECT_EQ(measured, nearest->pixels) << name;
    }
}

// The sample picture at the tilted view of the README, in the README's
// window: the box of a check of our own (128 x 128 samples a pixel at the
// nearest texel, with the program's matrices, drawn without OpenGL) gave
// nearest 46.28, bilinear 12.69, trilinear 12.80, anisotropic 10.16.
TEST_F(ReferenceTest, TheTiltedBoxAgreesWithAnIndependentConvergedOne)
{
    ASSERT_EQ(RunCommand({{TEXFILTER_MAKE_SAMPLE_EXE, "texture.bmp"}, dir}, &output), 0) << output;
    ASSERT_TRUE(WriteTextFile(dir + "/main.ini", ReadTextFile(TEXFILTER_DEMO_DIR "/main.ini")));
    ASSERT_TRUE(Measure("Up*60 KP_Subtract*5")) << output;
    const struct {
        const char* filter;
        double box;
    } independent[] = {{"nearest", 46.28}, {"bilinear", 12.69}, {"trilinear", 12.80}, {"anisotropic", 10.16}};
    for (const auto& check : independent) {
        const FilterError* error = FindError(report, check.filter);
        ASSERT_NE(error, nullptr) << check.filter << "\n" << output;
        EXPECT_NEAR(error->box.meanError, check.box, 0.3) << check.filter << "\n" << output;
    }
    EXPECT_LT(report.ownError, 0.25);
}

// The Lanczos reference's own error is what it says: the reference against
// the same with four times the samples, which the tool computes at twice
// the density. At that density its own error is smaller again.
TEST_F(ReferenceTest, TheLanczosReferenceHasConvergedAsFarAsItSays)
{
    ASSERT_EQ(RunCommand({{TEXFILTER_MAKE_SAMPLE_EXE, "texture.bmp"}, dir}, &output), 0) << output;
    ASSERT_TRUE(WriteTextFile(dir + "/main.ini", "[main]\nwidth=200\nheight=150\n"));
    const std::string keys = "Up*45 Left*20 KP_Subtract*10";
    FloatPicture once, twice;
    ASSERT_TRUE(Measure(keys, {"--density", "1"})) << output;
    ReferenceReport first = report;
    ASSERT_EQ(first.density, 1) << output;
    ASSERT_TRUE(ReadFloatPicture(dir + "/reference-lanczos.pfm", &once));
    ASSERT_TRUE(Measure(keys, {"--density", "2"})) << output;
    ASSERT_EQ(report.density, 2) << output;
    ASSERT_TRUE(ReadFloatPicture(dir + "/reference-lanczos.pfm", &twice));

    ASSERT_EQ(once.rgb.size(), twice.rgb.size());
    double sum = 0.0;
    long pixels = 0;
    for (size_t p = 0; p < once.rgb.size(); p += 3) {
        ASSERT_EQ(std::isnan(once.rgb[p]), std::isnan(twice.rgb[p])) << p / 3;
        if (std::isnan(once.rgb[p]))
            continue;
        ++pixels;
        for (int c = 0; c < 3; ++c)
            sum += std::abs(static_cast<double>(once.rgb[p + c]) - twice.rgb[p + c]);
    }
    ASSERT_GT(pixels, 1000);
    double difference = sum / (3.0 * pixels);
    EXPECT_LT(difference, 0.25);
    EXPECT_NEAR(first.ownError, difference, 0.0001) << output;
    EXPECT_LT(report.ownError, first.ownError) << output;
    EXPECT_EQ(report.errors.size(), first.errors.size());
}

// The view is the program's: its key handler applies the keys, limits
// included, and its projection sizes the window. Each --keys is a view of
// its own from the start, and any number of threads gives the same numbers.
TEST_F(ReferenceTest, KeysGoThroughTheProgramsKeyHandler)
{
    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, Checkerboard));
    const struct {
        const char* keys;
        int angleX, angleY;
        double distance;
    } cases[] = {
        {"", 0, 0, -5.0},
        {"Up*100 Right*3", -74, 3, -5.0},
        {"Down*2 Left KP_Add*30", 2, -1, -2.5},
        {"KP_Subtract*200 1 2*3", 0, 0, -20.0},
    };
    std::vector<std::string> args;
    for (const auto& c : cases)
        args.insert(args.end(), {"--keys", c.keys});
    std::vector<ReferenceReport> reports;
    ASSERT_EQ(Run(args), 0) << output;
    ASSERT_TRUE(ParseReferenceReports(output, &reports)) << output;
    ASSERT_EQ(reports.size(), 4u) << output;
    for (size_t n = 0; n < reports.size(); ++n) {
        EXPECT_EQ(reports[n].angleX, cases[n].angleX) << cases[n].keys;
        EXPECT_EQ(reports[n].angleY, cases[n].angleY) << cases[n].keys;
        EXPECT_EQ(reports[n].distance, cases[n].distance) << cases[n].keys;
        EXPECT_EQ(reports[n].width, 320) << cases[n].keys;
        EXPECT_EQ(reports[n].height, 240) << cases[n].keys;
        EXPECT_NE(reports[n].renderer.find("OpenGL"), std::string::npos) << reports[n].renderer;
    }
    std::string twoThreads = output;
    args.insert(args.begin(), {"--threads", "7"});
    ASSERT_EQ(Run(args), 0) << output;
    EXPECT_EQ(output, twoThreads);
}

TEST_F(ReferenceTest, RefusesWhatItCannotMeasure)
{
    // No picture: the loader's message, and no box waiting for a person.
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(output.find("Failed to open DIB file texture.bmp."), std::string::npos) << output;

    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, Checkerboard));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--keys", "Escape"},
             {"--keys", "Up*0"},
             {"--keys", "Up*x"},
             {"--keys", "Up*-3"},
             {"--frobnicate"},
             {"--density", "0"},
             {"--density", "3x"},
             {"--threads", "0"},
             {"--keys", "Up", "--keys", "Down", "--save", "."},
         }) {
        EXPECT_EQ(Run(args), 2) << args[0] << " " << args[1];
        EXPECT_NE(output.find("usage:"), std::string::npos) << args[0] << "\n" << output;
    }

    // Wider than any driver's largest texture: there is no full-size level
    // to draw the reference from.
    ASSERT_TRUE(WriteTestBmp(dir, 65537, 1, Checkerboard));
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(output.find("refused the full-size picture"), std::string::npos) << output;
    ASSERT_TRUE(WriteTestBmp(dir, 64, 64, Checkerboard));
    EXPECT_EQ(Run({"--save", dir + "/missing"}), 1);
    EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
}

}  // namespace
