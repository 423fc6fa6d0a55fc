// Writes BMP files for the loader's tests: the headers, colour table and
// masks from a description, the pixel data as given or encoded from a
// picture.
#ifndef TEXFILTER_TESTS_DIB_BMP_WRITER_H
#define TEXFILTER_TESTS_DIB_BMP_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

typedef std::vector<unsigned char> Bytes;

struct BmpHeader {
    bool fileHeader = true;
    uint32_t headerSize = 40;  // 12 writes the core header
    int32_t width = 1;
    int32_t height = 1;  // below zero: rows stored top down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<uint32_t> masks;  // written right after the header
    std::vector<Rgb> table;
    int64_t pixelOffset = -1;  // -1: right after the table
};

// The whole file: file header (when asked for), header, masks, table, pixels.
Bytes WriteBmp(const BmpHeader& header, const Bytes& pixelData);

// How a picture's pixels are stored in the file.
enum PixelFormat { INDEXED, RGB555, RGB565, BGR24, BGRX32, XBGR32 };

// Encodes a picture, given bottom row first, in the header's row order with
// every row padded to 4 bytes. INDEXED stores each colour's position in the
// header's table.
Bytes EncodeRows(const BmpHeader& header, PixelFormat format, const std::vector<Rgb>& picture);

// An 8-bit run-length stream for a picture `height` rows high: three pixels of
// table entry 0 at the start of the bottom row, an end of line, deltas that
// skip every other row, an end of bitmap, and zeros after it up to `bytes`.
Bytes SparseRle8(int32_t height, size_t bytes);

#endif
