// ReadVideoConfig: main.ini of the current directory, and the two lines it
// logs.
#include "app/shell.h"
#include "testing/files.h"
#include "testing/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs in a fresh directory of its own, logging to a file beside it.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char old[PATH_MAX];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        oldDir = old;
        dir = MakeTestDir(&runDir);
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(runDir.c_str()), 0);
        logPath = dir + "/system.log";
        LogOpen(logPath.c_str());
        VideoConfig = {-1, -1, -1, -1, -1, -1};
    }
    void TearDown() override
    {
        LogClose();
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
        RemoveTree(dir);
    }

    // Reads the configuration and returns what it logged.
    std::string Read()
    {
        ReadVideoConfig();
        LogClose();
        return ReadTextFile(logPath);
    }

    std::string oldDir, dir, runDir, logPath;
};

void ExpectConfig(const VideoSettings& expected)
{
    EXPECT_EQ(VideoConfig.width, expected.width);
    EXPECT_EQ(VideoConfig.height, expected.height);
    EXPECT_EQ(VideoConfig.depth, expected.depth);
    EXPECT_EQ(VideoConfig.zbuff, expected.zbuff);
    EXPECT_EQ(VideoConfig.stencil, expected.stencil);
    EXPECT_EQ(VideoConfig.fullscr, expected.fullscr);
}

const VideoSettings defaults = {320, 240, 32, 0, 0, 0};
const char defaultLine[] = "...required : 320*240 32 bpp zbuffer=0 stencil=0 windowed\n";

struct IniCase {
    const char* name;
    const char* ini;  // null: no main.ini
    VideoSettings expected;
    const char* required;  // the second logged line
};

void PrintTo(const IniCase& c, std::ostream* out)
{
    *out << c.name;
}

class IniFileTest : public ConfigTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(IniFileTest, FillsTheConfigurationAndLogsIt)
{
    const IniCase& c = GetParam();
    if (c.ini) {
        ASSERT_TRUE(WriteTextFile(runDir + "/main.ini", c.ini));
    }
    std::string log = Read();
    ExpectConfig(c.expected);
    EXPECT_EQ(log, "...trying to use : " + runDir + "\\main.ini\n" + c.required);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, IniFileTest,
    ::testing::Values(
        IniCase{"NoFile", nullptr, defaults, defaultLine},
        IniCase{"EmptyFile", "", defaults, defaultLine},
        IniCase{"EveryKey", "[main]\nwidth=640\nheight=480\ndepth=16\nzbuff=24\nstencil=8\nfullscr=1\n",
                {640, 480, 16, 24, 8, 1}, "...required : 640*480 16 bpp zbuffer=24 stencil=8 fullscreen\n"},
        IniCase{"AnyNonZeroFullscrIsFullscreen", "[main]\nfullscr=2\n", {320, 240, 32, 0, 0, 2},
                "...required : 320*240 32 bpp zbuffer=0 stencil=0 fullscreen\n"},
        IniCase{"KeysOutsideMainIgnored",
                "width=111\n[video]\nwidth=640\nheight=480\n[main]\nheight=200\n[mainly]\ndepth=16\nzbuff=24\n",
                {320, 200, 32, 0, 0, 0}, "...required : 320*200 32 bpp zbuffer=0 stencil=0 windowed\n"},
        IniCase{"MissingSection", "[other]\nwidth=640\n", defaults, defaultLine},
        // No value is bounded here: the display and the driver refuse what
        // they cannot do.
        IniCase{"ValuesPassedAsRead", "[Main]\r\nWIDTH=0\r\nheight=-5\r\ndepth=100000\r\n",
                {0, -5, 100000, 0, 0, 0}, "...required : 0*-5 100000 bpp zbuffer=0 stencil=0 windowed\n"}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });
// clang-format on

