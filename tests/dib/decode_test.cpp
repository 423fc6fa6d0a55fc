// Decoding from memory: pictures written in every supported layout come back
// pixel for pixel, and no cut of a file makes the loader read past its end.
#include "tools/bmp_writer.h"
#include "platform/dib/bgr_rows.h"
#include "platform/dib/dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Channel levels 0, 24, 231 and 255 survive 5- and 6-bit storage exactly.
const std::vector<Rgb> colours = {
    {0, 0, 0},     {255, 255, 255}, {231, 24, 0},   {0, 231, 24},   {24, 0, 231},   {255, 0, 24},
    {24, 255, 0},  {0, 24, 255},    {231, 231, 24}, {24, 231, 231}, {231, 24, 231}, {255, 231, 0},
    {0, 255, 231}, {231, 0, 255},   {24, 24, 24},   {255, 24, 231},
};

const uint32_t BI_RLE8 = 1;
const uint32_t BI_RLE4 = 2;
const uint32_t BI_BITFIELDS = 3;
const uint32_t BI_ALPHABITFIELDS = 6;

// Bottom row first, using the first `count` colours.
std::vector<Rgb> Picture(int width, int height, size_t count)
{
    std::vector<Rgb> picture;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.push_back(colours[(3 * x + 5 * y + 1) % count]);
    }
    return picture;
}

// Decoded from a heap block of exactly the file's size, so that a read past
// its end shows under AddressSanitizer.
testing::AssertionResult DecodesTo(const Bytes& file, int width, int height, const std::vector<Rgb>& expected)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[file.size()]);
    memcpy(copy.get(), file.data(), file.size());
    RgbImage* image = nullptr;
    const char* reason = "left as it was";
    DibStatus status = DibDecode(copy.get(), file.size(), &image, &reason);
    if (status != DIB_OK) {
        return testing::AssertionFailure() << "refused: " << DibStatusText(status, "memory") << " (" << reason << ")";
    }
    if (reason != nullptr)
        return testing::AssertionFailure() << "decoded with a reason: " << reason;
    std::unique_ptr<RgbImage, decltype(&free)> record(image, free);
    std::unique_ptr<unsigned char, decltype(&free)> pixels(image->pixels, free);
    if (image->width != width || image->height != height) {
        return testing::AssertionFailure() << "size " << image->width << "x" << image->height;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const unsigned char* p = image->pixels + 3 * i;
        const Rgb& want = expected[i];
        if (p[0] != want.r || p[1] != want.g || p[2] != want.b) {
            return testing::AssertionFailure()
                   << "pixel " << i % width << "," << i / width << " is " << int(p[0]) << "," << int(p[1]) << ","
                   << int(p[2]) << ", wanted " << int(want.r) << "," << int(want.g) << "," << int(want.b);
        }
    }
    return testing::AssertionSuccess();
}

struct LayoutCase {
    const char* name;
    bool fileHeader;
    uint32_t headerSize;
    uint16_t bitCount;
    PixelFormat format;
    uint32_t compression;
    std::vector<uint32_t> masks;
    size_t colourCount;  // colours the picture uses
    size_t tableSize;    // entries written; the first colourCount are the picture's
    uint32_t colorsUsed;
    bool topDown;
};

