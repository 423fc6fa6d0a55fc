/*
 * Makes, compares, writes and reads RGB pictures, leaving PNG encoding and decoding to stb. The
 * rows are packed without padding, so a 5-pixel row takes 15 bytes, and rgb must always match
 * width and height.
 */
#include "tools/png_file.h"

#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

RgbPicture BlankPicture(int width, int height)
{
    RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    return picture;
}

// The columns are not clamped: the caller keeps x0 at 0 or more and x1 within the width. An empty
// range gives 0.
long DifferingPixels(const RgbPicture& a, const RgbPicture& b, int x0, int x1)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    long differ = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = x0; x < x1; ++x)
            differ += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
    }
    return differ;
}

int WritePng(const std::string& path, const RgbPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return 0;
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

int ReadPng(const std::string& path, RgbPicture* picture)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    // On failure the caller's picture is left as it was.
    if (!pixels)
        return 0;
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return 1;
}
