// The references and the numbers made of them, without a display: known
// answers of both kernels on quads placed by hand, the threshold of "over
// 32", and the tables and the CSV cell by cell.
#include "tests/pictures/table_rows.h"
#include "tools/errors_page.h"
#include "tools/ideal.h"
#include "tools/reference_report.h"
#include "tools/score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // bottom row first, as the loader gives it
    Texels texels() const { return {width, height, rgb.data()}; }
    const unsigned char* At(int i, int j) const { return &rgb[(static_cast<size_t>(j) * width + i) * 3]; }
};

Picture MakePicture(int width, int height, const std::function<void(int i, int j, unsigned char* rgb)>& texel)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i)
            texel(i, j, &picture.rgb[(static_cast<size_t>(j) * width + i) * 3]);
    }
    return picture;
}

// A quad facing the screen, `scale` pixels a texel, its bottom-left corner
// at (x, y) on the screen (y counted down).
QuadOnScreen Facing(double x, double y, double scale)
{
    return {{{scale, 0.0, x}, {0.0, -scale, y}, {0.0, 0.0, 1.0}}};
}

// The two quads as the program draws them in a window of this size, tilted
// and turned.
void ProgramQuads(int angleX, int angleY, float distance, int pictureSide, int width, int height, QuadOnScreen quads[2])
{
    double projection[16], modelView[16];
    PerspectiveMatrix(45.0, static_cast<double>(width) / height, 0.1f, 100.0, projection);
    const float centres[2] = {-1.1f, 1.1f};
    for (int q = 0; q < 2; ++q) {
        QuadModelView(centres[q], distance, angleX, angleY, modelView);
        quads[q] = QuadMap(projection, modelView, pictureSide, pictureSide, width, height);
    }
}

// The references with this many threads in all, started for them alone.
IdealView Compute(const Picture& picture, const QuadOnScreen quads[2], int width, int height, int density, int threads)
{
    Workers workers(threads);
    return ComputeIdeal(picture.texels(), quads, width, height, density, workers);
}

long Measured(const IdealView& view, int quad = -1)
{
    long count = 0;
    for (signed char q : view.quadOf)
        count += q >= 0 && (quad < 0 || q == quad);
    return count;
}

const float* Value(const std::vector<float>& values, const IdealView& view, int px, int py)
{
    return &values[(static_cast<size_t>(py) * view.width + px) * 3];
}

TEST(IdealTest, AConstantColourIsThatColourUnderBothKernelsAndEveryErrorIsZero)
{
    Picture flat = MakePicture(64, 64, [](int, int, unsigned char* c) {
        c[0] = 37;
        c[1] = 150;
        c[2] = 220;
    });
    QuadOnScreen facing[2] = {Facing(10.3, 90.7, 1.3), Facing(110.0, 70.0, 0.4)};
    QuadOnScreen tilted[2];
    ProgramQuads(-60, 25, -4.0f, 64, 200, 150, tilted);
    for (const QuadOnScreen* quads : {facing, tilted}) {
        IdealView view = Compute(flat, quads, 200, 150, 1, 3);
        ASSERT_GT(Measured(view, 0), 100);
        ASSERT_GT(Measured(view, 1), 100);
        std::vector<unsigned char> frame(view.quadOf.size() * 4, 0);
        for (size_t p = 0; p < view.quadOf.size(); ++p) {
            frame[p * 4] = 37;
            frame[p * 4 + 1] = 150;
            frame[p * 4 + 2] = 220;
            if (view.quadOf[p] < 0)
                continue;
            for (const std::vector<float>* values : {&view.box, &view.lanczos, &view.lanczosDenser}) {
                EXPECT_NEAR((*values)[p * 3], 37.0, 1e-3);
                EXPECT_NEAR((*values)[p * 3 + 1], 150.0, 1e-3);
                EXPECT_NEAR((*values)[p * 3 + 2], 220.0, 1e-3);
            }
        }
        for (const std::vector<float>* values : {&view.box, &view.lanczos}) {
            for (int quad : {-1, 0, 1}) {
                Score score = ScoreFrame(view, *values, frame.data(), quad);
                EXPECT_EQ(score.pixels, Measured(view, quad));
                EXPECT_LT(score.meanError, 1e-3);
                EXPECT_EQ(score.farOffShare, 0.0);
            }
        }
    }
}

