// The files of a run when they are not what they should be: a main.ini or a
// system.log that is no regular file, a main.ini in UTF-16 or larger than a
// configuration needs, a run directory whose name holds '\', and a picture
// that changes while it is read or needs more memory than there is. The
// program starts, runs and closes with exit code 0 in every case.
#include "tests/e2e/harness.h"

#include "tests/e2e/startup_log.h"
#include "tests/e2e/xorg_program_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

class RunFilesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) {
            ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
        }
    }
    void TearDown() override
    {
        for (int fd : held)
            close(fd);
        UnmountSmallDisk(runDir);
        ProgramTest::TearDown();
    }

    // Waits for the window, checks its client size and closes it as the
    // caption's close button does; the program must end with exit code 0.
    void ExpectWindowAndClose(int width, int height)
    {
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        WindowGeometry geometry = GetWindowGeometry(display, window);
        EXPECT_EQ(geometry.width, width);
        EXPECT_EQ(geometry.height, height);
        ScreenGrab frame;
        EXPECT_TRUE(WaitForSettledScreen(display, window, &frame));
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    }

    std::vector<int> held;  // descriptors kept open while the program runs
};

std::string Utf16(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// What a case puts into the run directory before the start; it returns the
// directory the program runs in ("" when it could not be made).
typedef std::string (*Prepare)(const std::string& runDir, std::vector<int>* held);

struct ConfigCase {
    const char* name;
    Prepare prepare;
    const char* required;  // the configuration line, without "...required : "
    int width, height;
};

void PrintTo(const ConfigCase& c, std::ostream* out)
{
    *out << c.name;
}

const char kDefaults[] = "320*240 32 bpp zbuffer=0 stencil=0 windowed";
const char k400x300[] = "400*300 32 bpp zbuffer=0 stencil=0 windowed";
const char kIni400x300[] = "[main]\nwidth=400\nheight=300\n";

std::string FifoWithoutWriter(const std::string& runDir, std::vector<int>*)
{
    return mkfifo((runDir + "/main.ini").c_str(), 0600) == 0 ? runDir : "";
}

std::string FifoWithWriter(const std::string& runDir, std::vector<int>* held)
{
    const std::string path = runDir + "/main.ini";
    if (mkfifo(path.c_str(), 0600) != 0)
        return "";
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return "";
    held->push_back(fd);
    return write(fd, kIni400x300, sizeof kIni400x300 - 1) > 0 ? runDir : "";
}

std::string DirectoryNamedMainIni(const std::string& runDir, std::vector<int>*)
{
    return mkdir((runDir + "/main.ini").c_str(), 0755) == 0 ? runDir : "";
}

std::string Utf16MainIni(const std::string& runDir, std::vector<int>*)
{
    return WriteTextFile(runDir + "/main.ini", Utf16("[main]\r\nwidth=400\r\nheight=300\r\n")) ? runDir : "";
}

// Past 4 MiB of comments.
std::string LargeMainIni(const std::string& runDir, std::vector<int>*)
{
    std::string text;
    while (text.size() < (5u << 20))
        text += "; a line that is only a comment\n";
    return WriteTextFile(runDir + "/main.ini", text + kIni400x300) ? runDir : "";
}

// The run directory `name` below runDir, holding the picture and a main.ini
// for 400 x 300; the directory that its name would give with each '\' taken
// for a separator holds a main.ini of its own, which must not be read.
std::string DirectoryWithBackslashes(const std::string& runDir, const std::string& name)
{
    std::string other = runDir;
    std::string part;
    for (char c : name + "\\") {
        if (c != '\\') {
            part += c;
            continue;
        }
        if (!part.empty()) {
            other += "/" + part;
            mkdir(other.c_str(), 0755);
        }
        part.clear();
    }
    const std::string own = runDir + "/" + name;
    if (!WriteTextFile(other + "/main.ini", "[main]\nwidth=111\nheight=111\n") || mkdir(own.c_str(), 0755) != 0 ||
        !WriteTextFile(own + "/main.ini", kIni400x300) || !WriteTestBmp(own, 16, 16, Checkerboard))
        return "";
    return own;
}

std::string BackslashInTheName(const std::string& runDir, std::vector<int>*)
{
    return DirectoryWithBackslashes(runDir, "a\\b");
}

std::string BackslashAtTheEnd(const std::string& runDir, std::vector<int>*)
{
    return DirectoryWithBackslashes(runDir, "run\\");
}

class ConfigFileTest : public RunFilesTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFileTest, ReadsWhatIsThereAndStartsAtOnce)
{
    const ConfigCase& c = GetParam();
    runDir = c.prepare(runDir, &held);
    ASSERT_FALSE(runDir.empty());
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    ExpectWindowAndClose(c.width, c.height);
    EXPECT_TRUE(LogMatchesStartup(ReadLog(), StartupLog(RealPath(runDir) + "\\main.ini", c.required, false)))
        << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileTest,
    ::testing::Values(ConfigCase{"FifoWithoutWriter", FifoWithoutWriter, kDefaults, 320, 240},
                      ConfigCase{"FifoWithWriter", FifoWithWriter, kDefaults, 320, 240},
                      ConfigCase{"Directory", DirectoryNamedMainIni, kDefaults, 320, 240},
                      ConfigCase{"Utf16", Utf16MainIni, k400x300, 400, 300},
                      ConfigCase{"OverFourMebibytes", LargeMainIni, k400x300, 400, 300},
                      ConfigCase{"BackslashInTheDirectoryName", BackslashInTheName, k400x300, 400, 300},
                      ConfigCase{"BackslashEndsTheDirectoryName", BackslashAtTheEnd, k400x300, 400, 300}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// A FIFO named system.log is no log: with no reader the start does not wait
// for one, and a reader gets nothing, also when it goes away during the run.
TEST_F(RunFilesTest, RunsWithoutALogWhenSystemLogIsAFifo)
{
    const std::string fifo = RunPath("system.log");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ExpectWindowAndClose(320, 240);

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    char got[64];
    EXPECT_LE(read(reader, got, sizeof got), 0) << "the program wrote to the FIFO";
    close(reader);
    ExpectWindowAndClose(320, 240);
    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// The log as far as the line before the extension string, which is longer
// than the room a test leaves: a log that cannot take a message ends at
// the last whole line before it, and the program runs on.
std::vector<std::string> LogBeforeTheExtensions(const std::string& runDir, const char* required, bool fullscreen)
{
    std::vector<std::string> log = StartupLog(RealPath(runDir) + "\\main.ini", required, fullscreen);
    log.erase(std::find(log.begin(), log.end(), std::string(kSceneSetUpLines)), log.end());
    return log;
}

// Starts the program through the shell under a limit set as a user sets it
// (`ulimit -f 2`: 2 blocks of 512 bytes, as the shell counts them).
int StartUnderLimit(ProgramProcess* program, const std::string& limit, const std::string& runDir, const XServer& server,
                    const std::string& testDir)
{
    return Spawn({{TEXFILTER_SH, "-c", "ulimit " + limit + " && exec \"$0\"", TEXFILTER_EXE},
                  runDir,
                  {"DISPLAY=" + server.name},
                  testDir + "/output"},
                 program);
}

struct LimitCase {
    const char* name;
    const char* limit;  // for `ulimit`
    bool logCut;        // else the whole log is there
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

class LimitTest : public RunFilesTest, public ::testing::WithParamInterface<LimitCase> {};

// A file size limit ends the log where a write would pass it, instead of
// ending the program (SIGXFSZ); a small stack holds every buffer of ours,
// the configuration's and the picture's among them.
TEST_P(LimitTest, RunsAndClosesAsUsual)
{
    const LimitCase& c = GetParam();
    WriteRunFile("main.ini", kIni400x300);
    ASSERT_TRUE(StartUnderLimit(&program, c.limit, runDir, server, testDir));
    ExpectWindowAndClose(400, 300);
    std::vector<std::string> expected = StartupLog(RealPath(runDir) + "\\main.ini", k400x300, false);
    if (c.logCut)
        expected = LogBeforeTheExtensions(runDir, k400x300, false);
    EXPECT_TRUE(LogMatchesStartup(ReadLog(), expected)) << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest,
                         ::testing::Values(LimitCase{"FileSize", "-f 2", true}, LimitCase{"Stack", "-s 72", false}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

class FullscreenLimitTest : public XorgProgramTest {};

// In fullscreen the log passes the limit after the mode change: the program
// runs on in its mode and puts the desktop's back at exit.
TEST_F(FullscreenLimitTest, RunsOnInItsModeAndRestoresIt)
{
    WriteRunFile("main.ini", "[main]\nwidth=800\nheight=600\nfullscr=1\n");
    ASSERT_TRUE(StartUnderLimit(&program, "-f 2", runDir, server, testDir));
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    EXPECT_EQ(WaitForScreenSize("800x600"), "800x600");
    ScreenGrab frame;
    EXPECT_TRUE(WaitForSettledScreen(display, window, &frame));
    SendDeleteWindow(display, window);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    EXPECT_EQ(ScreenSize(), "1024x768");
    const char required[] = "800*600 32 bpp zbuffer=0 stencil=0 fullscreen";
    EXPECT_TRUE(LogMatchesStartup(ReadLog(), LogBeforeTheExtensions(runDir, required, true))) << Diagnostics();
}

// The disk fills up with the extension string: the log ends at the line
// before, and the program runs on.
TEST_F(RunFilesTest, RunsOnWhenTheLogFillsTheDisk)
{
    // A page for the picture and one for the log.
    std::string why = MountSmallDisk(runDir, 2 * 4096);
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ExpectWindowAndClose(320, 240);
    EXPECT_TRUE(LogMatchesStartup(ReadLog(), LogBeforeTheExtensions(runDir, kDefaults, false))) << Diagnostics();
}

// A symbolic link named system.log is no log, wherever it leads: the file
// it names is neither emptied nor made, and the program runs without a log.
TEST_F(RunFilesTest, ASymbolicLinkNamedSystemLogIsNotFollowed)
{
    const std::string precious = testDir + "/precious";
    const std::string missing = testDir + "/made-elsewhere";
    ASSERT_TRUE(WriteTextFile(precious, "the user's file\n"));
    for (const std::string& target : {precious, missing}) {
        SCOPED_TRACE(target);
        std::remove(RunPath("system.log").c_str());
        ASSERT_EQ(symlink(target.c_str(), RunPath("system.log").c_str()), 0);
        ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
        ExpectWindowAndClose(320, 240);
    }
    EXPECT_EQ(ReadTextFile(precious), "the user's file\n");
    EXPECT_FALSE(FileExists(missing));
}

// A bottom-up picture of pixelBytes bytes of pixel data after a table whose
// entries alternate black and white.
std::string Bmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t tableEntries, size_t pixelBytes)
{
    BmpHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    for (uint32_t entry = 0; entry < tableEntries; ++entry)
        h.table.push_back(entry % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
    Bytes file = WriteBmp(h, Bytes(pixelBytes, 0x55));
    return std::string(file.begin(), file.end());
}

struct PictureCase {
    const char* name;
    const char* fault;    // TEXFILTER_FAULT, "" for none
    std::string picture;  // texture.bmp; empty: the checkerboard
    const char* boxText;  // null: the picture loads
};

void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

class PictureFileTest : public RunFilesTest, public ::testing::WithParamInterface<PictureCase> {};

// The middle of the left quad in the starting view.
const int kLeftQuadX = 96;
const int kLeftQuadY = 120;

TEST_P(PictureFileTest, LoadsOrRefusesWithABox)
{
    const PictureCase& c = GetParam();
    if (!c.picture.empty())
        WriteRunFile("texture.bmp", c.picture);
    const std::string record = testDir + "/boxes";
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE,
                             {std::string("TEXFILTER_FAULT=") + c.fault, "TEXFILTER_BOX_RECORD=" + record}));
    if (c.boxText) {
        ASSERT_TRUE(DismissBox("Error")) << Diagnostics();
        EXPECT_EQ(ReadTextFile(record), std::string("Error\x1f") + c.boxText + "\x1e");
    }
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    std::string log = ReadLog();
    bool warned = EndsWith(log, "WARNING ! Texture was not loaded...\n===System initialization finished\n");
    EXPECT_EQ(warned, c.boxText != nullptr) << Diagnostics();
    EXPECT_EQ(ReadTextFile(record), c.boxText ? std::string("Error\x1f") + c.boxText + "\x1e" : "");

    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    ScreenGrab frame;
    ASSERT_TRUE(WaitForSettledScreen(display, window, &frame));
    // Untextured quads are plain white.
    EXPECT_EQ(ColourAt(frame, kLeftQuadX, kLeftQuadY) == (Rgb{255, 255, 255}), c.boxText != nullptr)
        << ColourAt(frame, kLeftQuadX, kLeftQuadY);
    SendDeleteWindow(display, window);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
}

const char kConversionError[] = "Image file conversion error.";

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureFileTest,
    ::testing::Values(
        // Another program cuts the file in place, or adds to it, between the
        // reader's open and its decode.
        PictureCase{"ShrinksWhileRead", "texture-shrinks", "", kConversionError},
        PictureCase{"GrowsWhileRead", "texture-grows", "", nullptr},
        // The machine has 64 MiB to give: a 1-bit 4096 x 8192 picture of 4 MB
        // needs a block of 96 MiB.
        PictureCase{"LargerThanTheMemory", "little-memory", Bmp(4096, 8192, 1, 2, size_t(512) * 8192),
                    "Out of memory."},
        PictureCase{"WithinTheMemory", "little-memory", "", nullptr},
        // 2^27 pixels of 32 bits: a row of 2^29 bytes, in a file of 70.
        PictureCase{"RowOfMoreThanFourGigabits", "", Bmp(1 << 27, 1, 32, 0, 16), kConversionError}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

}  // namespace
