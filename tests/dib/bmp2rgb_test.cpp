// bmp2rgb run as a user runs it: a picture's size and its rows, or the text
// the program would show followed by the check that refused the file.
#include "tools/bmp_writer.h"
#include "testing/files.h"
#include "testing/spawn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ToolCase {
    const char* name;
    const char* file;  // below the test's directory; null: no arguments
    Bytes content;     // written to file when not empty
    const char* out;   // below the test's directory
    int exitCode;
    std::string printed;  // all of it, one line; "@" stands for the test's directory
};

Bytes Picture(int32_t height)
{
    BmpHeader h;
    h.width = 2;
    h.height = height;
    // Two rows of B, G, R pixels, each padded to 8 bytes.
    return WriteBmp(h, {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0});
}

const ToolCase toolCases[] = {
    {"a picture", "texture.bmp", Picture(2), "out.rgb", 0, "2 2"},
    {"no arguments", nullptr, {}, nullptr, 2, "usage: " BMP2RGB_EXE " FILE OUT"},
    {"a missing file", "missing.bmp", {}, "out.rgb", 1, "Failed to open DIB file @/missing.bmp. (no such file)"},
    {"a picture without rows", "flat.bmp", Picture(0), "out.rgb", 1, "Image file conversion error. (zero height)"},
    {"a PNG file",
     "texture.png",
     {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
     "out.rgb",
     1,
     "Unknown DIB file format. (unknown header size)"},
    {"an output that cannot be written", "texture.bmp", Picture(2), "missing/out.rgb", 1,
     BMP2RGB_EXE ": cannot write @/missing/out.rgb: No such file or directory"},
};

std::string WithDir(std::string text, const std::string& dir)
{
    size_t at = text.find('@');
    if (at != std::string::npos)
        text.replace(at, 1, dir);
    return text;
}

TEST(Bmp2rgb, PrintsTheSizeOrWhyTheFileWasRefused)
{
    for (const ToolCase& c : toolCases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeTempDir("bmp2rgb");
        ASSERT_FALSE(dir.empty());
        std::vector<std::string> argv = {BMP2RGB_EXE};
        if (c.file != nullptr) {
            argv.push_back(dir + "/" + c.file);
            argv.push_back(dir + "/" + c.out);
        }
        if (!c.content.empty()) {
            ASSERT_EQ(WriteTextFile(argv[1], std::string(c.content.begin(), c.content.end())), 1);
        }
        std::string output;
        EXPECT_EQ(RunCommand({argv, dir}, &output), c.exitCode);
        EXPECT_EQ(output, WithDir(c.printed, dir) + "\n");
        if (c.exitCode == 0) {
            EXPECT_EQ(ReadTextFile(argv[2]), std::string("\1\2\3\4\5\6\7\10\11\12\13\14", 12));
        }
        RemoveTree(dir);
    }
}

}
