// Files the loader refuses, read from disk through LoadDibImage: each one gives
// null and exactly one error box with the right text, and the reason it gives
// names the check its row is about.
#include "tools/bmp_writer.h"
#include "tests/dib/box_recorder.h"
#include "testing/child.h"
#include "testing/files.h"
#include "platform/dib/available_memory.h"
#include "platform/dib/dib.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Tells OutOfMemory whether to skip itself. GCC announces the sanitizer with a macro and Clang
// answers through __has_feature, so both ways of asking are needed.
const bool addressSanitizer = true;
#elif defined(__has_feature)
const bool addressSanitizer = __has_feature(address_sanitizer);
#else
const bool addressSanitizer = false;
#endif

// Compared with the box text character for character, so a change of wording in the loader has to
// be made here too.
const char* const unknownFormat = "Unknown DIB file format.";
const char* const conversionError = "Image file conversion error.";
const uint32_t BI_RLE8 = 1;
const uint32_t BI_RLE4 = 2;
const uint32_t BI_BITFIELDS = 3;
const uint32_t BI_JPEG = 4;

// Sets the three fields that the rows vary and leaves the rest of BmpHeader at its defaults.
BmpHeader Header(int32_t width, int32_t height, uint16_t bitCount)
{
    BmpHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    return h;
}

// A valid 4x2 picture of 8 bits with a 4-entry table: 14 + 40 + 16 + 8 bytes.
Bytes Valid(BmpHeader h = Header(4, 2, 8))
{
    // The table and colour count are replaced, but the caller's size and bit count stay. The pixel
    // data is 8 bytes whatever the header claims, which is how Valid(Header(60000, 60000, 24))
    // makes a small file with a huge claim.
    h.table = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    h.colorsUsed = 4;
    return WriteBmp(h, Bytes(8, 1));
}

// Takes the file by value, so the caller's bytes are untouched. Valid() is 78 bytes: 14 leaves the
// file header alone, 30 ends 16 bytes into the 40-byte header, and 77 loses one pixel byte.
Bytes Cut(Bytes file, size_t size)
{
    file.resize(size);
    return file;
}

// The offset is 64 bits wide so that 0xFFFFFF00 arrives as 4294967040 and not as -256. In the
// 78-byte file, 20 falls inside the headers and 78 is the first offset with no byte behind it.
Bytes WithOffset(int64_t offset)
{
    BmpHeader h = Header(4, 2, 8);
    h.pixelOffset = offset;
    return Valid(h);
}

Bytes WithHeaderSize(uint32_t size)
{
    BmpHeader h = Header(4, 2, 24);
    h.headerSize = size;
    // Two rows of 4 pixels at 3 bytes are 24 bytes, so the pixel data fits the picture and the
    // header size is what is left to refuse.
    return WriteBmp(h, Bytes(24, 0));
}

Bytes WithCompression(int32_t height, uint16_t bitCount, uint32_t compression, std::vector<uint32_t> masks = {})
{
    BmpHeader h = Header(4, height, bitCount);
    h.compression = compression;
    h.masks = masks;
    // 64 bytes are more than a 4x2 picture needs at 8, 16 or 24 bits, so a refusal cannot come
    // from missing pixels.
    return WriteBmp(h, Bytes(64, 0));
}

// The stream is written as given, with no end marker added, so a row can stop it in the middle of
// a code.
Bytes Rle8(int32_t width, int32_t height, const Bytes& stream)
{
    BmpHeader h = Header(width, height, 8);
    h.compression = BI_RLE8;
    h.table = {{255, 255, 255}};
    return WriteBmp(h, stream);
}

// With a 12-byte header, a cut at 20 leaves 14 + 6 bytes: enough to read the 4-byte header size,
// too few for the header itself.
Bytes CoreHeader()
{
    BmpHeader h = Header(4, 2, 8);
    h.headerSize = 12;
    return Valid(h);
}

// The file starts directly with the 40-byte header, so the 16-byte table ends at 56. A cut at 50
// ends inside the table and a cut at 56 leaves no pixel data.
Bytes NoFileHeader()
{
    BmpHeader h = Header(4, 2, 8);
    h.fileHeader = false;
    return Valid(h);
}

// What Make puts at the path. CONTENT is the one kind that uses the row's bytes; the others leave
// them empty.
enum Kind { CONTENT, MISSING, LINK_LOOP, DIRECTORY, FIFO, DEVICE };

struct Refusal {
    const char* name;
    Kind kind;
    Bytes content;
    const char* text;    // null: the open failure, which names the file
    const char* reason;  // the check that refuses it
};

// Long enough to hold a header size, so the row tests an unknown size and not a short file.
const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                   0,    0,   0,   4,   0,    0,    0,    2,    8, 2, 0, 0,  0,   0,   0,   0};