const LayoutCase layoutCases[] = {
    {"1 bit", true, 40, 1, INDEXED, 0, {}, 2, 2, 0, false},
    {"1 bit, no file header", false, 40, 1, INDEXED, 0, {}, 2, 2, 2, false},
    {"1 bit, core header", true, 12, 1, INDEXED, 0, {}, 2, 2, 0, false},
    {"1 bit, top down", true, 40, 1, INDEXED, 0, {}, 2, 2, 0, true},
    {"4 bits", true, 40, 4, INDEXED, 0, {}, 16, 16, 0, false},
    {"4 bits, core header, no file header", false, 12, 4, INDEXED, 0, {}, 16, 16, 0, false},
    {"4 bits, short table", true, 40, 4, INDEXED, 0, {}, 5, 5, 5, false},
    {"8 bits, full table", true, 40, 8, INDEXED, 0, {}, 16, 256, 0, false},
    {"8 bits, short table", true, 40, 8, INDEXED, 0, {}, 16, 16, 16, false},
    {"8 bits, short table, no file header", false, 40, 8, INDEXED, 0, {}, 3, 3, 3, false},
    {"8 bits, full table, no file header", false, 40, 8, INDEXED, 0, {}, 16, 256, 0, false},
    {"8 bits, core header", true, 12, 8, INDEXED, 0, {}, 16, 256, 0, false},
    {"8 bits, core header, no file header", false, 12, 8, INDEXED, 0, {}, 16, 256, 0, false},
    {"8 bits, top down", true, 40, 8, INDEXED, 0, {}, 16, 16, 16, true},
    {"16 bits 5-5-5", true, 40, 16, RGB555, 0, {}, 16, 0, 0, false},
    {"16 bits 5-5-5, no file header", false, 40, 16, RGB555, 0, {}, 16, 0, 0, false},
    {"16 bits 5-5-5, top down", true, 40, 16, RGB555, 0, {}, 16, 0, 0, true},
    {"16 bits 5-6-5 masks", true, 40, 16, RGB565, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 16, 0, 0, false},
    {"16 bits 5-6-5 masks, no file header",
     false,
     40,
     16,
     RGB565,
     BI_BITFIELDS,
     {0xF800, 0x07E0, 0x001F},
     16,
     0,
     0,
     false},
    {"16 bits 5-5-5 masks", true, 40, 16, RGB555, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, 16, 0, 0, false},
    {"24 bits", true, 40, 24, BGR24, 0, {}, 16, 0, 0, false},
    {"24 bits, no file header", false, 40, 24, BGR24, 0, {}, 16, 0, 0, false},
    {"24 bits, unused table, no file header", false, 40, 24, BGR24, 0, {}, 16, 3, 3, false},
    {"24 bits, core header", true, 12, 24, BGR24, 0, {}, 16, 0, 0, false},
    {"24 bits, core header, no file header", false, 12, 24, BGR24, 0, {}, 16, 0, 0, false},
    {"24 bits, top down", true, 40, 24, BGR24, 0, {}, 16, 0, 0, true},
    {"32 bits", true, 40, 32, BGRX32, 0, {}, 16, 0, 0, false},
    {"32 bits, no file header", false, 40, 32, BGRX32, 0, {}, 16, 0, 0, false},
    {"32 bits, top down", true, 40, 32, BGRX32, 0, {}, 16, 0, 0, true},
    {"32 bits, default masks", true, 40, 32, BGRX32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 16, 0, 0, false},
    {"32 bits, red in the low byte", true, 40, 32, XBGR32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 16, 0, 0, false},
    {"32 bits, red in the low byte, top down",
     true,
     40,
     32,
     XBGR32,
     BI_BITFIELDS,
     {0xFF, 0xFF00, 0xFF0000},
     16,
     0,
     0,
     true},
    {"32 bits, alpha mask too",
     true,
     40,
     32,
     XBGR32,
     BI_ALPHABITFIELDS,
     {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
     16,
     0,
     0,
     false},
};

const LayoutCase& Layout(const std::string& name)
{
    return *std::find_if(std::begin(layoutCases), std::end(layoutCases),
                         [&](const LayoutCase& c) { return c.name == name; });
}

Bytes LayoutFile(const LayoutCase& c, int width, int height, const std::vector<Rgb>& picture)
{
    BmpHeader h;
    h.fileHeader = c.fileHeader;
    h.headerSize = c.headerSize;
    h.width = width;
    h.height = c.topDown ? -height : height;
    h.bitCount = c.bitCount;
    h.compression = c.compression;
    h.colorsUsed = c.colorsUsed;
    h.masks = c.masks;
    h.table.assign(colours.begin(), colours.begin() + std::min(c.tableSize, colours.size()));
    h.table.resize(c.tableSize, Rgb{0, 0, 0});
    return WriteBmp(h, EncodeRows(h, c.format, picture));
}

// 24- and 32-bit rows go through the byte-shuffle loop where the processor
// has one, and through the plain loop; both must give the same pixels. The
// plain instance runs other loops than the shuffle ones, where those exist:
// a switch that said "off" and left them on would test them twice.
class DibDecodeLoops : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        bool shuffleHere = DibUseShuffleLoops(1);
        const BgrRowLoop shuffle[] = {DibBgrRowLoop(3), DibBgrRowLoop(4)};
        if (DibUseShuffleLoops(GetParam()) != GetParam())
            GTEST_SKIP() << "no byte shuffle on this processor";
        if (!GetParam() && shuffleHere) {
            ASSERT_NE(DibBgrRowLoop(3), shuffle[0]) << "the 24-bit loop is still the shuffle";
            ASSERT_NE(DibBgrRowLoop(4), shuffle[1]) << "the 32-bit loop is still the shuffle";
        }
    }
    void TearDown() override { DibUseShuffleLoops(1); }
};