// Four distinct channels' worth of noise, so that a texel fetched from the
// wrong place shows.
Picture Noise(int width, int height)
{
    return MakePicture(width, height, [](int i, int j, unsigned char* c) {
        unsigned hash = (i * 73856093u) ^ (j * 19349663u);
        hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
        c[0] = hash & 255;
        c[1] = (hash >> 8) & 255;
        c[2] = (hash >> 16) & 255;
    });
}

TEST(IdealTest, TheBoxOfAQuadShownTexelForPixelIsThePictureItself)
{
    Picture noise = Noise(32, 16);
    QuadOnScreen quads[2] = {Facing(5.0, 40.0, 1.0), Facing(60.0, 40.0, 1.0)};
    IdealView view = Compute(noise, quads, 100, 50, 1, 2);
    // Edges on pixel edges: every pixel under a quad is wholly inside it.
    EXPECT_EQ(Measured(view, 0), 32 * 16);
    EXPECT_EQ(Measured(view, 1), 32 * 16);
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 32; ++i) {
            const float* box = Value(view.box, view, 5 + i, 39 - j);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(box[c], noise.At(i, j)[c], 1e-3) << i << ", " << j;
        }
    }
    // Moved by half a pixel, the pixels of the edges are only partly covered.
    QuadOnScreen moved[2] = {Facing(5.5, 40.5, 1.0), Facing(60.5, 40.5, 1.0)};
    EXPECT_EQ(Measured(Compute(noise, moved, 100, 50, 1, 2)), 2 * 31 * 15);
}

TEST(IdealTest, TheBoxOfTwoTexelsAPixelIsTheMeanOfItsFour)
{
    Picture noise = Noise(32, 32);
    QuadOnScreen quads[2] = {Facing(4.0, 20.0, 0.5), Facing(40.0, 20.0, 0.5)};
    IdealView view = Compute(noise, quads, 60, 24, 1, 1);
    EXPECT_EQ(Measured(view), 2 * 16 * 16);
    for (int py = 4; py < 20; ++py) {
        for (int px = 4; px < 20; ++px) {
            int i = 2 * (px - 4), j = 2 * (19 - py);
            for (int c = 0; c < 3; ++c) {
                double mean =
                    (noise.At(i, j)[c] + noise.At(i + 1, j)[c] + noise.At(i, j + 1)[c] + noise.At(i + 1, j + 1)[c]) /
                    4.0;
                ASSERT_NEAR(Value(view.box, view, px, py)[c], mean, 1e-3) << px << ", " << py;
            }
        }
    }
}

// Changes by at most 100 * 2 pi / 64, about 10, from one texel to the next,
// and repeats every 64 texels, so the wrap beyond the edges is as smooth.
Picture Waves(int side)
{
    return MakePicture(side, side, [side](int i, int j, unsigned char* c) {
        const double step = 2.0 * 3.14159265358979 / side;
        c[0] = static_cast<unsigned char>(std::lround(128.0 + 100.0 * std::sin(step * i)));
        c[1] = static_cast<unsigned char>(std::lround(128.0 + 100.0 * std::cos(step * j)));
        c[2] = static_cast<unsigned char>(std::lround(128.0 + 100.0 * std::sin(step * (i + j))));
    });
}

TEST(IdealTest, TheLanczosKernelOfASmoothPictureShownTexelForPixelIsThePicture)
{
    Picture waves = Waves(64);
    QuadOnScreen quads[2] = {Facing(3.0, 70.0, 1.0), Facing(75.0, 70.0, 1.0)};
    IdealView view = Compute(waves, quads, 142, 72, 1, 2);
    EXPECT_EQ(Measured(view), 2 * 64 * 64);
    double worst = 0.0;
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(static_cast<double>(Value(view.lanczos, view, 3 + i, 69 - j)[c]) -
                                                 waves.At(i, j)[c]));
        }
    }
    // Its wider reach blurs the waves' crests a little, less than half a
    // level, and no more at the edges, where it reaches the picture
    // repeated beyond them.
    EXPECT_LT(worst, 0.5);
    EXPECT_GT(worst, 0.0);
}

