// Pictures of floating-point values, three channels a pixel, in the
// Portable Float Map format (PFM: a text header "PF", the size and -1.0 for
// little-endian, then the rows bottom first): the references as the tool
// computed them, before rounding to bytes.
#ifndef TEXFILTER_TOOLS_FLOAT_PICTURE_H
#define TEXFILTER_TOOLS_FLOAT_PICTURE_H

#include <string>
#include <vector>

struct FloatPicture {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;  // rows top first, width * height * 3 values
};

// 1 on success.
int WriteFloatPicture(const std::string& path, const FloatPicture& picture);
// 1 when the file is a little-endian colour PFM that holds all its rows.
int ReadFloatPicture(const std::string& path, FloatPicture* picture);

#endif
