// Writes BMP files: the headers, masks and colour table from a description,
// the pixel data as given or packed from a picture. The sample picture, the
// fuzzer's seeds, the tests' pictures and the benchmarks' are all written
// with it.
#ifndef TEXFILTER_TOOLS_BMP_WRITER_H
#define TEXFILTER_TOOLS_BMP_WRITER_H

#include "tools/rgb.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// The header's rows in the order the file stores them, each padded to 4
// bytes: row 0 is the bottom row of a bottom-up picture and the top row of a
// top-down one. value(x, row) is what the pixel stores: its table index, or
// its 16, 24 or 32 bits.
Bytes PackRows(const BmpHeader& header, const std::function<uint32_t(int x, int row)>& value);

// How a picture's pixels are stored in the file.
enum PixelFormat { INDEXED, RGB555, RGB565, BGR24, BGRX32, XBGR32 };

// Encodes a picture, given bottom row first, in the header's row order.
// INDEXED stores each colour's position in the header's table.
Bytes EncodeRows(const BmpHeader& header, PixelFormat format, const std::vector<Rgb>& picture);

// A 24-bit bottom-up picture with a file header and a 40-byte header, the
// kind an image editor saves; pixel(x, y) gives the colour with y = 0 the
// top row.
Bytes PictureBmp(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// An 8-bit run-length stream for a picture `height` rows high: three pixels of
// table entry 0 at the start of the bottom row, an end of line, deltas that
// skip every other row, an end of bitmap, and zeros after it up to `bytes`.
Bytes SparseRle8(int32_t height, size_t bytes);

// Writes the file; 1 on success.
int WriteBmpFile(const std::string& path, const Bytes& file);

#endif
