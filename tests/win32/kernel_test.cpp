// GetCurrentDirectoryA's return convention, the paths it leads to, and
// GetModuleHandleA.
#include "platform/win32.h"
#include "platform/win32/kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(GetModuleHandleA, TheProgramHasAStableHandleAndNoOtherModule)
{
    HMODULE self = GetModuleHandleA(nullptr);
    // Null asks for the program itself. The value must be the same each time, as callers may
    // compare or keep it.
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
}

// Runs in a directory deeper than MAX_PATH, so that the program's buffer of
// 260 characters is too small, and goes back afterwards.
class DeepDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        char saved[PATH_MAX];
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        // Kept so that TearDown can leave the temporary tree before removing it.
        home = saved;
        char pattern[] = "/tmp/texfilter-cwd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp writes the chosen name over the X's in the array, so pattern can be copied only
        // after the call.
        root = pattern;
        ASSERT_EQ(chdir(root.c_str()), 0);
        path = root;
        // The root has 25 characters and each of the five levels adds 61 with its slash: 25 + 305
        // = 330, well past 260.
        const std::string part(60, 'd');
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(mkdir(part.c_str(), 0700), 0);
            // Goes down one level at a time, so each mkdir and chdir needs only a short relative
            // name.
            ASSERT_EQ(chdir(part.c_str()), 0);
            path += "/" + part;
            created.push_back(path);
        }
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(home.c_str()), 0);
        // rmdir removes only empty directories, so the deepest, created last, has to go first.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            rmdir(it->c_str());
        rmdir(root.c_str());
    }

    std::string home, root, path;
    std::vector<std::string> created;
};

TEST_F(DeepDirectory, ReturnsTheLengthWhenItFitsAndTheNeededSizeWhenNot)
{
    const DWORD length = static_cast<DWORD>(path.size());
    ASSERT_GT(length, static_cast<DWORD>(MAX_PATH));

    // With a path of 330 characters the buffer holds 331, and the call returns 330, as the closing
    // zero is not counted.
    std::string buffer(length + 1, 'x');
    EXPECT_EQ(GetCurrentDirectoryA(length + 1, &buffer[0]), length);
    EXPECT_STREQ(buffer.c_str(), path.c_str());

    // Exactly the length leaves no room for the zero: the size needed, and
    // the buffer untouched.
    for (DWORD size : {DWORD(0), DWORD(1), DWORD(MAX_PATH), length}) {
        SCOPED_TRACE(size);
        // Larger than the size passed to the call, so a write past that size still lands inside
        // the string and the comparison finds it.
        std::string small(length + 8, 'x');
        // Here the closing zero is counted: 331 for a path of 330. A caller can thus tell a
        // failure by a result above the size it passed.
        EXPECT_EQ(GetCurrentDirectoryA(size, &small[0]), length + 1);
        EXPECT_EQ(small, std::string(length + 8, 'x'));
    }
    // With size 0 the buffer may be null, the usual way to ask how much room is needed.
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), length + 1);
}

TEST_F(DeepDirectory, AShortDirectoryFitsAMaxPathBuffer)
{
    // Only the working directory changes. TearDown removes the tree by absolute paths and does not
    // mind where the test ends.
    ASSERT_EQ(chdir(root.c_str()), 0);
    char buffer[MAX_PATH];
    // Filled with x, so the closing zero that the string comparison needs can only come from the
    // call.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), root.size());
    EXPECT_STREQ(buffer, root.c_str());
}

// The current directory keeps its own name; every other '\' separates.
TEST(KernelLinuxPath, KeepsTheCurrentDirectoryAndTurnsEveryOtherBackslash)
{
    struct Row {
        const char* path;
        const char* currentDirectory;
        const char* expected;
    };
    // The directory counts as a prefix only if the path ends there or a separator follows. In
    // /tmp/a\b, the path /tmp/a\b\main.ini keeps its first backslash, but /tmp/a\bc\main.ini is a
    // longer name and has both turned. An empty directory protects nothing, so every backslash
    // turns.
    const Row rows[] = {
        {"/tmp/run\\main.ini", "/tmp/run", "/tmp/run/main.ini"},
        {"/tmp/a\\b\\main.ini", "/tmp/a\\b", "/tmp/a\\b/main.ini"},
        {"/tmp/x\\\\main.ini", "/tmp/x\\", "/tmp/x\\/main.ini"},
        {"/tmp/a\\b\\sub\\main.ini", "/tmp/a\\b", "/tmp/a\\b/sub/main.ini"},
        {"/tmp/a\\b", "/tmp/a\\b", "/tmp/a\\b"},
        {"/tmp/a\\b/main.ini", "/tmp/a\\b", "/tmp/a\\b/main.ini"},
        {"/\\main.ini", "/", "//main.ini"},
        // Not the current directory: a longer name, another directory, none.
        {"/tmp/a\\bc\\main.ini", "/tmp/a\\b", "/tmp/a/bc/main.ini"},
        {"/tmp/a/b\\main.ini", "/tmp/a\\b", "/tmp/a/b/main.ini"},
        {"/tmp/a\\b\\main.ini", "", "/tmp/a/b/main.ini"},
        {"texture.bmp", "/tmp/run", "texture.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " in " + row.currentDirectory);
        EXPECT_EQ(KernelLinuxPath(row.path, row.currentDirectory), row.expected);
    }
}

}  // namespace
