// A colour of 8 bits a channel: a pixel of a picture that is written as a
// BMP, or of a window that a test looks at.
#ifndef TEXFILTER_TOOLS_RGB_H
#define TEXFILTER_TOOLS_RGB_H

#include <ostream>

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

#endif