INSTANTIATE_TEST_SUITE_P(RowLoops, DibDecodeLoops, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "shuffle" : "plain"; });

// The shuffle loop takes four pixels a step while six are left: widths from
// 6 up end it with each number of pixels left over, 37 after many steps.
TEST_P(DibDecodeLoops, EveryLayoutAndWidth)
{
    for (const LayoutCase& c : layoutCases) {
        for (int width : {1, 2, 3, 5, 6, 7, 8, 9, 37}) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
            std::vector<Rgb> picture = Picture(width, 3, c.colourCount);
            EXPECT_TRUE(DecodesTo(LayoutFile(c, width, 3, picture), width, 3, picture));
        }
    }
}

// A row of pixelBytes-byte pixels that ends where a page that may not be
// read begins, so that a loop reading past the row's end crashes here, and
// an output row with guard bytes on both sides that it must leave alone: an
// overrun shows without AddressSanitizer too.
class GuardedRow {
public:
    GuardedRow(int width, int pixelBytes) : size(size_t(width) * pixelBytes)
    {
        long page = sysconf(_SC_PAGESIZE);
        mappedBytes = (size + page - 1) / page * page + page;
        mapped = static_cast<unsigned char*>(
            mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mapped == MAP_FAILED)
            return;
        mprotect(mapped + mappedBytes - page, page, PROT_NONE);
        src = mapped + mappedBytes - page - size;
        for (size_t i = 0; i < size; ++i)
            src[i] = static_cast<unsigned char>(i * 7 + 1);
        out.assign(size_t(width) * 3 + 2 * guard, guardByte);
    }
    ~GuardedRow()
    {
        if (mapped != MAP_FAILED)
            munmap(mapped, mappedBytes);
    }
    bool Made() const { return mapped != MAP_FAILED; }
    unsigned char* Dst() { return out.data() + guard; }
    bool GuardsKept() const
    {
        auto kept = [](unsigned char byte) { return byte == guardByte; };
        return std::all_of(out.begin(), out.begin() + guard, kept) && std::all_of(out.end() - guard, out.end(), kept);
    }

    static constexpr size_t guard = 32;
    static constexpr unsigned char guardByte = 0xA5;
    size_t size;
    unsigned char* src = nullptr;
    std::vector<unsigned char> out;

private:
    size_t mappedBytes = 0;
    unsigned char* mapped = static_cast<unsigned char*>(MAP_FAILED);
};