TEST(IdealTest, TheDenserPassIsTheNextDensityAndItsErrorShrinks)
{
    Picture noise = Noise(64, 64);
    QuadOnScreen quads[2];
    ProgramQuads(-50, 10, -3.0f, 64, 160, 120, quads);
    IdealView once = Compute(noise, quads, 160, 120, 1, 4);
    IdealView twice = Compute(noise, quads, 160, 120, 2, 4);
    ASSERT_GT(Measured(once), 1000);
    EXPECT_EQ(once.lanczosDenser, twice.lanczos);
    double error1 = MeanDifference(once, once.lanczos, once.lanczosDenser);
    double error2 = MeanDifference(twice, twice.lanczos, twice.lanczosDenser);
    EXPECT_LT(error1, kOwnErrorBound);
    EXPECT_GT(error1, 0.0);
    EXPECT_LT(error2, error1 / 2.0);
    // The box has no samples to grow: it is the same at any density.
    EXPECT_EQ(once.box, twice.box);
}

// Far and steep, where every pixel adds up the work of dozens of threads'
// pieces, whose order must not depend on which finished first.
TEST(IdealTest, AnyNumberOfThreadsGivesTheSameBits)
{
    Picture noise = Noise(256, 256);
    QuadOnScreen quads[2];
    ProgramQuads(-70, -30, -12.0f, 256, 200, 150, quads);
    std::string digest = IdealDigest(Compute(noise, quads, 200, 150, 1, 1));
    for (int threads : {2, 5, 16, 16, 16})
        EXPECT_EQ(IdealDigest(Compute(noise, quads, 200, 150, 1, threads)), digest) << threads;
    // And the digest tells another view from it.
    ProgramQuads(-70, -29, -12.0f, 256, 200, 150, quads);
    EXPECT_NE(IdealDigest(Compute(noise, quads, 200, 150, 1, 2)), digest);
}

