/*
 * Saves float pictures and loads them back with raw row copies, walking y downwards to turn
 * top-first memory into bottom-first file order and stopping at the first failed step.
 */
#include "tools/float_picture.h"

#include <cstdio>
#include <cstring>

int WriteFloatPicture(const std::string& path, const FloatPicture& picture)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    bool good = std::fprintf(file, "PF\n%d %d\n-1.0\n", picture.width, picture.height) > 0;
    const size_t row = static_cast<size_t>(picture.width) * 3;
    for (int y = picture.height - 1; good && y >= 0; --y)
        good = std::fwrite(&picture.rgb[y * row], sizeof(float), row, file) == row;
    // Closing comes first in the test so that it happens even after a failed write; its own
    // failure counts too, as buffered data may be lost there.
    return std::fclose(file) == 0 && good;
}

int ReadFloatPicture(const std::string& path, FloatPicture* picture)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    char kind[3] = {};
    double scale = 0.0;
    *picture = FloatPicture();
    // fgetc takes exactly one newline: whitespace in the format could also swallow pixel bytes.
    bool good = std::fscanf(file, "%2s %d %d %lf", kind, &picture->width, &picture->height, &scale) == 4 &&
                std::strcmp(kind, "PF") == 0 && scale < 0.0 && picture->width > 0 && picture->height > 0 &&
                std::fgetc(file) == '\n';
    // A rejected header gives row 0, so its sizes never reach the allocation.
    const size_t row = good ? static_cast<size_t>(picture->width) * 3 : 0;
    picture->rgb.resize(row * picture->height);
    for (int y = picture->height - 1; good && y >= 0; --y)
        good = std::fread(&picture->rgb[y * row], sizeof(float), row, file) == row;
    std::fclose(file);
    return good;
}
