// make_sample PATH: writes the demo picture, a 512 x 512 24-bit BMP made to
// show the filters at their worst and best. Four quarters:
//   top left      an upright "F" on yellow, a 1-pixel checkerboard, 1-pixel
//                 horizontal lines and a 4-pixel checkerboard
//   top right     a zone plate: rings that get finer outwards up to one
//                 pixel per ring at the edge
//   bottom left   a star of 48 black and white wedges converging at its centre
//   bottom right  eight coloured bands, solid above, striped with black rows
//                 below
// Nearest filtering turns the fine parts into moire once the quads are small
// or tilted, filtering without mipmaps makes them shimmer, and trilinear and
// anisotropic filtering fade them to an even grey or half-bright colour.
#include "tools/bmp_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

static const int side = 512;
static const int half = side / 2;
static const int cell = side / 4;
static const double pi = 3.14159265358979323846;

static const Rgb black = {0, 0, 0};
static const Rgb white = {255, 255, 255};
static const Rgb yellow = {255, 210, 0};

static Rgb Grey(double level)
{
    auto value = static_cast<std::uint8_t>(std::lround(255.0 * level));
    return {value, value, value};
}

static Rgb Checker(int x, int y, int square)
{
    return ((x / square + y / square) % 2 == 0) ? white : black;
}

// Black strokes on yellow, drawn in the cell's own coordinates.
static Rgb UprightMark(int x, int y)
{
    bool stem = x >= 24 && x < 48 && y >= 16 && y < 112;
    bool top = x >= 24 && x < 104 && y >= 16 && y < 40;
    bool middle = x >= 24 && x < 88 && y >= 56 && y < 76;
    return (stem || top || middle) ? black : yellow;
}

// The fine patterns are averaged over 4 x 4 points per pixel, so that the
// picture itself is free of aliasing and every artefact on screen is the
// filter's.
template <typename Pattern>
static Rgb Supersampled(int x, int y, Pattern pattern)
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            sum += pattern(x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0);
    return Grey(sum / 16.0);
}

// cos(pi r^2 / 256) has a ring period of 2 pixels at r = 128, the edge of
// the quarter.
static double ZonePlate(double x, double y)
{
    double dx = x - 384.0;
    double dy = y - 128.0;
    double r2 = dx * dx + dy * dy;
    if (r2 > 128.0 * 128.0)
        return 0.0;
    return 0.5 + 0.5 * std::cos(pi * r2 / 256.0);
}

static double Star(double x, double y)
{
    double dx = x - 128.0;
    double dy = y - 384.0;
    if (dx * dx + dy * dy > 120.0 * 120.0)
        return 0.5;
    double wedge = std::floor((std::atan2(dy, dx) + pi) / (pi / 48.0));
    return std::fmod(wedge, 2.0) == 0.0 ? 1.0 : 0.0;
}

static Rgb Band(int x, int y)
{
    static const Rgb colours[8] = {
        {230, 30, 30}, {255, 140, 0}, {240, 230, 20}, {40, 200, 40},
        {0, 210, 220}, {30, 70, 240}, {140, 40, 220}, {240, 40, 180},
    };
    Rgb colour = colours[(x - half) / (half / 8)];
    if (y >= half + cell && y % 2 == 1)
        return black;
    return colour;
}

// y counts from the top of the picture.
static Rgb SamplePixel(int x, int y)
{
    if (x >= half && y < half)
        return Supersampled(x, y, ZonePlate);
    if (x < half && y >= half)
        return Supersampled(x, y, Star);
    if (x >= half)
        return Band(x, y);
    if (x < cell && y < cell)
        return UprightMark(x, y);
    if (y < cell)
        return Checker(x, y, 1);
    if (x < cell)
        return y % 2 == 0 ? white : black;
    return Checker(x, y, 4);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample PATH\n");
        return 2;
    }
    if (!WriteBmpFile(argv[1], PictureBmp(side, side, SamplePixel))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
