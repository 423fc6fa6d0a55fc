// BMP decoding in three steps: sniff the file header, parse the bitmap
// header into a layout whose every part is known to lie inside the data, then
// decode rows with one loop per pixel format.
#include "platform/dib/bgr_rows.h"
#include "platform/dib/dib.h"
#include "platform/dib/pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const size_t fileHeaderSize = 14;
const uint32_t infoHeaderSize = 40;
const uint32_t coreHeaderSize = 12;

enum Compression : uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6,
};

// An RLE stream may leave pixels out (end of line, delta, end of bitmap), so
// a tiny file can claim a huge picture. A stream that codes every pixel gets
// at most 255 pixels from a two-byte run, under 128 a byte, and encoders'
// files hold a few pixels a byte; so past its first rleFreePixels (3 MB of
// output, which a mostly blank small picture may skip freely) a picture needs
// a stream byte for every rlePixelsPerByte pixels. That keeps the block within
// 768 times the file, as an uncompressed picture's is within 24 times; no
// fixed ceiling beyond that, so any picture the file backs still decodes, and
// one too big for the machine is "Out of memory." when its block is refused.
const uint64_t rlePixelsPerByte = 256;
const uint64_t rleFreePixels = uint64_t(1) << 20;

// One colour channel of a 16- or 32-bit pixel: the mask's bits after the
// shift, cut to the top eight, widened to 8 bits by bit replication.
struct Channel {
    unsigned shift;
    uint32_t mask;
    unsigned char widen[256];
};

struct Layout {
    int width;
    int height;
    bool topDown;
    unsigned bitCount;
    uint32_t compression;
    uint32_t masks[3];
    size_t tableStart;
    size_t tableEntries;
    size_t entrySize;
    size_t pixelStart;
    size_t rowBytes;
};

// The row loops store pixels as little-endian words.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are stored as little-endian words");

// Table entries are R, G, B, 0 in memory, ready to be stored.
struct Converter {
    uint32_t palette[256];
    Channel channels[3];
};

typedef void (*RowDecoder)(const unsigned char* src, unsigned char* dst, int width, const Converter& conv);

