// The INI reader: the Win32 profile reader's results, one row per input.
#include "platform/win32/profile.h"
#include "testing/files.h"
#include "testing/polling.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

struct ProfileRow {
    const char* text;
    const char* key;
    int expected;  // with a default of -77
};

const int kDefault = -77;

const ProfileRow kRows[] = {
    {"[main]\nwidth=640\n", "width", 640},
    {"[MAIN]\nWIDTH=640\n", "width", 640},
    {"[Main]\nwidth=640\n", "Width", 640},
    {"  [ main ]  \n  width  =  640  \n", "width", 640},
    {"[main]\n\twidth\t=\t640\t\n", "width", 640},
    {"[main]\nwidth=640abc\n", "width", 640},
    {"[main]\nwidth= 12 \n", "width", 12},
    {"[main]\nwidth=12 ; note\n", "width", 12},
    {"[main]\nwidth=3.9\n", "width", 3},
    {"[main]\nwidth=-5\n", "width", -5},
    {"[main]\nwidth=+5\n", "width", 5},
    {"[main]\nwidth=--5\n", "width", 0},
    {"[main]\nwidth=+-5\n", "width", 0},
    {"[main]\nwidth=- 5\n", "width", 0},
    {"[main]\nwidth=abc\n", "width", 0},
    {"[main]\nwidth=\n", "width", kDefault},
    {"[main]\nwidth=   \n", "width", kDefault},
    {"[main]\nwidth\n", "width", kDefault},
    {"[main]\nwidth\nwidth=640\n", "width", kDefault},
    {"[main]\nwidth=0x10\n", "width", 16},
    {"[main]\nwidth=0X1f\n", "width", 31},
    {"[main]\nwidth=-0x10\n", "width", -16},
    {"[main]\nwidth=0x\n", "width", 0},
    {"[main]\nwidth=0xzz\n", "width", 0},
    {"[main]\nwidth=010\n", "width", 10},
    {"[main]\nwidth=0\n", "width", 0},
    {"[main]\nwidth=007\n", "width", 7},
    {"[main]\nwidth=2147483647\n", "width", 2147483647},
    {"[main]\nwidth=2147483648\n", "width", -2147483647 - 1},
    {"[main]\nwidth=4294967295\n", "width", -1},
    {"[main]\nwidth=4294967296\n", "width", 0},
    {"[main]\nwidth=4294967297\n", "width", 1},
    {"[main]\nwidth=-4294967295\n", "width", 1},
    {"[main]\nwidth=99999999999\n", "width", 1215752191},
    {"[main]\nwidth=\"640\"\n", "width", 640},
    {"[main]\nwidth='640'\n", "width", 640},
    {"[main]\nwidth=\"640\n", "width", 0},
    {"[main]\nwidth=640\nwidth=800\n", "width", 640},
    {"[main]\nheight=480\n", "width", kDefault},
    {"[main]\nwidth2=640\n", "width", kDefault},
    {"[main]\nwid th=640\n", "width", kDefault},
    {"[main]\nwidth=6=4\n", "width", 6},
    {"[main]\n=640\n", "width", kDefault},
    {"[main]\n;width=640\n", "width", kDefault},
    {"[main]\r\nwidth=640\r\nheight=480\r\n", "height", 480},
    {"[main]\rwidth=640\rheight=480\r", "height", 480},
    {"[main]\r\rwidth=640\n\r\nheight=480", "width", 640},
    {"[main]\nwidth=640", "width", 640},
    {"[main]\r\nwidth=\r\nheight=480\r\n", "width", kDefault},
    {"\xEF\xBB\xBF[main]\nwidth=640\n", "width", 640},
    {"width=640\n[main]\n", "width", kDefault},
    {"width=640\n[main]\nwidth=800\n", "width", 800},
    {"[other]\nwidth=640\n", "width", kDefault},
    {"[other]\nwidth=640\n[main]\nheight=1\n", "width", kDefault},
    {"[main]\nheight=1\n[other]\nwidth=640\n", "width", kDefault},
    {"[other]\nwidth=640\n[main]\nwidth=800\n[third]\nwidth=1\n", "width", 800},
    {"[main]\nheight=1\n[main]\nwidth=640\n", "width", kDefault},
    {"[main]\nwidth=640\n[main]\nwidth=800\n", "width", 640},
    {"[mainx]\nwidth=640\n", "width", kDefault},
    {"[main] trailing\nwidth=640\n", "width", 640},
    {"[main\nwidth=640\n", "width", kDefault},
    {"[main]\n[broken\nwidth=640\n", "width", 640},
    {"[]\nwidth=640\n", "width", kDefault},
    {"", "width", kDefault},
    {"\n\n\n", "width", kDefault},
};