// A pixel is far off when a channel is more than 32 off: 33 is, 32 and 31
// are not, above or below the reference.
TEST(ScoreTest, OverThirtyTwoCountsThePixelsMoreThanThirtyTwoOff)
{
    IdealView view;
    view.width = 8;
    view.height = 1;
    view.quadOf = {0, 0, 0, 1, 1, 1, 1, -1};
    view.box.assign(8 * 3, 100.0f);
    const int offs[8] = {31, 32, 33, -31, -32, -33, 0, 90};
    std::vector<unsigned char> frame(8 * 4, 100);
    for (int p = 0; p < 8; ++p)
        frame[p * 4 + p % 3] = static_cast<unsigned char>(100 + offs[p]);
    Score left = ScoreFrame(view, view.box, frame.data(), 0);
    EXPECT_EQ(left.pixels, 3);
    EXPECT_DOUBLE_EQ(left.farOffShare, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(left.meanError, (31 + 32 + 33) / 9.0);
    Score right = ScoreFrame(view, view.box, frame.data(), 1);
    EXPECT_EQ(right.pixels, 4);
    EXPECT_DOUBLE_EQ(right.farOffShare, 1.0 / 4.0);
    EXPECT_DOUBLE_EQ(right.meanError, (31 + 32 + 33) / 12.0);
    // The pixel of neither quad, 90 off, counts nowhere.
    Score both = ScoreFrame(view, view.box, frame.data(), -1);
    EXPECT_EQ(both.pixels, 7);
    EXPECT_DOUBLE_EQ(both.farOffShare, 2.0 / 7.0);
    // Off by a fraction: 32.5 is more than 32.
    view.box.assign(8 * 3, 100.5f);
    std::vector<unsigned char> above(8 * 4, 100);
    above[0] = 133;
    above[4] = 132;
    EXPECT_DOUBLE_EQ(ScoreFrame(view, view.box, above.data(), 0).farOffShare, 1.0 / 3.0);
}

// A report in which every number is different, so that any number in the
// wrong column shows.
ReferenceReport DistinctReport()
{
    ReferenceReport report;
    report.angleX = -60;
    report.distance = -5.5;
    report.width = 640;
    report.height = 480;
    report.renderer = "llvmpipe (LLVM 15.0.6, 256 bits); OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6";
    report.fewestTexels = 3.47;
    report.mostTexels = 6.77;
    report.density = 1;
    report.ownError = 0.002;
    report.digest = "0123456789abcdef";
    const char* filters[] = {"nearest", "bilinear", "trilinear", "anisotropic"};
    const char* quads[] = {"both", "left", "right"};
    for (int f = 0; f < 4; ++f) {
        for (int q = 0; q < 3; ++q) {
            FilterError e;
            e.filter = filters[f];
            e.quads = quads[q];
            e.pixels = 1000 + 10 * f + q;
            double n = 10 * f + q;
            e.box = {11.11 + n, 0.0101 + n / 1000.0};
            e.lanczos = {55.55 + n, 0.5505 + n / 1000.0};
            report.errors.push_back(e);
        }
    }
    return report;
}

std::vector<std::string> Expected(const FilterError& e)
{
    return {Fixed(e.box.meanError), Percent(e.box.farOffShare), Fixed(e.lanczos.meanError),
            Percent(e.lanczos.farOffShare)};
}

TEST(ErrorsPageTest, EachNumberStandsInItsOwnColumn)
{
    ReferenceReport report = DistinctReport();
    auto rows = TableRows(ErrorTable(report));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"filter", "box: mean error", "box: over 32", "Lanczos: mean error",
                                                 "Lanczos: over 32"}));
    for (size_t r = 1; r < rows.size(); ++r) {
        const FilterError* e = FindError(report, rows[r][0]);
        ASSERT_NE(e, nullptr) << rows[r][0];
        std::vector<std::string> cells(rows[r].begin() + 1, rows[r].end());
        EXPECT_EQ(cells, Expected(*e)) << rows[r][0];
    }
    rows = TableRows(QuadTable(report));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0][1], "quad");
    for (size_t r = 1; r < rows.size(); ++r) {
        const FilterError* e = FindError(report, rows[r][0], rows[r][1]);
        ASSERT_NE(e, nullptr) << rows[r][0] << " " << rows[r][1];
        std::vector<std::string> cells(rows[r].begin() + 2, rows[r].end());
        EXPECT_EQ(cells, Expected(*e)) << rows[r][0] << " " << rows[r][1];
    }
}

TEST(ErrorsPageTest, TheCsvHoldsEachViewsNumbersUnderTheirNames)
{
    ReferenceReport report = DistinctReport();
    ReferenceReport turned = report;
    turned.angleY = 12;
    turned.ownError = 0.1234;
    std::string csv = AngleCsv({{"tilt-near", "", {report}}, {"turn", "", {turned}}});
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream parts(line);
        std::string cell;
        while (std::getline(parts, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), 3u);
    auto at = [&](size_t row, const std::string& name) {
        for (size_t c = 0; c < rows[0].size(); ++c) {
            if (rows[0][c] == name)
                return rows[row].at(c);
        }
        return std::string("no column ") + name;
    };
    EXPECT_EQ(at(1, "sweep"), "tilt-near");
    EXPECT_EQ(at(1, "tilt"), "60");
    EXPECT_EQ(at(1, "turn"), "0");
    EXPECT_EQ(at(1, "distance"), "-5.5");
    EXPECT_EQ(at(1, "pixels"), "1000");
    EXPECT_EQ(at(2, "turn"), "12");
    EXPECT_EQ(at(2, "lanczos_own_error"), "0.1234");
    for (const char* filter : {"nearest", "bilinear", "trilinear", "anisotropic"}) {
        const FilterError* e = FindError(report, filter);
        EXPECT_EQ(at(1, std::string(filter) + "_box"), Fixed(e->box.meanError));
        EXPECT_EQ(at(1, std::string(filter) + "_lanczos"), Fixed(e->lanczos.meanError));
        EXPECT_DOUBLE_EQ(std::stod(at(1, std::string(filter) + "_box_over32")), e->box.farOffShare);
        EXPECT_DOUBLE_EQ(std::stod(at(1, std::string(filter) + "_lanczos_over32")), e->lanczos.farOffShare);
    }
}

