// `make run` as a new user meets it (packaging/run_demo.sh, which the
// Makefile runs once the program is built): the user's own picture stays,
// a start without DISPLAY is refused before anything runs, and a failed
// start is told on the terminal with what to do, while the program keeps
// its exit code and its log.
#include "tests/e2e/harness.h"
#include "tests/package/server_without_glx.h"
#include "platform/dib/dib.h"
#include "testing/spawn.h"

#include <cstdlib>
#include <unistd.h>

namespace {

const char runDemo[] = TEXFILTER_SOURCE_DIR "/packaging/run_demo.sh";
const char closeTail[] = "===System initialization finished\nCleaning up & exit\n...deleting OGLRC\n";

class FirstRunTest : public ProgramTest {
protected:
    // run_demo.sh on the program of this build, in the run directory, on
    // this test's server or with DISPLAY as env says.
    int StartRun(const std::vector<std::string>& env = {}, bool onTheServer = true)
    {
        std::vector<std::string> environment = env;
        if (onTheServer)
            environment.insert(environment.begin(), "DISPLAY=" + server.name);
        return Spawn({{TEXFILTER_SH, runDemo, TEXFILTER_BUILD_DIR, runDir}, testDir, environment, testDir + "/output"},
                     &program);
    }
    std::string Output() const { return ReadTextFile(testDir + "/output"); }
    void CloseTheWindow()
    {
        ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_TRUE(EndsWith(ReadLog(), closeTail)) << ReadLog();
    }
};

class FirstRunWithoutGlxTest : public FirstRunTest {
protected:
    XServerOptions ServerOptions() const override { return ServerWithoutGlx(); }
};

TEST_F(FirstRunTest, KeepsTheUsersOwnPictureToTheByte)
{
    WriteRunFile("main.ini", "[main]\nwidth=200\nheight=150\n");
    ASSERT_TRUE(WriteTestBmp(runDir, 48, 40, Checkerboard));
    const std::string picture = ReadTextFile(RunPath("texture.bmp"));
    ASSERT_TRUE(StartRun());
    CloseTheWindow();
    EXPECT_EQ(ReadTextFile(RunPath("texture.bmp")), picture);
    EXPECT_EQ(ReadLog().find("WARNING"), std::string::npos) << "the user's picture was loaded";
    EXPECT_EQ(Output(), "");
}

TEST_F(FirstRunTest, MakesTheSamplePictureOnlyWhereThereIsNone)
{
    WriteRunFile("main.ini", "[main]\n");
    ASSERT_TRUE(StartRun());
    CloseTheWindow();
    RgbImage* picture = nullptr;
    ASSERT_EQ(DibReadFile(RunPath("texture.bmp").c_str(), &picture), DIB_OK);
    EXPECT_EQ(picture->width, 512);
    std::free(picture->pixels);
    std::free(picture);

    // A link to nowhere is the user's too: nothing is written through it.
    ASSERT_EQ(unlink(RunPath("texture.bmp").c_str()), 0);
    ASSERT_EQ(symlink("elsewhere.bmp", RunPath("texture.bmp").c_str()), 0);
    ASSERT_TRUE(StartRun());
    EXPECT_TRUE(DismissBox("Error")) << Diagnostics();
    CloseTheWindow();
    EXPECT_FALSE(FileExists(RunPath("elsewhere.bmp")));
    EXPECT_NE(ReadLog().find("WARNING ! Texture was not loaded...\n"), std::string::npos);
}

TEST_F(FirstRunTest, RefusesWithoutADisplayBeforeAnythingRuns)
{
    for (const std::vector<std::string>& env : {std::vector<std::string>{"DISPLAY"}, {"DISPLAY="}}) {
        ASSERT_TRUE(StartRun(env, false));
        EXPECT_EQ(WaitForProgramExit(), 1);
        EXPECT_NE(Output().find("make run: DISPLAY is not set"), std::string::npos) << Output();
        EXPECT_FALSE(FileExists(RunPath("system.log")));
        EXPECT_FALSE(FileExists(RunPath("texture.bmp")));
    }
    // `make run` itself says so before it builds: were it to go on, the
    // build's make would be `false` and fail without the words.
    ASSERT_TRUE(Spawn(
        {{TEXFILTER_MAKE, "-C", TEXFILTER_SOURCE_DIR, "MAKE=false", "run"}, testDir, {"DISPLAY"}, testDir + "/output"},
        &program));
    EXPECT_NE(WaitForProgramExit(), 0);
    EXPECT_NE(Output().find("make run: DISPLAY is not set"), std::string::npos) << Output();
}

TEST_F(FirstRunWithoutGlxTest, SaysWhichStepFailedAndFails)
{
    WriteRunFile("main.ini", "[main]\n");
    ASSERT_TRUE(StartRun());
    EXPECT_EQ(WaitForProgramExit(), 1) << Diagnostics();
    EXPECT_NE(Output().find("make run: texfilter did not start: it failed at \"...choosing desired PF\" (" + runDir +
                            "/system.log).\nNo OpenGL pixel format for the window: the X server has no GLX.\n"
                            "What to do: "),
              std::string::npos)
        << Output();
    // The program itself: its exit code and its log as ever.
    const std::string log = ReadLog();
    EXPECT_TRUE(EndsWith(log, "...choosing desired PF\n===FAILED\nCleaning up & exit\n")) << log;
    ASSERT_TRUE(StartProgram(TEXFILTER_BUILD_DIR "/texfilter"));
    EXPECT_EQ(WaitForProgramExit(), 0);
    EXPECT_EQ(ReadLog(), log);
}

// What is said for each step a start can fail at, from the log alone.
TEST(StartChecksTest, EachFailedStepIsToldWithWhatToDo)
{
    const std::string dir = MakeTempDir("start-checks");
    ASSERT_FALSE(dir.empty());
    const struct {
        const char* step;
        const char* meaning;  // the start of the second line
    } rows[] = {
        {"...registering window class", "No window system"},
        {"...calling CDS", "The display refused the mode"},
        {"...creating window", "No window of that size"},
        {"...getting DC", "No OpenGL pixel format"},
        {"...choosing desired PF", "No OpenGL pixel format"},
        {"...getting information about PF", "No OpenGL pixel format"},
        {"...choosed PFD=7 (bpp=32 zbuffer=0 stencil=0)", "The pixel format granted is the system's generic"},
        {"...setting pixel format", "The driver refused"},
        {"...creating OGLRC", "The driver refused"},
        {"...making current", "The driver refused"},
        {"...a step of another day", "The step before \"===FAILED\""},
    };
    const std::string check = ". " TEXFILTER_SOURCE_DIR "/packaging/start_checks.sh && "
                              "texfilter_explain_failed_start who \"$0\"";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        const std::string log = dir + "/system.log";
        ASSERT_TRUE(WriteTextFile(log, std::string("===System initialization started\nSystem Init:\n") + row.step +
                                           "\n===FAILED\nCleaning up & exit\n...deleting OGLRC\n"));
        std::string output;
        EXPECT_EQ(RunCommand({{TEXFILTER_SH, "-c", check, log}, dir, {"DISPLAY=:0"}}, &output), 1);
        EXPECT_EQ(output.find("who: texfilter did not start: it failed at \"" + std::string(row.step) + "\" (" + log +
                              ").\n" + row.meaning),
                  0u)
            << output;
        EXPECT_NE(output.find("\nWhat to do: "), std::string::npos) << output;
    }
    // A start that went well, and no log at all: nothing to say.
    for (const char* log : {"===System initialization started\n===System initialization finished\n", ""}) {
        ASSERT_TRUE(*log ? WriteTextFile(dir + "/system.log", log) : unlink((dir + "/system.log").c_str()) == 0);
        std::string output;
        EXPECT_EQ(RunCommand({{TEXFILTER_SH, "-c", check, dir + "/system.log"}, dir, {"DISPLAY=:0"}}, &output), 0);
        EXPECT_EQ(output, "");
    }
    RemoveTree(dir);
}

}  // namespace