// Shared by rows whose sizes overflow narrow arithmetic. 2^27 rows of 2^29 bytes make 2^56, which
// is 0 in 32 bits, and a 2^31 - 1 square at 4 bytes a pixel makes 2^64 - 2^34 + 4, which fits 64
// bits unsigned but not signed.
const char* const pixelsPastEnd = "pixel data runs past the end of the file";
const char* const startsPastEnd = "pixel data starts at or past the end of the file";
// The bound in the rows is 256 pixels for one stream byte: 60000 x 60000 / 256 is 14062500, so a
// stream of 14062499 bytes is refused. The size_t cast there keeps 3600000000 from overflowing
// int.
const char* const rleTooShort = "run-length stream too short for the picture's size";

// Built before main, in order of definition, so png has to stand above it. Rows are made to break
// one rule and keep the others. The 3x3 picture of 24 bits pads its 9-byte rows to 12, needs 36
// bytes and gets 35. The stream {4, 0, 0, 0, 2, 0} fills one row of 4 pixels, ends the line, then
// stops after 2 pixels of the second. The mask 0xF00F has two runs of bits, and masks cut short
// keep 8 of their 12 bytes.
const Refusal refusals[] = {
    {"missing file", MISSING, {}, nullptr, "no such file"},
    {"symbolic link to itself", LINK_LOOP, {}, nullptr, "the file cannot be opened"},
    {"empty file", CONTENT, {}, nullptr, "the file is empty"},
    {"directory", DIRECTORY, {}, nullptr, "not a regular file"},
    {"FIFO", FIFO, {}, nullptr, "not a regular file"},
    {"device", DEVICE, {}, nullptr, "not a regular file"},
    {"header of 108 bytes", CONTENT, WithHeaderSize(108), unknownFormat, "unknown header size"},
    {"header of 124 bytes", CONTENT, WithHeaderSize(124), unknownFormat, "unknown header size"},
    {"header of 64 bytes", CONTENT, WithHeaderSize(64), unknownFormat, "unknown header size"},
    {"PNG file", CONTENT, png, unknownFormat, "unknown header size"},
    {"3 bytes", CONTENT, {40, 0, 0}, unknownFormat, "too short to hold a header size"},
    {"BM alone", CONTENT, {'B', 'M'}, unknownFormat, "too short to hold a header size"},
    {"file header alone", CONTENT, Cut(Valid(), 14), unknownFormat, "too short to hold a header size"},
    {"cut inside the header", CONTENT, Cut(Valid(), 30), conversionError, "the file ends inside the header"},
    {"cut inside the core header", CONTENT, Cut(CoreHeader(), 20), conversionError, "the file ends inside the header"},
    {"cut inside the colour table", CONTENT, Cut(NoFileHeader(), 50), conversionError,
     "the file ends inside the colour table"},
    {"cut after the colour table", CONTENT, Cut(NoFileHeader(), 56), conversionError, startsPastEnd},
    {"cut inside the pixel data", CONTENT, Cut(Valid(), 77), conversionError, pixelsPastEnd},
    {"24 bits cut by one byte", CONTENT, Cut(WriteBmp(Header(3, 3, 24), Bytes(36, 0)), 14 + 40 + 35), conversionError,
     pixelsPastEnd},
    {"pixel offset past the end", CONTENT, WithOffset(1000), conversionError, startsPastEnd},
    {"pixel offset at the end", CONTENT, WithOffset(78), conversionError, startsPastEnd},
    {"pixel offset of 2^32 - 256", CONTENT, WithOffset(0xFFFFFF00), conversionError, startsPastEnd},
    {"pixel offset inside the header", CONTENT, WithOffset(20), conversionError,
     "pixel data starts inside the headers"},
    {"zero width", CONTENT, Valid(Header(0, 2, 8)), conversionError, "zero or negative width"},
    {"negative width", CONTENT, Valid(Header(-4, 2, 8)), conversionError, "zero or negative width"},
    {"zero height", CONTENT, Valid(Header(4, 0, 8)), conversionError, "zero height"},
    {"most negative height", CONTENT, Valid(Header(4, INT32_MIN, 8)), conversionError, "height out of range"},
    {"2^31 - 1 square of 32 bits", CONTENT, Valid(Header(INT32_MAX, INT32_MAX, 32)), conversionError, pixelsPastEnd},
    {"a row of 2^29 bytes in 70", CONTENT, WriteBmp(Header(1 << 27, 1, 32), Bytes(16, 0)), conversionError,
     pixelsPastEnd},
    {"2^27 rows of 2^29 bytes", CONTENT, WriteBmp(Header(1 << 27, 1 << 27, 32), Bytes(16, 0)), conversionError,
     pixelsPastEnd},
    {"2^31 - 1 rows of 4 bytes in 70", CONTENT, WriteBmp(Header(1, INT32_MAX, 32), Bytes(16, 0)), conversionError,
     pixelsPastEnd},
    {"60000 x 60000 in a small file", CONTENT, Valid(Header(60000, 60000, 24)), conversionError, pixelsPastEnd},
    {"60000 x 60000 run-length coded", CONTENT, Rle8(60000, 60000, {0, 1}), conversionError, rleTooShort},
    {"60000 x 60000 run-length coded, a byte short of 256 pixels a byte", CONTENT,
     Rle8(60000, 60000, SparseRle8(60000, size_t(60000) * 60000 / 256 - 1)), conversionError, rleTooShort},
    {"2 bits", CONTENT, Valid(Header(4, 2, 2)), conversionError, "unsupported bit count"},
    {"0 bits", CONTENT, Valid(Header(4, 2, 0)), conversionError, "unsupported bit count"},
    {"64 bits", CONTENT, Valid(Header(4, 2, 64)), conversionError, "unsupported bit count"},
    {"JPEG compression", CONTENT, WithCompression(2, 24, BI_JPEG), conversionError, "unsupported compression"},
    {"RLE8 on 24 bits", CONTENT, WithCompression(2, 24, BI_RLE8), conversionError,
     "compression does not fit the bit count"},
    {"RLE4 on 8 bits", CONTENT, WithCompression(2, 8, BI_RLE4), conversionError,
     "compression does not fit the bit count"},
    {"masks on 24 bits", CONTENT, WithCompression(2, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}), conversionError,
     "compression does not fit the bit count"},
    {"RLE8 top down", CONTENT, Rle8(4, -2, {0, 1}), conversionError, "run-length coded top down"},
    {"RLE8 without its end", CONTENT, Rle8(4, 2, {4, 0, 0, 0, 2, 0}), conversionError,
     "run-length stream ends before the picture"},
    {"RLE8 absolute run past the end", CONTENT, Rle8(4, 2, {0, 4, 0, 0}), conversionError,
     "run-length absolute run cut short"},
    {"RLE8 delta past the end", CONTENT, Rle8(4, 2, {0, 2, 1}), conversionError, "run-length delta cut short"},
    {"masks cut short", CONTENT, Cut(WithCompression(2, 16, BI_BITFIELDS, {0xF800, 0x7E0, 0x1F}), 14 + 40 + 8),
     conversionError, "the file ends inside the bit-field masks"},
    {"mask with a gap", CONTENT, WithCompression(2, 16, BI_BITFIELDS, {0xF00F, 0x0F0, 0}), conversionError,
     "a bit-field mask is not one run of bits"},
};

class LoadDibImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("dib");
        // An empty dir would make Make build paths at the root of the file system, so the test
        // stops here.
        ASSERT_FALSE(dir.empty());
        boxes.clear();
    }
    void TearDown() override { RemoveTree(dir); }

    // Returns a path in the state the kind asks for. It uses EXPECT because the ASSERT macros need
    // a function that returns void.
    std::string Make(const std::string& name, Kind kind, const Bytes& content)
    {
        if (kind == DEVICE)
            return "/dev/zero";
        std::string path = dir + "/" + name;
        if (kind == LINK_LOOP) {
            // The link names itself, so the path exists but opening it through the link fails,
            // unlike a missing file.
            EXPECT_EQ(symlink(path.c_str(), path.c_str()), 0);
        }
        if (kind == DIRECTORY) {
            EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        }
        if (kind == FIFO) {
            // Nothing writes to this FIFO. A plain blocking open for reading would wait for a
            // writer, so a loader that did so would hang the test.
            EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        if (kind == CONTENT) {
            // Building the string from iterators keeps the zero bytes, which a C string would end
            // at.
            EXPECT_EQ(WriteTextFile(path, std::string(content.begin(), content.end())), 1);
        }
        // MISSING arrives here with nothing created.
        return path;
    }

    std::string dir;
};

// Each file is read twice: for the reason its check gives, and through
// LoadDibImage for the box the user sees, which never shows the reason.
TEST_F(LoadDibImageTest, RefusesWithOneBox)
{
    int n = 0;
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // The counter gives each row a new name, so mkdir, mkfifo and symlink do not meet a file
        // left by an earlier row.
        std::string path = Make("texture" + std::to_string(n++) + ".bmp", r.kind, r.content);
        RgbImage* image = nullptr;
        const char* reason = nullptr;
        EXPECT_NE(DibReadFile(path.c_str(), &image, &reason), DIB_OK);
        EXPECT_EQ(image, nullptr);
        EXPECT_STREQ(reason, r.reason);
        // Cleared between the two reads, so the count below covers LoadDibImage alone.
        boxes.clear();
        EXPECT_EQ(LoadDibImage(path.c_str()), nullptr);
        // An ASSERT, since boxes[0] would be out of range with no box. A failure here ends the
        // test and leaves the later rows unrun.
        ASSERT_EQ(boxes.size(), 1u);
        std::string text = r.text != nullptr ? r.text : "Failed to open DIB file " + path + ".\n";
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_EQ(boxes[0].owner, focusWindow);
    }
}