// The page says how the second driver's frames differ, and that the
// references are the same only when their digests are.
TEST(ErrorsPageTest, TheSecondDriversSectionSaysWhatDiffers)
{
    ReferenceReport first = DistinctReport(), second = DistinctReport();
    second.renderer = "softpipe; OpenGL 3.3 (Compatibility Profile) Mesa 22.3.6";
    second.errors[3].box.meanError += 0.5;  // bilinear, both quads
    Page page;
    page.where = "a private Xvfb";
    page.views = {{"Tilted", first, {}, {}}};
    page.otherDriver = "softpipe";
    page.otherViews = {{"Tilted", second, {}, {{0, 0}, {1, 125}, {9638, 70}, {97, 10}}}};
    std::string text = ErrorsPage(page);
    for (const char* said :
         {"**softpipe; OpenGL 3.3 (Compatibility Profile) Mesa 22.3.6**", "come out the same to the bit",
          "nearest's is the same to the pixel", "bilinear's differs in 1 pixel, by up to 125 levels",
          "trilinear's differs in 9638 pixels, by up to 70 levels",
          "nearest, trilinear and anisotropic come out the same to the hundredth",
          "bilinear (21.61 against 21.11 by the box, 65.55 against 65.55 by Lanczos) does not"})
        EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
    // A view facing the screen says why the filters differ there too.
    EXPECT_EQ(text.find("Facing you"), std::string::npos);
    page.views[0].report.angleX = 0;
    EXPECT_NE(ErrorsPage(page).find("Facing you, the picture is minified, 6.77 texels to a pixel each way"),
              std::string::npos);
    page.otherViews[0].report.digest = "fedcba9876543210";
    text = ErrorsPage(page);
    EXPECT_EQ(text.find("the same to the bit"), std::string::npos) << text;
    EXPECT_NE(text.find("do not come out the same"), std::string::npos) << text;
}

TEST(ReferenceReportTest, WhatIsPrintedReadsBack)
{
    ReferenceReport report = DistinctReport();
    ReferenceReport second = report;
    second.angleX = 0;
    second.errors.resize(9);  // a driver with three filters
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    PrintReport(out, report);
    std::fprintf(out, "a driver's warning\n");
    PrintReport(out, second);
    std::fclose(out);
    std::vector<ReferenceReport> read;
    ASSERT_TRUE(ParseReferenceReports(text, &read)) << text;
    std::free(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].renderer, report.renderer);
    EXPECT_EQ(read[0].digest, report.digest);
    EXPECT_EQ(read[0].density, 1);
    EXPECT_DOUBLE_EQ(read[0].ownError, 0.002);
    EXPECT_DOUBLE_EQ(read[0].mostTexels, 6.77);
    ASSERT_EQ(read[0].errors.size(), report.errors.size());
    for (size_t n = 0; n < report.errors.size(); ++n) {
        EXPECT_EQ(read[0].errors[n].filter, report.errors[n].filter);
        EXPECT_EQ(read[0].errors[n].quads, report.errors[n].quads);
        EXPECT_EQ(read[0].errors[n].pixels, report.errors[n].pixels);
        EXPECT_NEAR(read[0].errors[n].box.meanError, report.errors[n].box.meanError, 0.005);
        EXPECT_NEAR(read[0].errors[n].lanczos.farOffShare, report.errors[n].lanczos.farOffShare, 0.00005);
    }
    EXPECT_EQ(read[1].errors.size(), 9u);
    EXPECT_EQ(FindError(read[1], "anisotropic"), nullptr);
    // A view without its own error is no report.
    EXPECT_FALSE(
        ParseReferenceReports("# view angleX 0 angleY 0 distance -5 size 320x240\nnearest both 1 2 3 4 5\n", &read));
}

}  // namespace