// Every width from 1 past several steps of the shuffle loop, at each end
// of a row: each pixel turned around, nothing read past the source row and
// nothing written outside the output row.
TEST_P(DibDecodeLoops, RowsStayWithinTheirBytes)
{
    for (int pixelBytes : {3, 4}) {
        for (int width = 1; width <= 40; ++width) {
            SCOPED_TRACE(std::to_string(pixelBytes * 8) + " bits, width " + std::to_string(width));
            GuardedRow row(width, pixelBytes);
            ASSERT_TRUE(row.Made());
            DibBgrRowLoop(pixelBytes)(row.src, row.Dst(), width);
            EXPECT_TRUE(row.GuardsKept()) << "written outside the row";
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel = row.src + x * pixelBytes;
                const unsigned char* rgb = row.Dst() + x * 3;
                ASSERT_TRUE(rgb[0] == pixel[2] && rgb[1] == pixel[1] && rgb[2] == pixel[0]) << "pixel " << x;
            }
        }
    }
}

struct MaskCase {
    const char* name;
    uint16_t bitCount;
    std::vector<uint32_t> masks;  // none: the 5-5-5 or B, G, R, unused default
    uint32_t pixel;
    Rgb expected;
};

// Channels narrower than 8 bits are widened by repeating their bits, wider
// ones keep their top 8 bits.
const MaskCase maskCases[] = {
    {"5-5-5 white", 16, {}, 0x7FFF, {255, 255, 255}},
    {"5-5-5 top bit ignored", 16, {}, 0x8000, {0, 0, 0}},
    {"5-5-5 levels 16, 1, 30", 16, {}, 16 << 10 | 1 << 5 | 30, {132, 8, 247}},
    {"5-6-5 white", 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {255, 255, 255}},
    {"5-6-5 green 32", 16, {0xF800, 0x07E0, 0x001F}, 32 << 5, {0, 130, 0}},
    {"4-4-4", 16, {0x0F00, 0x00F0, 0x000F}, 0x0A53, {0xAA, 0x55, 0x33}},
    {"2-3-1", 16, {0xC000, 0x3800, 0x0400}, 2 << 14 | 5 << 11 | 1 << 10, {170, 182, 255}},
    {"8-8 without blue", 16, {0xFF00, 0x00FF, 0}, 0x12AB, {0x12, 0xAB, 0}},
    {"32 bits plain", 32, {}, 0xFF332211, {0x33, 0x22, 0x11}},
    {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFu << 20 | 0x200 << 10 | 0x0FF, {255, 0x80, 0x3F}},
    {"top three bytes", 32, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0x11223344, {0x11, 0x22, 0x33}},
};

TEST(DibDecode, ChannelMasks)
{
    for (const MaskCase& c : maskCases) {
        SCOPED_TRACE(c.name);
        BmpHeader h;
        h.bitCount = c.bitCount;
        h.compression = c.masks.empty() ? 0 : BI_BITFIELDS;
        h.masks = c.masks;
        Bytes pixel = {Bytes::value_type(c.pixel), Bytes::value_type(c.pixel >> 8), Bytes::value_type(c.pixel >> 16),
                       Bytes::value_type(c.pixel >> 24)};
        if (c.bitCount == 16)
            pixel[2] = pixel[3] = 0;
        EXPECT_TRUE(DecodesTo(WriteBmp(h, pixel), 1, 1, {c.expected}));
    }
}

struct IndexedCase {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    int width;
    int height;
    size_t tableSize;
    Bytes data;
    std::vector<int> expected;  // table positions, bottom row first; -1 is black
};

