// The program's start, run and close on a 1024x768x24 Xvfb: what system.log
// says line by line, where the window is, and how each way of closing ends.
// The window's own tests run twice, on the bare server and under a window
// manager, which frames, places and focuses the window.
#include "tests/e2e/harness.h"

#include "tests/e2e/startup_log.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <tuple>

namespace {

enum Manager { kBare, kUnderOpenbox };

void PrintTo(Manager manager, std::ostream* out)
{
    *out << (manager == kBare ? "bare" : "under openbox");
}

std::string ManagerName(Manager manager)
{
    return manager == kBare ? "Bare" : "UnderOpenbox";
}

class StartupTest : public ProgramTest {
protected:
    XServerOptions ServerOptions() const override
    {
        XServerOptions options;
        if (manager == kUnderOpenbox)
            options.windowManager = "openbox";
        return options;
    }

    // The test picture is in place, so the start has no error box to wait on.
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) {
            ASSERT_TRUE(WriteTestBmp(runDir, 64, 64, Checkerboard));
        }
    }

    // Starts the program and waits until it is up and its window shown.
    Window StartAndWaitForWindow()
    {
        EXPECT_TRUE(StartProgram(TEXFILTER_EXE));
        if (!WaitForLog("===System initialization finished\n")) {
            ADD_FAILURE() << "the start did not finish" << Diagnostics();
            return 0;
        }
        Window window = FindWindow("OpenGL Test");
        EXPECT_NE(window, 0u) << "no window \"OpenGL Test\"" << Diagnostics();
        return window;
    }

    // Closes as the caption's close button does and checks the whole log.
    void CloseAndExpectLog(Window window, const std::vector<std::string>& expected)
    {
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
        ExpectLog(expected);
    }

    void ExpectLog(const std::vector<std::string>& expected)
    {
        std::string log = ReadLog();
        EXPECT_TRUE(LogMatchesStartup(log, expected)) << Diagnostics();
        EXPECT_EQ(log.find('\r'), std::string::npos) << "lines end in a bare line feed";
    }

    // The client area has the expected size, and the window is where the
    // program put it: on the bare server the client area's corner, under a
    // window manager that of the frame around it.
    void ExpectPlacedWindow(Window window, const WindowGeometry& expected)
    {
        auto placed = [&] {
            WindowGeometry geometry = GetWindowGeometry(display, window);
            std::vector<long> frame = LongsProperty(display, window, "_NET_FRAME_EXTENTS");
            if (manager == kUnderOpenbox && frame.size() == 4) {
                geometry.x -= static_cast<int>(frame[0]);
                geometry.y -= static_cast<int>(frame[2]);
            }
            return geometry;
        };
        // The manager may move the frame into place after the window is mapped.
        if (manager == kUnderOpenbox)
            WaitUntil(
                [&] {
                    WindowGeometry now = placed();
                    return now.x == expected.x && now.y == expected.y;
                },
                kDefaultTimeoutMs);
        WindowGeometry geometry = placed();
        EXPECT_EQ(geometry.x, expected.x);
        EXPECT_EQ(geometry.y, expected.y);
        EXPECT_EQ(geometry.width, expected.width);
        EXPECT_EQ(geometry.height, expected.height);
    }

    std::string IniPath() const { return RealPath(runDir) + "\\main.ini"; }

    std::string Utf8Property(Window window, const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            value.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return value;
    }

    Manager manager = kBare;
};

// Tests of the window, run bare and under a window manager.
class WindowStartTest : public StartupTest, public ::testing::WithParamInterface<Manager> {
protected:
    WindowStartTest() { manager = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Managers, WindowStartTest, ::testing::Values(kBare, kUnderOpenbox),
                         [](const ::testing::TestParamInfo<Manager>& info) { return ManagerName(info.param); });

// Every way a person closes the window leaves the same tail and exit code 0.
enum CloseBy { kDeleteWindow, kAltF4 };

void PrintTo(CloseBy how, std::ostream* out)
{
    *out << (how == kDeleteWindow ? "WM_DELETE_WINDOW" : "Alt+F4");
}

class DefaultStartTest : public StartupTest, public ::testing::WithParamInterface<std::tuple<Manager, CloseBy>> {
protected:
    DefaultStartTest() { manager = std::get<0>(GetParam()); }
};

TEST_P(DefaultStartTest, LogsEveryStepShowsTheCentredWindowAndCloses)
{
    // Replaced, not appended to.
    WriteRunFile("system.log", "the log of an earlier run\n===System initialization finished\n");
    Window window = StartAndWaitForWindow();
    ASSERT_NE(window, 0u);

    // 1024/2 - 320/2 and 768/2 - 240/2, the client area as large as asked
    // and any frame around it.
    ExpectPlacedWindow(window, {352, 264, 320, 240, true});
    if (manager == kUnderOpenbox) {
        std::vector<long> frame = LongsProperty(display, window, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(frame.size(), 4u);
        EXPECT_GT(frame[2], 0) << "no title bar above the window";
    }
    EXPECT_EQ(Utf8Property(window, "_NET_WM_NAME"), "OpenGL Test");

    // Under the window manager Alt+F4 is the manager's, which asks the
    // window to close.
    if (std::get<1>(GetParam()) == kDeleteWindow) {
        SendDeleteWindow(display, window);
    } else {
        ASSERT_TRUE(PressKey(display, window, XK_F4, kAlt));
    }
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();

    std::string log = ReadLog();
    ExpectLog(StartupLog(IniPath(), "320*240 32 bpp zbuffer=0 stencil=0 windowed", false));
    EXPECT_TRUE(EndsWith(log, "===System initialization finished\nCleaning up & exit\n...deleting OGLRC\n"));

    // The driver's own strings: the names beside non-empty values, and a
    // version of at least 1.1 from a context that runs OpenGL 1.1 code.
    for (const char* name : {"GL_VENDOR:", "GL_RENDERER:", "GL_VERSION:"}) {
        size_t at = log.find(std::string("\n") + name);
        ASSERT_NE(at, std::string::npos) << name;
        at += 1 + std::strlen(name);
        EXPECT_NE(log[at], '\n') << name << " has no value";
    }
    size_t version = log.find("\nGL_VERSION:") + 12;
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + version, "%d.%d", &major, &minor), 2);
    EXPECT_GE(major * 100 + minor, 101);
}