uint16_t Read16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Read32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool BitCountKnown(unsigned bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

bool CompressionKnown(uint32_t compression)
{
    return compression == BI_RGB || compression == BI_RLE8 || compression == BI_RLE4 || compression == BI_BITFIELDS ||
           compression == BI_ALPHABITFIELDS;
}

bool CompressionFits(uint32_t compression, unsigned bitCount)
{
    switch (compression) {
    case BI_RLE8:
        return bitCount == 8;
    case BI_RLE4:
        return bitCount == 4;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        return bitCount == 16 || bitCount == 32;
    default:
        return true;
    }
}

bool RunLength(uint32_t compression)
{
    return compression == BI_RLE8 || compression == BI_RLE4;
}

// Reads the headers and checks that the colour table and the pixel data the
// picture needs lie inside data[0, size) before anything is allocated. Of
// data it reads only the headers and masks, within the first 70 bytes; the
// colour table read after it ends within 70 + 256 * 4 bytes, inside the
// dibHeadBytes that a fetched file's first read holds.
//
// Every sum and product below is of values bounded by the checks before it,
// so none can overflow: the bound is given beside each.
DibStatus ParseLayout(const unsigned char* data, size_t size, Layout* layout, const char** reason)
{
    bool hasFileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
    // start is 0 or 14, so start + 4 is at most 18.
    size_t start = hasFileHeader ? fileHeaderSize : 0;
    if (size < start + 4)
        return DibRefuse(DIB_UNKNOWN_FORMAT, "too short to hold a header size", reason);
    const unsigned char* header = data + start;
    uint32_t headerSize = Read32(header);
    if (headerSize != infoHeaderSize && headerSize != coreHeaderSize) {
        return DibRefuse(DIB_UNKNOWN_FORMAT, "unknown header size", reason);
    }
    if (size - start < headerSize)
        return DibRefuse(DIB_CONVERSION_ERROR, "the file ends inside the header", reason);

    int64_t width, height;
    uint32_t colorsUsed = 0;
    if (headerSize == coreHeaderSize) {
        width = Read16(header + 4);
        height = Read16(header + 6);
        layout->bitCount = Read16(header + 10);
        layout->compression = BI_RGB;
        layout->entrySize = 3;
    } else {
        width = static_cast<int32_t>(Read32(header + 4));
        height = static_cast<int32_t>(Read32(header + 8));
        layout->bitCount = Read16(header + 14);
        layout->compression = Read32(header + 16);
        colorsUsed = Read32(header + 32);
        layout->entrySize = 4;
    }
    layout->topDown = height < 0;
    if (layout->topDown)
        height = -height;
    if (width <= 0)
        return DibRefuse(DIB_CONVERSION_ERROR, "zero or negative width", reason);
    if (height == 0)
        return DibRefuse(DIB_CONVERSION_ERROR, "zero height", reason);
    // -2^31 rows top down are 2^31 rows, one more than an int holds.
    if (height > INT32_MAX)
        return DibRefuse(DIB_CONVERSION_ERROR, "height out of range", reason);
    layout->width = static_cast<int>(width);
    layout->height = static_cast<int>(height);
    if (!BitCountKnown(layout->bitCount))
        return DibRefuse(DIB_CONVERSION_ERROR, "unsupported bit count", reason);
    if (!CompressionKnown(layout->compression)) {
        return DibRefuse(DIB_CONVERSION_ERROR, "unsupported compression", reason);
    }
    if (!CompressionFits(layout->compression, layout->bitCount)) {
        return DibRefuse(DIB_CONVERSION_ERROR, "compression does not fit the bit count", reason);
    }
    if (RunLength(layout->compression) && layout->topDown) {
        return DibRefuse(DIB_CONVERSION_ERROR, "run-length coded top down", reason);
    }

    size_t maskBytes = 0;
    if (layout->compression == BI_BITFIELDS)
        maskBytes = 12;
    if (layout->compression == BI_ALPHABITFIELDS)
        maskBytes = 16;
    // At most 14 + 40 + 16 = 70.
    layout->tableStart = start + headerSize + maskBytes;
    if (size < layout->tableStart) {
        return DibRefuse(DIB_CONVERSION_ERROR, "the file ends inside the bit-field masks", reason);
    }
    if (maskBytes != 0) {
        for (int i = 0; i < 3; ++i)
            layout->masks[i] = Read32(header + headerSize + 4 * i);
    } else if (layout->bitCount == 16) {
        layout->masks[0] = 0x7C00;
        layout->masks[1] = 0x03E0;
        layout->masks[2] = 0x001F;
    } else {
        layout->masks[0] = 0xFF0000;
        layout->masks[1] = 0x00FF00;
        layout->masks[2] = 0x0000FF;
    }

    // 0 colours used means the full table; a count past the full table still
    // moves the pixels of a file without a file header, but only the full
    // table is read.
    uint64_t fullTable = layout->bitCount <= 8 ? uint64_t(1) << layout->bitCount : 0;
    uint64_t declared = colorsUsed != 0 ? colorsUsed : fullTable;
    uint64_t entries = declared < fullTable ? declared : fullTable;
    if (hasFileHeader) {
        layout->pixelStart = Read32(data + 10);
        if (layout->pixelStart < layout->tableStart) {
            return DibRefuse(DIB_CONVERSION_ERROR, "pixel data starts inside the headers", reason);
        }
        uint64_t room = (layout->pixelStart - layout->tableStart) / layout->entrySize;
        if (entries > room)
            entries = room;
    } else {
        // Under 2^32 entries of at most 4 bytes: below 2^34.
        uint64_t tableBytes = declared * layout->entrySize;
        if (tableBytes > size - layout->tableStart) {
            return DibRefuse(DIB_CONVERSION_ERROR, "the file ends inside the colour table", reason);
        }
        // Within size, by the check above.
        layout->pixelStart = layout->tableStart + tableBytes;
    }
    if (layout->pixelStart >= size) {
        return DibRefuse(DIB_CONVERSION_ERROR, "pixel data starts at or past the end of the file", reason);
    }
    layout->tableEntries = entries;

    size_t available = size - layout->pixelStart;
    // Width under 2^31 times at most 32 bits is below 2^36, so rowBytes is
    // below 2^33; it is at least 4, as the width is at least 1.
    uint64_t rowBytes = (uint64_t(layout->width) * layout->bitCount + 31) / 32 * 4;
    // The rows are measured against the data by division, so that no product
    // is formed; from here on height * rowBytes is at most available.
    if (RunLength(layout->compression)) {
        // Both under 2^31: below 2^62, and so is the rounding up.
        uint64_t pixels = uint64_t(layout->width) * layout->height;
        if (pixels > rleFreePixels && (pixels + rlePixelsPerByte - 1) / rlePixelsPerByte > available) {
            return DibRefuse(DIB_CONVERSION_ERROR, "run-length stream too short for the picture's size", reason);
        }
    } else if (rowBytes > available || uint64_t(layout->height) > available / rowBytes) {
        return DibRefuse(DIB_CONVERSION_ERROR, "pixel data runs past the end of the file", reason);
    }
    layout->rowBytes = rowBytes;
    return DIB_OK;
}

bool SetChannel(uint32_t mask, Channel* channel)
{
    channel->shift = 0;
    channel->mask = 0;
    memset(channel->widen, 0, sizeof channel->widen);
    if (mask == 0)
        return true;
    while ((mask >> channel->shift & 1) == 0)
        ++channel->shift;
    uint32_t bits = mask >> channel->shift;
    if ((bits & (bits + 1)) != 0)
        return false;
    unsigned width = 0;
    while (width < 32 && (bits >> width & 1) != 0)
        ++width;
    if (width > 8) {
        channel->shift += width - 8;
        width = 8;
    }
    channel->mask = (1u << width) - 1;
    for (uint32_t v = 0; v <= channel->mask; ++v) {
        uint32_t wide = 0;
        unsigned have = 0;
        for (; have < 8; have += width)
            wide = wide << width | v;
        channel->widen[v] = static_cast<unsigned char>(wide >> (have - 8));
    }
    return true;
}

// Palette pictures: each pixel stores its whole table entry, whose zero top
// byte the next pixel overwrites; the last of a row stores three bytes.
template <typename IndexAt>
void DecodeRowIndexed(const unsigned char* src, unsigned char* dst, int width, const Converter& conv, IndexAt index)
{
    int x = 0;
    for (; x < width - 1; ++x, dst += 3)
        memcpy(dst, &conv.palette[index(src, x)], 4);
    memcpy(dst, &conv.palette[index(src, x)], 3);
}

void DecodeRow1(const unsigned char* src, unsigned char* dst, int width, const Converter& conv)
{
    DecodeRowIndexed(src, dst, width, conv,
                     [](const unsigned char* s, int x) { return s[x >> 3] >> (7 - (x & 7)) & 1; });
}

void DecodeRow4(const unsigned char* src, unsigned char* dst, int width, const Converter& conv)
{
    DecodeRowIndexed(src, dst, width, conv,
                     [](const unsigned char* s, int x) { return s[x >> 1] >> ((~x & 1) << 2) & 15; });
}

void DecodeRow8(const unsigned char* src, unsigned char* dst, int width, const Converter& conv)
{
    DecodeRowIndexed(src, dst, width, conv, [](const unsigned char* s, int x) { return s[x]; });
}

// 16-bit pixels and 32-bit ones with their own masks.
template <int pixelBytes>
void DecodeRowMasks(const unsigned char* src, unsigned char* dst, int width, const Converter& conv)
{
    const Channel& r = conv.channels[0];
    const Channel& g = conv.channels[1];
    const Channel& b = conv.channels[2];
    for (int x = 0; x < width; ++x, src += pixelBytes, dst += 3) {
        uint32_t p = pixelBytes == 2 ? Read16(src) : Read32(src);
        dst[0] = r.widen[p >> r.shift & r.mask];
        dst[1] = g.widen[p >> g.shift & g.mask];
        dst[2] = b.widen[p >> b.shift & b.mask];
    }
}

// B, G, R (and an unused byte) to R, G, B, by the best loop the processor
// has.
template <int pixelBytes>
void DecodeRowBgr(const unsigned char* src, unsigned char* dst, int width, const Converter&)
{
    DibBgrRowLoop(pixelBytes)(src, dst, width);
}

RowDecoder ChooseRowDecoder(const Layout& layout)
{
    switch (layout.bitCount) {
    case 1:
        return DecodeRow1;
    case 4:
        return DecodeRow4;
    case 8:
        return DecodeRow8;
    case 16:
        return DecodeRowMasks<2>;
    case 24:
        return DecodeRowBgr<3>;
    default: {
        bool plain = layout.masks[0] == 0xFF0000 && layout.masks[1] == 0x00FF00 && layout.masks[2] == 0x0000FF;
        return plain ? DecodeRowBgr<4> : DecodeRowMasks<4>;
    }
    }
}

// The rows from firstRow (in file order) on, whose pixel data src holds.
void DecodeRows(const unsigned char* src, const Layout& layout, const Converter& conv, int firstRow, int rows,
                unsigned char* out)
{
    RowDecoder decodeRow = ChooseRowDecoder(layout);
    size_t outRow = size_t(layout.width) * 3;
    for (int y = firstRow; y < firstRow + rows; ++y, src += layout.rowBytes) {
        int row = layout.topDown ? layout.height - 1 - y : y;
        decodeRow(src, out + size_t(row) * outRow, layout.width, conv);
    }
}

// Run-length coded 8- and 4-bit pictures. Pixels the stream skips stay black
// and pixels past a row's end are dropped; a stream that ends before the
// picture does without an end-of-bitmap code is refused as cut short.
//
// pos never passes size: each code's bytes are checked to be there before it
// moves on. x and y grow by at most 255 for every 2 bytes of the stream, so
// they stay below 2^63 for any stream under 2^55 bytes; a pixel is written
// only where x + k < width, and a row's place taken only while y < height,
// both inside the block.
DibStatus DecodeRle(const unsigned char* data, size_t size, const Layout& layout, const Converter& conv,
                    unsigned char* out, const char** reason)
{
    bool nibbles = layout.compression == BI_RLE4;
    int64_t width = layout.width;
    size_t outRow = size_t(layout.width) * 3;
    size_t pos = layout.pixelStart;
    int64_t x = 0;
    int64_t y = 0;
    while (y < layout.height) {
        if (size - pos < 2)
            return DibRefuse(DIB_CONVERSION_ERROR, "run-length stream ends before the picture", reason);
        unsigned count = data[pos];
        unsigned value = data[pos + 1];
        pos += 2;
        unsigned char* row = out + size_t(y) * outRow;
        if (count != 0) {
            for (unsigned k = 0; k < count && x + k < width; ++k) {
                unsigned index = nibbles ? (k & 1 ? value & 15 : value >> 4) : value;
                memcpy(row + (x + k) * 3, &conv.palette[index], 3);
            }
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return DIB_OK;
        } else if (value == 2) {
            if (size - pos < 2)
                return DibRefuse(DIB_CONVERSION_ERROR, "run-length delta cut short", reason);
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            size_t bytes = nibbles ? (value + 3) / 4 * 2 : (value + 1) / 2 * 2;
            if (size - pos < bytes)
                return DibRefuse(DIB_CONVERSION_ERROR, "run-length absolute run cut short", reason);
            const unsigned char* run = data + pos;
            for (unsigned k = 0; k < value && x + k < width; ++k) {
                unsigned index = nibbles ? (k & 1 ? run[k >> 1] & 15 : run[k >> 1] >> 4) : run[k];
                memcpy(row + (x + k) * 3, &conv.palette[index], 3);
            }
            x += value;
            pos += bytes;
        }
    }
    return DIB_OK;
}

// The layout and the colour conversion, from the headers and colour table
// at the start of data; size is the whole file's.
DibStatus Prepare(const unsigned char* data, size_t size, Layout* layout, Converter* conv, const char** reason)
{
    DibStatus status = ParseLayout(data, size, layout, reason);
    if (status != DIB_OK)
        return status;
    // Indices past a short table read as black.
    memset(conv->palette, 0, sizeof conv->palette);
    const unsigned char* entry = data + layout->tableStart;
    for (size_t i = 0; i < layout->tableEntries; ++i, entry += layout->entrySize) {
        conv->palette[i] = uint32_t(entry[2]) | uint32_t(entry[1]) << 8 | uint32_t(entry[0]) << 16;
    }
    for (int i = 0; i < 3; ++i) {
        if (!SetChannel(layout->masks[i], &conv->channels[i])) {
            return DibRefuse(DIB_CONVERSION_ERROR, "a bit-field mask is not one run of bits", reason);
        }
    }
    return DIB_OK;
}

// The pixel block, black where a run-length stream may skip pixels.
DibStatus AllocateBlock(const Layout& layout, unsigned char** pixels, const char** reason)
{
    // Width and height under 2^31: below 3 * 2^62, inside 64 bits.
    uint64_t outBytes = uint64_t(layout.width) * 3 * uint64_t(layout.height);
    if (outBytes > PTRDIFF_MAX) {
        return DibRefuse(DIB_OUT_OF_MEMORY, "the pixel block is larger than memory can address", reason);
    }
    *pixels = DibAllocatePixels(outBytes);
    if (*pixels == nullptr)
        return DibRefuse(DIB_OUT_OF_MEMORY, "no memory for the pixel block", reason);
    if (RunLength(layout.compression))
        memset(*pixels, 0, outBytes);
    return DIB_OK;
}

// Hands the decoded block over as the record, or frees it after a failure.
DibStatus Finish(const Layout& layout, unsigned char* pixels, DibStatus status, RgbImage** image, const char** reason)
{
    RgbImage* result = status == DIB_OK ? static_cast<RgbImage*>(malloc(sizeof(RgbImage))) : nullptr;
    if (result == nullptr) {
        free(pixels);
        return status == DIB_OK ? DibRefuse(DIB_OUT_OF_MEMORY, "no memory for the image record", reason) : status;
    }
    result->width = layout.width;
    result->height = layout.height;
    result->pixels = pixels;
    *image = result;
    return DIB_OK;
}

// A run-length stream is read whole: it is decoded as it was read, whatever
// the file holds by now.
DibStatus DecodeFetchedRle(DibFetch fetch, void* file, size_t size, const Layout& layout, const Converter& conv,
                           unsigned char* out, const char** reason)
{
    size_t streamBytes = size - layout.pixelStart;
    unsigned char* stream = DibAllocatePixels(streamBytes);
    if (stream == nullptr)
        return DibRefuse(DIB_OUT_OF_MEMORY, "no memory for the run-length stream", reason);
    size_t got = fetch(file, layout.pixelStart, streamBytes, stream);
    Layout fromStream = layout;
    fromStream.pixelStart = 0;
    DibStatus status = DecodeRle(stream, got, fromStream, conv, out, reason);
    free(stream);
    return status;
}

// Uncompressed rows in batches of about rowBatchBytes: small enough to stay
// in the cache between the read and the decode, large enough that the reads
// cost little. A row larger than that is a batch of its own.
const size_t rowBatchBytes = 64 * 1024;

// A batch is at most rowBatchBytes or one row, and the rows' offsets at most
// the height times rowBytes past pixelStart, which the layout holds within
// the file's size.
DibStatus DecodeFetchedRows(DibFetch fetch, void* file, const Layout& layout, const Converter& conv, unsigned char* out,
                            const char** reason)
{
    size_t batchRows = layout.rowBytes < rowBatchBytes ? rowBatchBytes / layout.rowBytes : 1;
    if (batchRows > size_t(layout.height))
        batchRows = layout.height;
    // On the heap: a batch on the stack would not fit a small one (`ulimit -s`).
    size_t batchBytes = batchRows * layout.rowBytes;
    unsigned char* batch =
        batchBytes <= rowBatchBytes ? static_cast<unsigned char*>(malloc(batchBytes)) : DibAllocatePixels(batchBytes);
    if (batch == nullptr)
        return DibRefuse(DIB_OUT_OF_MEMORY, "no memory for a batch of rows", reason);
    DibStatus status = DIB_OK;
    for (int y = 0; y < layout.height && status == DIB_OK; y += int(batchRows)) {
        int rows = int(std::min<size_t>(batchRows, size_t(layout.height - y)));
        size_t bytes = rows * layout.rowBytes;
        if (fetch(file, layout.pixelStart + uint64_t(y) * layout.rowBytes, bytes, batch) == bytes) {
            DecodeRows(batch, layout, conv, y, rows, out);
        } else {
            status = DibRefuse(DIB_CONVERSION_ERROR, "the file was cut short while it was read", reason);
        }
    }
    free(batch);
    return status;
}

// Where the pixel data comes from: the whole file in memory, or else the
// file read through fetch.
struct Source {
    const unsigned char* data;
    DibFetch fetch;
    void* file;
};

// head holds the headers and the colour table of a file of `size` bytes.
DibStatus Decode(const unsigned char* head, size_t size, const Source& source, RgbImage** image, const char** reason)
{
    Layout layout;
    Converter conv;
    DibStatus status = Prepare(head, size, &layout, &conv, reason);
    if (status != DIB_OK)
        return status;
    unsigned char* pixels = nullptr;
    status = AllocateBlock(layout, &pixels, reason);
    if (status != DIB_OK)
        return status;
    if (RunLength(layout.compression)) {
        status = source.data != nullptr
                     ? DecodeRle(source.data, size, layout, conv, pixels, reason)
                     : DecodeFetchedRle(source.fetch, source.file, size, layout, conv, pixels, reason);
    } else if (source.data != nullptr) {
        DecodeRows(source.data + layout.pixelStart, layout, conv, 0, layout.height, pixels);
    } else {
        status = DecodeFetchedRows(source.fetch, source.file, layout, conv, pixels, reason);
    }
    return Finish(layout, pixels, status, image, reason);
}

}

DibStatus DibDecode(const unsigned char* data, size_t size, RgbImage** image, const char** reason)
{
    *image = nullptr;
    if (reason != nullptr)
        *reason = nullptr;
    return Decode(data, size, Source{data, nullptr, nullptr}, image, reason);
}

DibStatus DibDecodeFetched(size_t size, DibFetch fetch, void* file, RgbImage** image, const char** reason)
{
    *image = nullptr;
    if (reason != nullptr)
        *reason = nullptr;
    unsigned char head[dibHeadBytes];
    size_t want = std::min(size, dibHeadBytes);
    size_t got = fetch(file, 0, want, head);
    // A file that ends sooner has shrunk since its size was taken; it is
    // decoded as the bytes that were there.
    if (got < want)
        size = got;
    if (size == 0)
        return DibRefuse(DIB_CANNOT_OPEN, "nothing could be read from the file", reason);
    return Decode(head, size, Source{nullptr, fetch, file}, image, reason);
}
