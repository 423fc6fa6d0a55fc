/*
 * Makes the test pictures and turns grabbed pixels into comparable Rgb values.
 */
#include "tests/e2e/harness.h"

#include <cstdint>

int WriteTestBmp(const std::string& dir, int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                 const char* name)
{
    // A zero or negative size returns 0 before anything is written.
    return width > 0 && height > 0 && WriteBmpFile(dir + "/" + name, PictureBmp(width, height, pixel));
}

Rgb Checkerboard(int x, int y)
{
    // Pixel (8, 0) sums to 1, so it is dark.
    bool light = ((x / 8) + (y / 8)) % 2 == 0;
    return light ? Rgb{240, 240, 240} : Rgb{30, 60, 200};
}

Rgb ColourAt(const ScreenGrab& grab, int x, int y)
{
    uint32_t pixel = grab.At(x, y);
    // Each cast keeps the low 8 bits: 0x1E3CC8 gives 30, 60, 200.
    return {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
            static_cast<unsigned char>(pixel)};
}
