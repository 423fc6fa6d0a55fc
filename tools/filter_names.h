// The names the tools give the program's filter variants, by FilterMode:
// nearest; bilinear with the nearest mipmap; trilinear; anisotropic.
#ifndef TEXFILTER_TOOLS_FILTER_NAMES_H
#define TEXFILTER_TOOLS_FILTER_NAMES_H

const int filterCount = 4;

inline const char* FilterName(int mode)
{
    static const char* const names[filterCount] = {"nearest", "bilinear", "trilinear", "anisotropic"};
    return mode >= 0 && mode < filterCount ? names[mode] : "?";
}

#endif
