// Pictures as 8-bit RGB rows, top row first, and their PNG files: what the
// reference tool saves and the screenshots and contact sheet are made of.
#ifndef TEXFILTER_TOOLS_PNG_FILE_H
#define TEXFILTER_TOOLS_PNG_FILE_H

#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3 bytes

    unsigned char* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A black picture of this size.
RgbPicture BlankPicture(int width, int height);

// How many pixels of columns x0 to x1 - 1 differ between two pictures of
// one size; -1 for pictures of different sizes.
long DifferingPixels(const RgbPicture& a, const RgbPicture& b, int x0, int x1);

// 1 on success.
int WritePng(const std::string& path, const RgbPicture& picture);
// 1 when the file is a PNG that decodes; it is turned into RGB.
int ReadPng(const std::string& path, RgbPicture* picture);

#endif
