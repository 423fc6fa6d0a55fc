// The test build of the program with one platform call made to fail, one
// row a step of the start that can fail: the start stops at that step, the
// log names it as its last step line and ends with the close (deleting the
// rendering context once there is one), nothing is shown on the screen, no
// box nor the window, and the process still exits 0.
#include "tests/e2e/harness.h"

#include "tests/e2e/startup_log.h"

namespace {

struct FaultCase {
    const char* fault;     // TEXFILTER_FAULT
    const char* lastStep;  // the last step line before "===FAILED\n"
    bool contextExists;    // a rendering context to delete at the end
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.fault;
}

class FaultTest : public ProgramTest, public ::testing::WithParamInterface<FaultCase> {};

const char kRequired[] = "400*300 32 bpp zbuffer=16 stencil=8 windowed";
const char kIni[] = "[main]\nwidth=400\nheight=300\nzbuff=16\nstencil=8\n";

// The windows mapped on the screen since the root's structure was watched.
int MappedWindows(Display* display)
{
    XSync(display, False);
    int mapped = 0;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        mapped += event.type == MapNotify;
    }
    return mapped;
}

TEST_P(FaultTest, StartStopsAtTheFailingStep)
{
    const FaultCase& c = GetParam();
    WriteRunFile("main.ini", kIni);
    ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const std::string boxes = testDir + "/boxes";
    ASSERT_TRUE(StartProgram(TEXFILTER_FAULTS_EXE,
                             {std::string("TEXFILTER_FAULT=") + c.fault, "TEXFILTER_BOX_RECORD=" + boxes}));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();

    std::string log = ReadLog();
    std::vector<std::string> expected =
        FailedStartupLog(StartupLog(RealPath(runDir) + "\\main.ini", kRequired, false), c.lastStep, c.contextExists);
    EXPECT_TRUE(LogMatchesStartup(log, expected)) << Diagnostics();
    std::string tail = "===FAILED\nCleaning up & exit\n" + std::string(c.contextExists ? "...deleting OGLRC\n" : "");
    EXPECT_TRUE(EndsWith(log, tail)) << Diagnostics();
    EXPECT_EQ(ReadTextFile(boxes), "") << "a failed start shows no box";
    EXPECT_EQ(MappedWindows(display), 0) << "a failed start shows no window";
}

// A generic format is refused right after the line that reports it.
const char kChosen[] = "...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n";

INSTANTIATE_TEST_SUITE_P(EveryStep, FaultTest,
                         ::testing::Values(FaultCase{"RegisterClassA", "...registering window class\n", false},
                                           FaultCase{"ChangeDisplaySettingsA", "...calling CDS\n", false},
                                           FaultCase{"CreateWindowExA", "...creating window\n", false},
                                           FaultCase{"GetDC", "...getting DC\n", false},
                                           FaultCase{"ChoosePixelFormat", "...choosing desired PF\n", false},
                                           FaultCase{"DescribePixelFormat", "...getting information about PF\n", false},
                                           FaultCase{"SetPixelFormat", "...setting pixel format\n", false},
                                           FaultCase{"wglCreateContext", "...creating OGLRC\n", false},
                                           FaultCase{"wglMakeCurrent", "...making current\n", true},
                                           FaultCase{"generic", kChosen, false},
                                           FaultCase{"generic-accelerated", kChosen, false}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.fault;
                             for (char& ch : name) {
                                 if (ch == '-')
                                     ch = '_';
                             }
                             return name;
                         });
// With nothing to fail, the test build starts and closes like the program;
// and the shipped program reads no environment variable of its own.
class FaultBuildTest : public ProgramTest {
protected:
    void RunAndClose(const char* exe, const std::string& setting)
    {
        WriteRunFile("main.ini", kIni);
        ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
        ASSERT_TRUE(StartProgram(exe, {setting}));
        ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        EXPECT_TRUE(LogMatchesStartup(ReadLog(), StartupLog(RealPath(runDir) + "\\main.ini", kRequired, false)))
            << Diagnostics();
    }
};

TEST_F(FaultBuildTest, WithoutAFaultRunsNormally)
{
    RunAndClose(TEXFILTER_FAULTS_EXE, "TEXFILTER_FAULT");
}

TEST_F(FaultBuildTest, ShippedProgramHasNoFaultHook)
{
    RunAndClose(TEXFILTER_EXE, "TEXFILTER_FAULT=RegisterClassA");
}

}  // namespace