// Hand-made pixel data: run-length streams with their codes, and indices past
// the end of the colour table.
const IndexedCase indexedCases[] = {
    {"RLE8 runs, absolute run, end of line, delta, end of bitmap",
     8,
     BI_RLE8,
     5,
     3,
     4,
     {2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 1, 2, 0, 2, 2, 1, 2, 3, 0, 1},
     {1, 1, 2, 3, 1, 2, -1, -1, -1, -1, -1, -1, -1, 3, 3}},
    {"RLE8 run past the row end is cut", 8, BI_RLE8, 3, 2, 3, {5, 1, 0, 0, 1, 2, 0, 1}, {1, 1, 1, 2, -1, -1}},
    {"RLE8 ends after the last row without end of bitmap", 8, BI_RLE8, 2, 1, 2, {2, 1, 0, 0}, {1, 1}},
    {"RLE8 end of bitmap leaves the rest black", 8, BI_RLE8, 2, 2, 2, {1, 1, 0, 1}, {1, -1, -1, -1}},
    {"RLE4 alternating run, absolute run",
     4,
     BI_RLE4,
     5,
     2,
     6,
     {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
     {1, 2, 1, 2, 1, 3, 4, 5, -1, -1}},
    {"RLE4 absolute run of 5 pads to a word",
     4,
     BI_RLE4,
     6,
     1,
     6,
     {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x30, 0, 1},
     {1, 2, 3, 4, 5, 3}},
    {"8 bits, index past the table", 8, 0, 3, 1, 2, {0, 1, 7, 0}, {0, 1, -1}},
    {"4 bits, index past the table", 4, 0, 2, 1, 2, {0x1F, 0, 0, 0}, {1, -1}},
    {"1 bit, one-entry table", 1, 0, 2, 1, 1, {0x40, 0, 0, 0}, {0, -1}},
};

Bytes IndexedFile(const IndexedCase& c)
{
    BmpHeader h;
    h.width = c.width;
    h.height = c.height;
    h.bitCount = c.bitCount;
    h.compression = c.compression;
    h.colorsUsed = c.tableSize;
    h.table.assign(colours.begin() + 2, colours.begin() + 2 + c.tableSize);
    return WriteBmp(h, c.data);
}

TEST(DibDecode, HandMadePixelData)
{
    for (const IndexedCase& c : indexedCases) {
        SCOPED_TRACE(c.name);
        std::vector<Rgb> expected;
        for (int index : c.expected)
            expected.push_back(index < 0 ? Rgb{0, 0, 0} : colours[2 + index]);
        EXPECT_TRUE(DecodesTo(IndexedFile(c), c.width, c.height, expected));
    }
}

struct RleSizeCase {
    const char* name;
    int width;
    int height;
    size_t streamBytes;
    DibStatus expected;
    const char* reason;
};

// A run-length stream that skips pixels must still have a byte for every 256
// pixels of the picture beyond its first 1024 x 1024.
const char* const tooShort = "run-length stream too short for the picture's size";
const RleSizeCase rleSizeCases[] = {
    {"1024 x 1024 in 32 bytes", 1024, 1024, 32, DIB_OK, nullptr},
    {"1025 x 1024 in 32 bytes", 1025, 1024, 32, DIB_CONVERSION_ERROR, tooShort},
    {"2048 x 1024 at 256 pixels a byte", 2048, 1024, 8192, DIB_OK, nullptr},
    {"2048 x 1024 one byte short of 256 pixels a byte", 2048, 1024, 8191, DIB_CONVERSION_ERROR, tooShort},
};

TEST(DibDecode, RunLengthStreamBacksThePictureSize)
{
    for (const RleSizeCase& c : rleSizeCases) {
        SCOPED_TRACE(c.name);
        BmpHeader h;
        h.width = c.width;
        h.height = c.height;
        h.bitCount = 8;
        h.compression = BI_RLE8;
        h.table = {colours[2]};
        Bytes file = WriteBmp(h, SparseRle8(c.height, c.streamBytes));
        if (c.expected == DIB_OK) {
            std::vector<Rgb> expected(size_t(c.width) * c.height, Rgb{0, 0, 0});
            std::fill_n(expected.begin(), 3, colours[2]);
            EXPECT_TRUE(DecodesTo(file, c.width, c.height, expected));
        } else {
            RgbImage* image = nullptr;
            const char* reason = nullptr;
            EXPECT_EQ(DibDecode(file.data(), file.size(), &image, &reason), c.expected);
            EXPECT_EQ(image, nullptr);
            EXPECT_STREQ(reason, c.reason);
        }
    }
}

// Each file is decoded from a heap block of exactly its size, cut at every
// byte, so that a read past the end shows under AddressSanitizer.
TEST(DibDecode, EveryCutStaysInsideTheFile)
{
    std::vector<Bytes> files;
    for (const LayoutCase& c : layoutCases)
        files.push_back(LayoutFile(c, 5, 2, Picture(5, 2, c.colourCount)));
    for (const IndexedCase& c : indexedCases)
        files.push_back(IndexedFile(c));
    for (const Bytes& file : files) {
        for (size_t size = 0; size <= file.size(); ++size) {
            SCOPED_TRACE("file of " + std::to_string(file.size()) + " bytes cut to " + std::to_string(size));
            std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
            if (size > 0)
                memcpy(copy.get(), file.data(), size);
            RgbImage* image = nullptr;
            DibStatus status = DibDecode(copy.get(), size, &image);
            if (size == file.size()) {
                EXPECT_EQ(status, DIB_OK);
            }
            if (status == DIB_OK) {
                free(image->pixels);
                free(image);
            } else {
                EXPECT_EQ(image, nullptr);
            }
        }
    }
}

// A file being read while another program changes it: `size` is what its
// size was when it was opened, `bytes` what it holds by the time it is read.
struct ChangingFile {
    const Bytes* bytes;
    size_t largestFetch;
};

size_t FetchFrom(void* file, uint64_t offset, size_t size, unsigned char* buffer)
{
    ChangingFile* changing = static_cast<ChangingFile*>(file);
    changing->largestFetch = std::max(changing->largestFetch, size);
    const Bytes& bytes = *changing->bytes;
    if (offset >= bytes.size())
        return 0;
    size_t got = std::min<size_t>(size, bytes.size() - offset);
    memcpy(buffer, bytes.data() + offset, got);
    return got;
}

// What decoding the file as read gives: a heap block of exactly its size, so
// that a read past the end shows under AddressSanitizer.
testing::AssertionResult SameAsInMemory(const Bytes& whole, size_t cut, size_t size)
{
    Bytes now(whole.begin(), whole.begin() + std::min(cut, whole.size()));
    std::unique_ptr<unsigned char[]> copy(new unsigned char[now.size() + 1]);
    if (!now.empty())
        memcpy(copy.get(), now.data(), now.size());
    Bytes exact(copy.get(), copy.get() + now.size());
    ChangingFile file = {&exact, 0};
    RgbImage* fetched = nullptr;
    const char* reason = nullptr;
    DibStatus status = DibDecodeFetched(size, FetchFrom, &file, &fetched, &reason);
    // A file read as it stands is the file it was, cut where it now ends;
    // what it gained since its size was taken is not read.
    size_t seen = std::min(now.size(), size);
    RgbImage* direct = nullptr;
    const char* expectedReason = "nothing could be read from the file";
    DibStatus expected = seen == 0 ? DIB_CANNOT_OPEN : DibDecode(whole.data(), seen, &direct, &expectedReason);
    testing::AssertionResult result = testing::AssertionSuccess();
    // Their reasons may differ: the file read can be found cut short only
    // once its rows are read.
    if (status != expected) {
        result = testing::AssertionFailure()
                 << "read as " << DibStatusText(status, "the file") << " (" << reason << "), in memory "
                 << DibStatusText(expected, "the file") << " (" << expectedReason << ")";
    } else if (status == DIB_OK &&
               (fetched->width != direct->width || fetched->height != direct->height ||
                memcmp(fetched->pixels, direct->pixels, size_t(direct->width) * direct->height * 3) != 0)) {
        result = testing::AssertionFailure() << "the pixels differ";
    }
    for (RgbImage* image : {fetched, direct}) {
        if (image != nullptr) {
            free(image->pixels);
            free(image);
        }
    }
    return result;
}

// Every file of the layout and hand-made tables, and pictures larger than a
// batch of rows, read while they shrink to any length or grow: decoded as
// they are when read, never past what the file gives.
TEST(DibDecodeFetched, AFileThatChangesWhileReadIsDecodedAsRead)
{
    std::vector<Bytes> files;
    for (const LayoutCase& c : layoutCases)
        files.push_back(LayoutFile(c, 5, 2, Picture(5, 2, c.colourCount)));
    for (const IndexedCase& c : indexedCases)
        files.push_back(IndexedFile(c));
    for (const char* name : {"24 bits", "32 bits, top down"}) {
        const LayoutCase& c = Layout(name);
        files.push_back(LayoutFile(c, 97, 211, Picture(97, 211, c.colourCount)));
    }
    for (const Bytes& file : files) {
        std::vector<size_t> cuts;
        for (size_t cut = 0; cut <= file.size(); cut += cut < 2 * dibHeadBytes ? 1 : 997)
            cuts.push_back(cut);
        cuts.push_back(file.size() - 1);
        for (size_t cut : cuts) {
            SCOPED_TRACE("file of " + std::to_string(file.size()) + " bytes shrunk to " + std::to_string(cut));
            EXPECT_TRUE(SameAsInMemory(file, cut, file.size()));
        }
        Bytes grown = file;
        grown.resize(file.size() + 4096, 0x5A);
        EXPECT_TRUE(SameAsInMemory(grown, grown.size(), file.size())) << "grown";
    }
}

struct ChangedRefusal {
    const char* name;
    Bytes bytes;  // what the file holds when it is read
    size_t size;  // what its size was when it was opened
    DibStatus expected;
    const char* reason;
};

// A file that shrinks after its size was taken is refused for what it became:
// a file emptied has nothing to read, and one cut inside the rows that its
// headers promised is found cut short while its rows are read.
TEST(DibDecodeFetched, AFileCutWhileReadSaysSo)
{
    const LayoutCase& c = Layout("24 bits");
    Bytes large = LayoutFile(c, 97, 211, Picture(97, 211, c.colourCount));
    const ChangedRefusal cases[] = {
        {"emptied", {}, large.size(), DIB_CANNOT_OPEN, "nothing could be read from the file"},
        {"cut past its first read", Bytes(large.begin(), large.begin() + 3 * dibHeadBytes), large.size(),
         DIB_CONVERSION_ERROR, "the file was cut short while it was read"},
        {"cut inside its first read", Bytes(large.begin(), large.begin() + dibHeadBytes / 2), large.size(),
         DIB_CONVERSION_ERROR, "pixel data runs past the end of the file"},
    };
    for (const ChangedRefusal& r : cases) {
        SCOPED_TRACE(r.name);
        ChangingFile file = {&r.bytes, 0};
        RgbImage* image = nullptr;
        const char* reason = nullptr;
        EXPECT_EQ(DibDecodeFetched(r.size, FetchFrom, &file, &image, &reason), r.expected);
        EXPECT_EQ(image, nullptr);
        EXPECT_STREQ(reason, r.reason);
    }
}

// Rows are read in batches, so that a large picture is never held whole
// besides its pixel block.
TEST(DibDecodeFetched, ReadsALargePictureInPieces)
{
    const LayoutCase& c = Layout("24 bits");
    Bytes file = LayoutFile(c, 1024, 256, Picture(1024, 256, c.colourCount));
    ChangingFile changing = {&file, 0};
    RgbImage* image = nullptr;
    ASSERT_EQ(DibDecodeFetched(file.size(), FetchFrom, &changing, &image), DIB_OK);
    free(image->pixels);
    free(image);
    EXPECT_LT(changing.largestFetch, file.size() / 8);
}

}