INSTANTIATE_TEST_SUITE_P(CloseBy, DefaultStartTest,
                         ::testing::Combine(::testing::Values(kBare, kUnderOpenbox),
                                            ::testing::Values(kDeleteWindow, kAltF4)),
                         [](const ::testing::TestParamInfo<std::tuple<Manager, CloseBy>>& info) {
                             return ManagerName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == kDeleteWindow ? "DeleteWindow" : "AltF4");
                         });

TEST_P(WindowStartTest, FullscreenAtTheScreensSizeCoversTheScreen)
{
    // Any non-zero fullscr means fullscreen.
    WriteRunFile("main.ini", "[main]\nwidth=1024\nheight=768\nfullscr=2\n");
    Window window = StartAndWaitForWindow();
    ASSERT_NE(window, 0u);
    ExpectPlacedWindow(window, {0, 0, 1024, 768, true});
    for (long side : LongsProperty(display, window, "_NET_FRAME_EXTENTS"))
        EXPECT_EQ(side, 0) << "a frame around the fullscreen window";
    CloseAndExpectLog(window, StartupLog(IniPath(), "1024*768 32 bpp zbuffer=0 stencil=0 fullscreen", true));
}

// What the display is asked for decides at "...calling CDS": Xvfb has the one
// mode 1024x768 and visuals of depth 24 and 32 only.
struct ModeCase {
    const char* name;
    const char* ini;
    const char* required;  // the configuration line, without "...required : "
    bool fullscreen;
    bool runs;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayModeTest : public StartupTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModeTest, RunsOrFailsAtTheModeChange)
{
    const ModeCase& c = GetParam();
    WriteRunFile("main.ini", c.ini);
    std::vector<std::string> log = StartupLog(IniPath(), c.required, c.fullscreen);
    if (c.runs) {
        Window window = StartAndWaitForWindow();
        ASSERT_NE(window, 0u);
        CloseAndExpectLog(window, log);
        return;
    }
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    std::string text = ReadLog();
    EXPECT_TRUE(
        EndsWith(text, std::string(c.fullscreen ? "...trying fullscreen\n" : "...using current desktop resolution\n") +
                           "...calling CDS\n===FAILED\nCleaning up & exit\n"))
        << Diagnostics();
    ExpectLog(FailedStartupLog(log, "...calling CDS\n", false));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayModeTest,
    ::testing::Values(ModeCase{"SizeTheDisplayLacks", "[main]\nwidth=800\nheight=600\nfullscr=1\n",
                               "800*600 32 bpp zbuffer=0 stencil=0 fullscreen", true, false},
                      ModeCase{"OnlyTheHeightDiffers", "[main]\nwidth=1024\nheight=600\nfullscr=1\n",
                               "1024*600 32 bpp zbuffer=0 stencil=0 fullscreen", true, false},
                      ModeCase{"LargerThanTheScreen", "[main]\nwidth=2048\nheight=1536\nfullscr=1\n",
                               "2048*1536 32 bpp zbuffer=0 stencil=0 fullscreen", true, false},
                      ModeCase{"FullscreenDepthWithoutVisual", "[main]\nwidth=1024\nheight=768\ndepth=16\nfullscr=1\n",
                               "1024*768 16 bpp zbuffer=0 stencil=0 fullscreen", true, false},
                      ModeCase{"WindowedDepthWithoutVisual", "[main]\ndepth=16\n",
                               "320*240 16 bpp zbuffer=0 stencil=0 windowed", false, false},
                      ModeCase{"WindowedScreenDepth", "[main]\ndepth=24\n",
                               "320*240 24 bpp zbuffer=0 stencil=0 windowed", false, true},
                      ModeCase{"FullscreenScreenDepth", "[main]\nwidth=1024\nheight=768\ndepth=24\nfullscr=1\n",
                               "1024*768 24 bpp zbuffer=0 stencil=0 fullscreen", true, true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// fopen as root ignores a directory's write bits, so a read-only run
// directory would not stop the log; a directory named system.log does,
// for any user.
TEST_F(StartupTest, RunsWithoutALogWhenSystemLogCannotBeCreated)
{
    ASSERT_EQ(mkdir(RunPath("system.log").c_str(), 0755), 0);
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    ScreenGrab frame;
    EXPECT_TRUE(WaitForSettledScreen(display, window, &frame));
    SendDeleteWindow(display, window);
    EXPECT_EQ(WaitForProgramExit(), 0) << Diagnostics();
    struct stat info;
    ASSERT_EQ(stat(RunPath("system.log").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// The request asks for at least these bits; what the driver grants is logged.
struct BitsCase {
    int zbuff, stencil;
};

void PrintTo(const BitsCase& c, std::ostream* out)
{
    *out << "zbuff=" << c.zbuff << " stencil=" << c.stencil;
}

class GrantedBitsTest : public StartupTest, public ::testing::WithParamInterface<BitsCase> {};

TEST_P(GrantedBitsTest, GrantsAtLeastTheBitsAsked)
{
    const BitsCase& c = GetParam();
    WriteRunFile("main.ini",
                 "[main]\nzbuff=" + std::to_string(c.zbuff) + "\nstencil=" + std::to_string(c.stencil) + "\n");
    Window window = StartAndWaitForWindow();
    ASSERT_NE(window, 0u);
    char required[96];
    std::snprintf(required, sizeof required, "320*240 32 bpp zbuffer=%d stencil=%d windowed", c.zbuff, c.stencil);
    CloseAndExpectLog(window, StartupLog(IniPath(), required, false));

    ChosenFormat granted;
    ASSERT_TRUE(ParseChosenFormat(ReadLog(), &granted)) << Diagnostics();
    EXPECT_GE(granted.number, 1);
    EXPECT_GE(granted.bpp, 24);
    EXPECT_GE(granted.zbuffer, c.zbuff);
    EXPECT_GE(granted.stencil, c.stencil);
}

INSTANTIATE_TEST_SUITE_P(Bits, GrantedBitsTest,
                         ::testing::Values(BitsCase{24, 8}, BitsCase{16, 0}, BitsCase{0, 8}, BitsCase{24, 0}),
                         [](const ::testing::TestParamInfo<BitsCase>& info) {
                             return "Z" + std::to_string(info.param.zbuff) + "S" + std::to_string(info.param.stencil);
                         });

// The picture is loaded before the window is shown: without texture.bmp the
// loader's box comes up first, and the start goes on once it is dismissed.
TEST_P(WindowStartTest, ShowsTheWindowOnlyAfterTheErrorBoxOfAMissingPicture)
{
    ASSERT_EQ(std::remove(RunPath("texture.bmp").c_str()), 0);
    ASSERT_TRUE(StartProgram(TEXFILTER_EXE));
    ASSERT_NE(FindWindow("Error"), 0u) << Diagnostics();
    EXPECT_EQ(FindTopLevelWindow(display, "OpenGL Test"), 0u) << "the window is shown before the box is dismissed";
    EXPECT_EQ(ReadLog().find("===System initialization finished\n"), std::string::npos);
    ASSERT_TRUE(DismissBox("Error")) << Diagnostics();
    ASSERT_TRUE(WaitForLog("===System initialization finished\n")) << Diagnostics();
    Window window = FindWindow("OpenGL Test");
    ASSERT_NE(window, 0u) << Diagnostics();
    CloseAndExpectLog(window, StartupLog(IniPath(), "320*240 32 bpp zbuffer=0 stencil=0 windowed", false));
}

// A display number nobody serves, checked by trying it.
std::string AbsentDisplay()
{
    for (int number = 990; number < 1100; ++number) {
        std::string name = ":" + std::to_string(number);
        if (Display* display = XOpenDisplay(name.c_str())) {
            XCloseDisplay(display);
            continue;
        }
        return name;
    }
    return "";
}

// Without a server the first call that needs one, registering the window
// class, fails; the program still exits 0.
TEST_F(StartupTest, WithoutAnXServerFailsAtTheWindowClass)
{
    std::string absent = AbsentDisplay();
    ASSERT_FALSE(absent.empty());
    for (const std::string& setting : {"DISPLAY=" + absent, std::string("DISPLAY")}) {
        ASSERT_TRUE(StartProgram(TEXFILTER_EXE, {setting}));
        EXPECT_EQ(WaitForProgramExit(), 0) << setting << Diagnostics();
        EXPECT_TRUE(EndsWith(ReadLog(), "System Init:\n...registering window class\n===FAILED\nCleaning up & exit\n"))
            << setting << Diagnostics();
        ExpectLog(FailedStartupLog(StartupLog(IniPath(), "320*240 32 bpp zbuffer=0 stencil=0 windowed", false),
                                   "...registering window class\n", false));
    }
}

}  // namespace