// A main.ini next to the program, or in the directory above, is not the one
// of the current directory. The program here is a copy of the reader in a
// folder of the test's own, with a main.ini beside it.
TEST_F(ConfigTest, MainIniOfAnotherDirectoryIsNotRead)
{
    const std::string programDir = dir + "/program";
    const std::string program = programDir + "/config_reader";
    ASSERT_EQ(mkdir(programDir.c_str(), 0755), 0);
    std::error_code error;
    std::filesystem::copy_file(TEXFILTER_CONFIG_READER, program, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(WriteTextFile(programDir + "/main.ini", "[main]\nwidth=640\n"));
    ASSERT_TRUE(WriteTextFile(dir + "/main.ini", "[main]\nheight=480\n"));

    std::string values;
    EXPECT_EQ(RunCommand({{program}, runDir}, &values), 0);
    EXPECT_EQ(values, "320 240 32 0 0 0\n");
    EXPECT_EQ(ReadTextFile(runDir + "/system.log"), "...trying to use : " + runDir + "\\main.ini\n" + defaultLine);
}

// A directory's name may hold '\\'. The program reads the main.ini of the
// directory it is in, never the one that its name would give with each '\\'
// taken for a separator, which holds another file here.
class BackslashDirectoryTest : public ConfigTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BackslashDirectoryTest, ReadsTheFileOfItsOwnDirectory)
{
    const std::string name = GetParam();
    std::string other = name;
    for (char& c : other)
        if (c == '\\')
            c = '/';
    std::string made = runDir;
    for (size_t from = 0; from < other.size();) {
        size_t end = std::min(other.find('/', from), other.size());
        if (end > from) {
            made += "/" + other.substr(from, end - from);
            ASSERT_EQ(mkdir(made.c_str(), 0755), 0) << made;
        }
        from = end + 1;
    }
    ASSERT_TRUE(WriteTextFile(made + "/main.ini", "[main]\nwidth=111\n"));
    const std::string own = runDir + "/" + name;
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(own + "/main.ini", "[main]\nwidth=640\n"));
    ASSERT_EQ(chdir(own.c_str()), 0);

    std::string log = Read();
    ExpectConfig({640, 240, 32, 0, 0, 0});
    EXPECT_EQ(log, "...trying to use : " + own + "\\main.ini\n" +
                       "...required : 640*240 32 bpp zbuffer=0 stencil=0 windowed\n");
}

INSTANTIATE_TEST_SUITE_P(Names, BackslashDirectoryTest, ::testing::Values("a\\b", "ends\\", "\\starts", "a\\\\b\\c"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return "Name" + std::to_string(info.index);
                         });

// The path buffer holds 260 characters: a directory of up to 250 leaves
// room for "\main.ini"; a longer one must not overrun it and gives the
// defaults.
class LongDirectoryTest : public ConfigTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongDirectoryTest, ReadsOnlyWhenThePathFits)
{
    const size_t length = GetParam();
    std::string deep = runDir;
    ASSERT_LT(deep.size() + 2, length);
    while (deep.size() < length) {
        size_t part = std::min<size_t>(200, length - deep.size() - 1);
        deep += "/" + std::string(part, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
    }
    ASSERT_EQ(deep.size(), length);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    ASSERT_TRUE(WriteTextFile(deep + "/main.ini", "[main]\nwidth=640\nheight=480\n"));

    std::string log = Read();
    EXPECT_TRUE(log.compare(0, 19, "...trying to use : ") == 0) << log;
    if (length <= 250) {
        ExpectConfig({640, 480, 32, 0, 0, 0});
        EXPECT_EQ(log, "...trying to use : " + deep + "\\main.ini\n" +
                           "...required : 640*480 32 bpp zbuffer=0 stencil=0 windowed\n");
    } else {
        ExpectConfig(defaults);
        EXPECT_TRUE(log.size() > sizeof defaultLine &&
                    log.compare(log.size() - (sizeof defaultLine - 1), std::string::npos, defaultLine) == 0)
            << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongDirectoryTest, ::testing::Values(249, 250, 251, 258, 259, 260, 261, 400),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Length" + std::to_string(info.param);
                         });

}  // namespace