TEST(ProfileInt, MatchesTheWin32ProfileReader)
{
    for (const ProfileRow& row : kRows) {
        SCOPED_TRACE(testing::Message() << "text: \"" << row.text << "\" key: " << row.key);
        EXPECT_EQ(static_cast<int>(ProfileInt(row.text, "main", row.key, kDefault)), row.expected);
    }
}

// The file side: a real file under a temporary directory, named with '\' as
// the program names it.
class ProfileFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("profile");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { RemoveTree(dir); }
    void Write(const std::string& text) { ASSERT_TRUE(WriteTextFile(dir + "/main.ini", text)); }
    std::string WindowsPath() const { return dir + "\\main.ini"; }

    std::string dir;
};

TEST_F(ProfileFile, ReadsTheKeysOfMainThroughABackslashPath)
{
    Write("[other]\nwidth=1\n[main]\nwidth=640\nheight=480\ndepth=16\nzbuff=24\nstencil=8\nfullscr=2\n");
    const std::string path = WindowsPath();
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, path.c_str()), 640u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "height", 240, path.c_str()), 480u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "depth", 32, path.c_str()), 16u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "zbuff", 0, path.c_str()), 24u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "stencil", 0, path.c_str()), 8u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "fullscr", 0, path.c_str()), 2u);
    EXPECT_EQ(GetPrivateProfileIntA("other", "width", 320, path.c_str()), 1u);
}

TEST_F(ProfileFile, MissingFileSectionOrKeyGiveTheDefault)
{
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    Write("[other]\nwidth=640\n");
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    Write("[main]\nheight=480\n");
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", -1, (dir + "\\nothing\\main.ini").c_str()), static_cast<UINT>(-1));
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, dir.c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA(nullptr, "width", 320, WindowsPath().c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA("main", nullptr, 320, WindowsPath().c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, nullptr), 320u);
}

// UTF-16LE with its byte-order mark reads as the same text in 8 bits.
std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST(ProfileText, ReadsUtf16WithAByteOrderMarkAsEightBitText)
{
    struct Row {
        std::string bytes;
        std::string text;
    };
    const Row rows[] = {
        {Utf16(u"[main]\r\nwidth=640\r\n"), "[main]\r\nwidth=640\r\n"},
        {Utf16(u"[m\u00E4in]\nw\u20ACdth=1"), "[m?in]\nw?dth=1"},
        {Utf16(u"a\U0001F600b"), "a?b"},
        {Utf16({u'a', char16_t(0xD800), u'b'}), "a?b"},
        {Utf16(u"ab") + "c", "ab"},
        {Utf16(u""), ""},
        // Without the mark, or big-endian, the bytes are the text.
        {"[main]\nwidth=640\n", "[main]\nwidth=640\n"},
        {"\xFE\xFF\0[\0m", "\xFE\xFF\0[\0m"},
        {"\xFF", "\xFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ProfileText(row.bytes), row.text);
    }
    EXPECT_EQ(ProfileInt(ProfileText(rows[0].bytes), "main", "width", kDefault), 640u);
}

TEST_F(ProfileFile, ReadsAUtf16File)
{
    Write(Utf16(u"[main]\r\nwidth=640\r\nheight=480\r\n"));
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 640u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "height", 240, WindowsPath().c_str()), 480u);
}

// What is not a regular file reads as no file, at once: a FIFO with or
// without a writer, a directory, a device.
TEST_F(ProfileFile, WhatIsNoRegularFileGivesTheDefaults)
{
    const std::string fifo = dir + "/main.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "[main]\nwidth=640\n", 17), 17);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    close(writer);
    ASSERT_EQ(unlink(fifo.c_str()), 0);

    ASSERT_EQ(mkdir(fifo.c_str(), 0700), 0);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, "/dev/zero"), 320u);
}

