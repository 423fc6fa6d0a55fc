// The INI reader: the Win32 profile reader's results, one row per input.
#include "x11/profile.h"
#include "files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds INI text to the integer reader and compares the results with fixed numbers. One
// table-driven test passes text held in memory straight to ProfileInt, so parsing rules are
// checked without a disk. The ProfileFile tests go through GetPrivateProfileIntA instead, which
// has to find and load a file first; the fixture gives each of them its own temporary directory
// and removes it afterwards. A new parsing rule belongs in the table, and a new rule about paths
// or files in a fixture test.
struct ProfileRow {
    const char* text;
    const char* key;
    int expected;  // with a default of -77
};

// No row's text spells -77, so this result can only mean that the reader fell back to the default,
// and is not confused with a parsed 0.
const int kDefault = -77;

// An empty value gives the default, but a value that is present and not a number gives 0. Digits
// are read up to the first character that does not fit, so 640abc is 640. Large numbers wrap
// modulo 2^32: 99999999999 less 23 times 4294967296 is 1215752191, and 2147483648 becomes the
// lowest int. A leading 0 stays decimal (010 is 10), while 0x means hexadecimal. The first
// matching section and the first matching key decide, even when that key has no value.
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
        // All rows share one expectation, so the trace is what tells which text and key failed.
        SCOPED_TRACE(testing::Message() << "text: \"" << row.text << "\" key: " << row.key);
        // The cast makes the comparison signed: the row with 4294967295 has to come out as -1.
        EXPECT_EQ(static_cast<int>(ProfileInt(row.text, "main", row.key, kDefault)), row.expected);
    }
}

// The file side: a real file under a temporary directory, named with '\' as
// the program names it.
class ProfileFile : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes to a path built
        // on an empty directory name.
        dir = MakeTempDir("profile");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { RemoveTree(dir); }
    // Writes with '/' the same file that WindowsPath names with '\'. The assertion returns from
    // this helper alone; the calling test goes on, already marked as failed.
    void Write(const std::string& text) { ASSERT_TRUE(WriteTextFile(dir + "/main.ini", text)); }
    // Only the last separator is a backslash, so the file is found only if the reader turns '\'
    // into '/' before opening it.
    std::string WindowsPath() const { return dir + "\\main.ini"; }

    std::string dir;
};

TEST_F(ProfileFile, ReadsTheKeysOfMainThroughABackslashPath)
{
    // The width of [other] comes first, so a reader that ignored sections would return 1 in place
    // of 640. Each default passed below differs from the value in the file, so a fallback cannot
    // pass for a successful read.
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
    // This call has to come before the first Write, while main.ini does not exist yet.
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    Write("[other]\nwidth=640\n");
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    Write("[main]\nheight=480\n");
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
    // The default comes back as a UINT, so -1 is expected as 4294967295. Here the directory is
    // missing as well as the file.
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", -1, (dir + "\\nothing\\main.ini").c_str()),
              static_cast<UINT>(-1));
    // The path names a directory, which exists but holds no text to read.
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, dir.c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA(nullptr, "width", 320, WindowsPath().c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA("main", nullptr, 320, WindowsPath().c_str()), 320u);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, nullptr), 320u);
}

TEST_F(ProfileFile, AFileOfManyMegabytesIsNotRead)
{
    // The key stands at the very start, so reading even a part of the file would find 640. The
    // 5242880 newlines after it add nothing but size, so a result of 320 shows that the whole file
    // was turned down.
    std::string text = "[main]\nwidth=640\n";
    text.append(5 * 1024 * 1024, '\n');
    Write(text);
    EXPECT_EQ(GetPrivateProfileIntA("main", "width", 320, WindowsPath().c_str()), 320u);
}

}  // namespace
