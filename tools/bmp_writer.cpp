/*
 * Builds BMP files in memory as byte vectors and stores them. Pixel values are first packed into
 * padded rows, and the headers, masks and colour table are then put in front of that block, so
 * both steps need the same header description. Multi-byte numbers are split into bytes by shifts,
 * low byte first, which keeps the output the same on any host. The fields are not checked against
 * one another, so a header can be written that disagrees with its pixels.
 */
#include "tools/bmp_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

void Put16(Bytes* out, uint32_t v)
{
    out->push_back(v & 0xFF);
    out->push_back(v >> 8 & 0xFF);
}

void Put32(Bytes* out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Red sits in the high bits, so that storing the value low byte first gives B, G, R. Narrow
// formats drop the low bits of a channel: {255, 128, 0} as RGB565 is 31 << 11 | 32 << 5 | 0 =
// 0xFC00.
uint32_t PackPixel(PixelFormat format, const Rgb& c)
{
    switch (format) {
    case RGB555:
        return (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    case RGB565:
        return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    case BGR24:
        return c.r << 16 | c.g << 8 | c.b;
    case BGRX32:  // the unused byte set, so that a reader must ignore it
        return 0x5Au << 24 | c.r << 16 | c.g << 8 | c.b;
    case XBGR32:
        return c.b << 16 | c.g << 8 | c.r;
    case INDEXED:
        break;
    }
    return 0;
}

}  // namespace

Bytes WriteBmp(const BmpHeader& h, const Bytes& pixelData)
{
    size_t entrySize = h.headerSize == 12 ? 3 : 4;
    // The long header's fields below take 40 bytes whatever size is declared, so a smaller size
    // other than 12 still occupies 40.
    size_t headerBytes = h.headerSize == 12 ? 12 : std::max<size_t>(40, h.headerSize);
    size_t start = h.fileHeader ? 14 : 0;
    size_t offset = start + headerBytes + 4 * h.masks.size() + entrySize * h.table.size();
    Bytes out;
    if (h.fileHeader) {
        out.push_back('B');
        out.push_back('M');
        Put32(&out, offset + pixelData.size());
        Put32(&out, 0);
        Put32(&out, h.pixelOffset >= 0 ? uint32_t(h.pixelOffset) : uint32_t(offset));
    }
    Put32(&out, h.headerSize);
    if (h.headerSize == 12) {
        Put16(&out, h.width);
        Put16(&out, h.height);
        Put16(&out, 1);
        Put16(&out, h.bitCount);
    } else {
        Put32(&out, h.width);
        Put32(&out, h.height);
        Put16(&out, 1);
        Put16(&out, h.bitCount);
        Put32(&out, h.compression);
        Put32(&out, pixelData.size());
        Put32(&out, 2835);  // 72 dots per inch
        Put32(&out, 2835);
        Put32(&out, h.colorsUsed);
        Put32(&out, 0);
        // Zero-fills the rest of a longer header: size 124 with a file header grows from 54 to 138
        // bytes.
        out.resize(start + headerBytes, 0);
    }
    for (uint32_t mask : h.masks)
        Put32(&out, mask);
    for (const Rgb& c : h.table) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (entrySize == 4)
            out.push_back(0);
    }
    out.insert(out.end(), pixelData.begin(), pixelData.end());
    return out;
}

Bytes PackRows(const BmpHeader& h, const std::function<uint32_t(int x, int row)>& value)
{
    int width = h.width;
    int height = std::abs(h.height);
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // 12 bytes.
    size_t rowBytes = (size_t(width) * h.bitCount + 31) / 32 * 4;
    Bytes out(rowBytes * height, 0);
    for (int i = 0; i < height; ++i) {
        unsigned char* row = out.data() + i * rowBytes;
        for (int x = 0; x < width; ++x) {
            uint32_t v = value(x, i);
            size_t bit = size_t(x) * h.bitCount;
            if (h.bitCount < 8) {
                // The leftmost pixel takes the high bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0. The OR needs the zeroed buffer and a value that fits in bitCount.
                row[bit / 8] |= v << (8 - h.bitCount - bit % 8);
            } else {
                for (unsigned k = 0; k < h.bitCount / 8u; ++k)
                    row[bit / 8 + k] = v >> (8 * k) & 0xFF;
            }
        }
    }
    return out;
}

Bytes EncodeRows(const BmpHeader& h, PixelFormat format, const std::vector<Rgb>& picture)
{
    int height = std::abs(h.height);
    return PackRows(h, [&](int x, int row) {
        int y = h.height < 0 ? height - 1 - row : row;
        const Rgb& c = picture[size_t(y) * h.width + x];
        if (format == INDEXED)
            return uint32_t(std::find(h.table.begin(), h.table.end(), c) - h.table.begin());
        return PackPixel(format, c);
    });
}

Bytes PictureBmp(int width, int height, const std::function<Rgb(int x, int y)>& pixel)
{
    BmpHeader h;
    h.width = width;
    h.height = height;
    return WriteBmp(h, PackRows(h, [&](int x, int row) { return PackPixel(BGR24, pixel(x, height - 1 - row)); }));
}

Bytes SparseRle8(int32_t height, size_t bytes)
{
    Bytes out = {3, 0, 0, 0};
    for (int32_t left = height - 1; left > 0; left -= 255) {
        // A delta's row step is one byte, hence the steps of at most 255: height 600 leaves 599
        // rows, skipped as 255, 255 and 89.
        out.insert(out.end(), {0, 2, 0, Bytes::value_type(std::min(left, 255))});
    }
    out.insert(out.end(), {0, 1});
    out.resize(std::max(bytes, out.size()), 0);
    return out;
}

int WriteBmpFile(const std::string& path, const Bytes& file)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing comes first in the test, so the file is closed even after a short write, and an
    // error in flushing it counts as failure.
    return std::fclose(out) == 0 && written;
}