// The address space the process has mapped, in bytes.
size_t AddressSpaceInUse()
{
    unsigned long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    if (fscanf(statm, "%lu", &pages) != 1)
        pages = 0;
    fclose(statm);
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// A child caps its address space 32 MB above what it uses, loads each file
// and sends back the boxes it showed, then each file's reason. A valid 4 MB
// picture asking for a 96 MB block is out of memory, found before the block
// is asked for; the 60000 x
// 60000 claims stay unconvertible, since they are refused before any block is
// asked for. A 64 MB file whose small picture is followed by zeros is read a
// piece at a time, never whole, so its picture loads.
TEST_F(LoadDibImageTest, OutOfMemory)
{
    if (addressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap leaves";
    // At 1 bit a pixel a row takes 1024 bytes, so 4096 rows make 4 MB on disk. Decoded at 3 bytes
    // a pixel it needs 96 MB, three times the room under the cap.
    BmpHeader h = Header(8192, 4096, 1);
    h.table = {{0, 0, 0}, {255, 255, 255}};
    // The order matters: the expected report lists boxes and reasons in this order, and paths[3]
    // is the one that loads.
    const std::string paths[] = {
        Make("large.bmp", CONTENT, WriteBmp(h, Bytes(size_t(8192) / 8 * 4096, 0x55))),
        Make("claimed.bmp", CONTENT, Valid(Header(60000, 60000, 24))),
        Make("claimed-rle.bmp", CONTENT, Rle8(60000, 60000, {0, 1})),
        Make("padded.bmp", CONTENT, Valid()),
    };
    // Grows the 78-byte file to 64 MB of zeros, twice the room under the cap.
    ASSERT_EQ(truncate(paths[3].c_str(), off_t(64) << 20), 0);
    std::string report;
    // The limit is set in a child so that it does not stay on the test process and the tests after
    // this one.
    EXPECT_TRUE(RunInChild(
        [&] {
            // Stays as the report if the usage cannot be read or the cap cannot be set, so the
            // comparison fails instead of passing without a cap.
            std::string found = "no address space in use";
            size_t inUse = AddressSpaceInUse();
            struct rlimit limit;
            // Fetched first so that the hard limit is handed back unchanged and the soft one alone
            // moves.
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = inUse + (size_t(32) << 20);
            if (inUse != 0 && setrlimit(RLIMIT_AS, &limit) == 0) {
                // Checks that the loader's own estimate takes the cap into account. An empty
                // string adds nothing to the report.
                found = DibAvailableMemory() <= (uint64_t(32) << 20) ? "" : "the cap is not counted\n";
                for (const std::string& path : paths) {
                    if (LoadDibImage(path.c_str()) != nullptr)
                        found += "decoded " + path + "\n";
                }
                for (const Box& box : boxes)
                    found += box.text + "|" + box.caption + "\n";
                // The second pass is needed because the boxes do not tell why a file was refused:
                // both 60000 x 60000 files show the same text.
                for (const std::string& path : paths) {
                    RgbImage* image = nullptr;
                    const char* reason = nullptr;
                    DibReadFile(path.c_str(), &image, &reason);
                    found += reason != nullptr ? std::string(reason) + "\n" : "decoded\n";
                    if (image != nullptr) {
                        // The pixels are a block of their own, freed first because the pointer to
                        // them is inside image.
                        free(image->pixels);
                        free(image);
                    }
                }
            }
            return found;
        },
        &report));
    // Loads come first, then boxes, then reasons. The padded file therefore heads the report with
    // its "decoded" line, adds no box, and ends it with "decoded" in place of a reason.
    EXPECT_EQ(report, "decoded " + paths[3] +
                          "\nOut of memory.|Error\nImage file conversion error.|Error\n"
                          "Image file conversion error.|Error\n"
                          "no memory for the pixel block\n" +
                          std::string(pixelsPastEnd) + "\n" + rleTooShort + "\ndecoded\n");
}

TEST_F(LoadDibImageTest, LoadsWithoutBox)
{
    std::string path = Make("texture.bmp", CONTENT, Valid());
    RgbImage* image = LoadDibImage(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    // The pixel bytes are all 1, so the first pixel takes the second table entry, {4, 5, 6}, with
    // its channels in the order the table was given.
    EXPECT_EQ(image->pixels[0], 4);
    EXPECT_EQ(image->pixels[1], 5);
    EXPECT_EQ(image->pixels[2], 6);
    free(image->pixels);
    free(image);
}

}
