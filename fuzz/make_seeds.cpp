// make_seeds DIR: writes the fuzzer's seed corpus into DIR, one small picture
// for each layout the BMP loader decodes (fuzz/corpus holds what it writes).
#include "tools/bmp_writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Six pixels leave rows that need padding at 1, 4, 8 and 24 bits: 18 bytes of 24-bit pixels fill
// 20. The seeds rely on this size: x * 40 peaks at 200 and y * 60 at 180, each within its byte,
// and the run-length streams are written for 6 by 4.
const int width = 6;
const int height = 4;

// Must stay above the seeds, whose initializers copy it when the program starts.
const std::vector<Rgb> table = {{0, 0, 0}, {255, 255, 255}, {200, 30, 10}, {10, 200, 30}, {30, 10, 200}};

const uint32_t BI_RLE8 = 1;
const uint32_t BI_RLE4 = 2;
const uint32_t BI_BITFIELDS = 3;
const uint32_t BI_ALPHABITFIELDS = 6;

// A seed has either a value function or a stream. The entries are initialized by position, so the
// order of the fields matters.
struct Seed {
    const char* name;
    bool fileHeader;
    bool core;
    // Negative for rows stored top down.
    int32_t height;
    uint16_t bitCount;
    uint32_t compression;
    // Three for BI_BITFIELDS, four for BI_ALPHABITFIELDS, otherwise none.
    std::vector<uint32_t> masks;
    std::vector<Rgb> table;
    uint32_t (*value)(int x, int row);  // the stored pixels, when not a stream
    Bytes stream = {};                  // a run-length stream otherwise
};

// The count may not exceed the table's five entries, or the range runs past its end.
std::vector<Rgb> FirstOfTable(size_t count)
{
    return std::vector<Rgb>(table.begin(), table.begin() + static_cast<long>(count));
}

// The table padded with black to the 256 entries of an 8-bit core picture.
std::vector<Rgb> FullTable()
{
    std::vector<Rgb> full = table;
    // A core header has no count of colours, so without a file header the loader expects the
    // pixels 256 * 3 = 768 bytes after it.
    full.resize(256, Rgb{0, 0, 0});
    return full;
}

// The rle8.bmp stream reads: three pixels of index 1; 2, 3, 4 stored singly with a padding byte;
// end of line; a delta of one right and one row on, which skips row 1; two of index 2; end of
// line; six of index 4; end of bitmap.
const Seed seeds[] = {
    {"pal1.bmp", true, false, height, 1, 0, {}, FirstOfTable(2), [](int x, int y) { return uint32_t(x + y) & 1; }},
    {"pal1-core.bmp", true, true, height, 1, 0, {}, FirstOfTable(2), [](int x, int) { return uint32_t(x) & 1; }},
    {"pal4-nofh.bmp", false, false, height, 4, 0, {}, table, [](int x, int y) { return uint32_t(x + y) % 5; }},
    // Index 3 lies past the three entries of the table.
    {"pal8-short.bmp",
     true,
     false,
     height,
     8,
     0,
     {},
     FirstOfTable(3),
     [](int x, int y) { return uint32_t(x * y) % 4; }},
    {"pal8-core-nofh.bmp", false, true, height, 8, 0, {}, FullTable(), [](int x, int) { return uint32_t(x) % 5; }},
    {"pal8-topdown.bmp", true, false, -height, 8, 0, {}, table, [](int, int y) { return uint32_t(y) % 5; }},
    {"rle8.bmp", true, false, height, 8, BI_RLE8, {}, table, nullptr, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0,
                                                                       2, 1, 1, 2, 2, 0, 0, 6, 4, 0, 1}},
    {"rle4.bmp",
     true,
     false,
     height,
     4,
     BI_RLE4,
     {},
     table,
     nullptr,
     {6, 0x12, 0, 0, 0, 5, 0x34, 0x12, 0x30, 0, 0, 0, 0, 2, 2, 1, 0, 1}},
    {"rgb16.bmp",
     true,
     false,
     height,
     16,
     0,
     {},
     {},
     [](int x, int y) { return uint32_t(x * 5) << 10 | uint32_t(y * 7) << 5 | 31; }},
    {"rgb16-565.bmp",
     true,
     false,
     height,
     16,
     BI_BITFIELDS,
     {0xF800, 0x07E0, 0x001F},
     {},
     [](int x, int y) { return uint32_t(x) << 11 | uint32_t(y * 9) << 5 | uint32_t(x); }},
    {"rgb24.bmp",
     true,
     false,
     height,
     24,
     0,
     {},
     {},
     [](int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 128; }},
    {"rgb24-topdown-nofh.bmp",
     false,
     false,
     -height,
     24,
     0,
     {},
     {},
     [](int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60); }},
    {"rgb32.bmp",
     true,
     false,
     height,
     32,
     0,
     {},
     {},
     [](int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 7; }},
    {"rgb32-masks.bmp",
     true,
     false,
     height,
     32,
     BI_BITFIELDS,
     {0x3FF00000, 0x000FFC00, 0x000003FF},
     {},
     [](int x, int y) { return uint32_t(x) << 26 | uint32_t(y) << 16 | 0x3FF; }},
    {"rgb32-alpha-masks.bmp",
     true,
     false,
     height,
     32,
     BI_ALPHABITFIELDS,
     {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
     {},
     [](int x, int y) { return 0xFF000000u | uint32_t(x * 40) | uint32_t(y * 60) << 16; }},
};

Bytes SeedFile(const Seed& seed)
{
    BmpHeader h;
    h.fileHeader = seed.fileHeader;
    h.headerSize = seed.core ? 12 : 40;
    h.width = width;
    h.height = seed.height;
    h.bitCount = seed.bitCount;
    h.compression = seed.compression;
    // Without a file header the loader finds the pixels by this count: the five entries of
    // pal4-nofh.bmp put them 20 bytes past the header.
    h.colorsUsed = uint32_t(seed.table.size());
    h.masks = seed.masks;
    h.table = seed.table;
    // A null value function selects the stream, which goes in as it stands.
    return WriteBmp(h, seed.value ? PackRows(h, seed.value) : seed.stream);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    for (const Seed& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name;
        // The first failure ends the run with status 1, leaving the seeds already written in
        // place; wrong usage gives 2.
        if (!WriteBmpFile(path, SeedFile(seed))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
