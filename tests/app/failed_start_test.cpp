// The bits the driver granted are handed back to VideoConfig only once the
// rendering context is current: a start that succeeds holds them, as the
// log reports them, and one that fails keeps what main.ini gave. What each
// failing step logs and shows is tests/e2e/faults_test.cpp's table.
#include "app/shell.h"
#include "testing/child.h"
#include "testing/files.h"
#include "video/video.h"
#include "testing/xserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

struct Outcome {
    int created = -1;
    VideoSettings config = {};
};

// Each start runs in a child of its own: a process registers the window
// class and opens the X connection once.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartXServer(&server));
        testDir = MakeTestDir(&dir);
        ASSERT_FALSE(testDir.empty());
        ASSERT_TRUE(WriteTextFile(dir + "/main.ini",
                                  "[main]\nwidth=400\nheight=300\ndepth=24\nzbuff=16\nstencil=8\nfullscr=0\n"));
    }
    void TearDown() override
    {
        StopXServer(&server);
        RemoveTree(testDir);
    }

    int Start(const char* fault, Outcome* outcome)
    {
        std::string report;
        int finished = RunInChild(
            [&] {
                Outcome result;
                if (chdir(dir.c_str()) == 0) {
                    setenv("DISPLAY", server.name.c_str(), 1);
                    setenv("TEXFILTER_FAULT", fault, 1);
                    appInstance = GetModuleHandleA(nullptr);
                    LogOpen("system.log");
                    ReadVideoConfig();
                    result.created = CreateMainWindow(VideoConfig.width, VideoConfig.height, VideoConfig.fullscr);
                    result.config = VideoConfig;
                    LogClose();
                }
                return std::string(reinterpret_cast<const char*>(&result), sizeof result);
            },
            &report);
        if (!finished || report.size() != sizeof *outcome)
            return 0;
        std::memcpy(outcome, report.data(), sizeof *outcome);
        return 1;
    }

    XServer server;
    std::string testDir;
    std::string dir;  // the current directory of the start
};

// The last step that can fail, after the driver's format has been described
// into the request: a hand-back made anywhere before the end shows here.
TEST_F(StartTest, FailureAtTheLastStepKeepsTheValuesReadFromMainIni)
{
    Outcome outcome;
    ASSERT_TRUE(Start("wglMakeCurrent", &outcome));
    EXPECT_EQ(outcome.created, 0);
    EXPECT_EQ(outcome.config.width, 400);
    EXPECT_EQ(outcome.config.height, 300);
    EXPECT_EQ(outcome.config.depth, 24);
    EXPECT_EQ(outcome.config.zbuff, 16);
    EXPECT_EQ(outcome.config.stencil, 8);
    EXPECT_EQ(outcome.config.fullscr, 0);
}

TEST_F(StartTest, SuccessHoldsTheGrantedBitsAsLogged)
{
    Outcome outcome;
    ASSERT_TRUE(Start("", &outcome));
    EXPECT_EQ(outcome.created, 1);
    std::string log = ReadTextFile(dir + "/system.log");
    size_t at = log.find("...choosed PFD=");
    ASSERT_NE(at, std::string::npos) << log;
    int number = 0, bpp = 0, zbuffer = 0, stencil = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)", &number, &bpp, &zbuffer,
                          &stencil),
              4);
    EXPECT_EQ(outcome.config.depth, bpp);
    EXPECT_EQ(outcome.config.zbuff, zbuffer);
    EXPECT_EQ(outcome.config.stencil, stencil);
    EXPECT_GE(zbuffer, 16);
    EXPECT_GE(stencil, 8);
    EXPECT_EQ(outcome.config.width, 400);
    EXPECT_EQ(outcome.config.height, 300);
}

}  // namespace