// The first 16 MiB are read: more than the 4 MiB that a configuration file
// could be thought to need, and never the whole of a huge one. The tail of
// a sparse file costs nothing to make.
TEST_F(ProfileFile, ReadsTheFirstSixteenMebibytes)
{
    const std::string path = dir + "/main.ini";
    std::string text(5 << 20, '\n');
    text += "[main]\nwidth=640\n";
    Write(text);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 640u);

    Write("[main]\nwidth=800\n");
    ASSERT_EQ(truncate(path.c_str(), off_t(1) << 36), 0);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 800u);

    // The section at the very end of what is read, cut by the end, past it.
    const off_t end = off_t(16) << 20;
    for (off_t at : {end - 20, end - 8, end}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "\n[main]\nheight=480\n", 20, at), 20);
        close(fd);
        EXPECT_EQ(GetPrivateProfileIntA("main", "height", 240, WindowsPath().c_str()), at == end - 20 ? 480u : 240u);
    }
}

// Once the clock that stamps files has passed the file's change time, a
// version read is one that any later change tells apart, and it is kept.
void WaitForTheClockToPass(const std::string& file)
{
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            struct timespec now;
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
            return now.tv_sec > info.st_ctim.tv_sec ||
                   (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec > info.st_ctim.tv_nsec);
        },
        kDefaultTimeoutMs, 1));
}

// The file is kept between the calls of one start, but no answer ever comes
// from a version older than the file on disk: not after a rewrite of the
// same size, in the same tick of the clock as the read before it or later,
// nor one with its old times put back, nor a file moved into its place. An
// unchanged file gives the same answers each time, and each path is its own
// file. (How often the file is read is the cost of a start, not something a
// user sees: no test counts it.)
TEST_F(ProfileFile, AnswersFromTheFileAsItIsNow)
{
    const std::string file = dir + "/main.ini";
    const std::string path = WindowsPath();
    auto width = [&](const std::string& at) { return GetPrivateProfileIntA("main", "width", 320, at.c_str()); };
    auto ini = [](UINT value) { return "[main]\nwidth=" + std::to_string(value) + "\nheight=480\n"; };
    for (UINT written = 600; written < 620; ++written) {
        Write(ini(written));
        EXPECT_EQ(width(path), written) << "right after the rewrite";
        EXPECT_EQ(GetPrivateProfileIntA("main", "height", 240, path.c_str()), 480u);
        EXPECT_EQ(width(path), written);
    }

    const struct {
        const char* what;
        UINT written;
        std::function<void(const std::string& text)> change;
    } changes[] = {
        {"a rewrite of the same size", 700, [&](const std::string& text) { Write(text); }},
        {"a rewrite with its old times put back", 701,
         [&](const std::string& text) {
             struct stat old;
             ASSERT_EQ(stat(file.c_str(), &old), 0);
             Write(text);
             const struct timespec times[2] = {old.st_atim, old.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         }},
        {"a file moved into its place", 702,
         [&](const std::string& text) {
             ASSERT_TRUE(WriteTextFile(dir + "/moved.ini", text));
             ASSERT_EQ(rename((dir + "/moved.ini").c_str(), file.c_str()), 0);
         }},
    };
    UINT before = 619;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_NO_FATAL_FAILURE(WaitForTheClockToPass(file));
        EXPECT_EQ(width(path), before);
        EXPECT_EQ(width(path), before) << "the same file again";
        ASSERT_NO_FATAL_FAILURE(change.change(ini(change.written)));
        EXPECT_EQ(width(path), change.written);
        before = change.written;
    }

    const std::string other = MakeTempDir("profile");
    ASSERT_FALSE(other.empty());
    ASSERT_TRUE(WriteTextFile(other + "/main.ini", "[main]\nwidth=800\n"));
    EXPECT_EQ(width(other + "\\main.ini"), 800u) << "another file";
    EXPECT_EQ(width(path), 702u) << "the first file again";
    RemoveTree(other);

    ASSERT_EQ(unlink(file.c_str()), 0);
    EXPECT_EQ(width(path), 320u) << "the file gone";
}

}  // namespace
