// bmp2rgb FILE OUT: decodes a BMP with the program's loader and writes its
// pixel block (R, G, B, bottom row first, rows packed) to OUT, printing
// "WIDTH HEIGHT"; on failure prints the loader's message with the check that
// refused the file, "Image file conversion error. (zero height)", and exits 1.
#include "platform/dib/dib.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE OUT\n", argv[0]);
        return 2;
    }
    RgbImage* image = nullptr;
    const char* reason = nullptr;
    DibStatus status = DibReadFile(argv[1], &image, &reason);
    if (status != DIB_OK) {
        std::string text = DibStatusText(status, argv[1]);
        if (text.back() == '\n')
            text.pop_back();
        fprintf(stderr, "%s (%s)\n", text.c_str(), reason);
        return 1;
    }
    size_t bytes = size_t(image->width) * size_t(image->height) * 3;
    FILE* out = fopen(argv[2], "wb");
    bool written = out != nullptr && fwrite(image->pixels, 1, bytes, out) == bytes;
    if (out != nullptr && fclose(out) != 0)
        written = false;
    if (!written)
        fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[2], strerror(errno));
    else
        printf("%d %d\n", image->width, image->height);
    free(image->pixels);
    free(image);
    return written ? 0 : 1;
}
