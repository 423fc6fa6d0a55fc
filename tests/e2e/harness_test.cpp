// The harness's own pieces that the end-to-end tests lean on: if the log
// patterns matched too much, a wait passed on its timeout, or the test
// picture were not a valid BMP, the tests built on them would pass or fail
// for the wrong reason.
#include "tests/e2e/harness.h"

#include "platform/dib/dib.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

TEST(LogPatterns, MatchLinesLikeTheirFormat)
{
    static const struct {
        const char* pattern;
        const char* line;
        int matches;
    } cases[] = {
        {"...registering window class\n", "...registering window class\n", 1},
        {"...registering window class\n", "...registering window class", 0},
        {"...registering window class\n", "...registering window class\r\n", 0},
        {"...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", "...choosed PFD=12 (bpp=32 zbuffer=24 stencil=8)\n", 1},
        {"...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", "...choosed PFD= (bpp=32 zbuffer=24 stencil=8)\n", 0},
        {"...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n", "...choosed PFD=1x (bpp=32 zbuffer=24 stencil=8)\n", 0},
        {"MAX anisotropy: %d\n", "MAX anisotropy: -3\n", 1},
        {"Using anisotropy level: %f\n", "Using anisotropy level: 15.900000\n", 1},
        {"Using anisotropy level: %f\n", "Using anisotropy level: 15.\n", 0},
        {"GL_VENDOR:%s\n", "GL_VENDOR:Mesa\n", 1},
        {"GL_VENDOR:%s\n", "GL_VENDOR:\n", 1},
        {"GL_VENDOR:%s\n", "GL_VENDOR:a\nb\n", 0},
        {"%s:%s\n", "GL_VERSION:4.5 (Compatibility Profile) Mesa 22.3.6\n", 1},
        {"100%%\n", "100%\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineMatches(c.pattern, c.line), c.matches) << c.pattern << " / " << c.line;
}

TEST(LogPatterns, SplitKeepsLineFeedsAndAnUnfinishedLine)
{
    EXPECT_EQ(SplitLines("a\nb\n"), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_EQ(SplitLines("a\n\nrest"), (std::vector<std::string>{"a\n", "\n", "rest"}));
    EXPECT_TRUE(SplitLines("").empty());

    EXPECT_TRUE(LinesMatch({"x=1\n", "y\n"}, {"x=%d\n", "y\n"}));
    testing::AssertionResult shorter = LinesMatch({"x=1\n"}, {"x=%d\n", "y\n"});
    EXPECT_FALSE(shorter);
    EXPECT_NE(std::string(shorter.message()).find("line 2"), std::string::npos) << shorter.message();
    EXPECT_FALSE(LinesMatch({"x=1\n", "y\n"}, {"x=%d\n"}));
}

TEST(LogPatterns, ChosenFormatParses)
{
    ChosenFormat format;
    ASSERT_TRUE(ParseChosenFormat("a\n...checking for hardware acceleration\n"
                                  "...choosed PFD=7 (bpp=32 zbuffer=24 stencil=8)\nb\n",
                                  &format));
    EXPECT_EQ(format.number, 7);
    EXPECT_EQ(format.bpp, 32);
    EXPECT_EQ(format.zbuffer, 24);
    EXPECT_EQ(format.stencil, 8);
    EXPECT_FALSE(ParseChosenFormat("...choosed PFD=7 (bpp=32)\n", &format));
    EXPECT_FALSE(ParseChosenFormat("nothing\n", &format));
}

// Every wait of the tests rests on this: it must report a timeout as a
// failure, and stop asking once the answer is yes.
TEST(Waiting, FailsOnTimeoutAndStopsAtTheFirstYes)
{
    int calls = 0;
    EXPECT_EQ(WaitUntil([&] { return ++calls < 0; }, 50, 5), 0);
    EXPECT_GT(calls, 1);
    calls = 0;
    EXPECT_EQ(WaitUntil([&] { return ++calls == 3; }, 5000, 5), 1);
    EXPECT_EQ(calls, 3);
}

// Odd widths need row padding; the loader must see the picture the test
// meant, top row first in the test's terms.
TEST(TestBmp, LoaderReadsWhatWasWritten)
{
    std::string runDir;
    std::string dir = MakeTestDir(&runDir);
    ASSERT_FALSE(dir.empty());
    auto pixel = [](int x, int y) {
        return Rgb{static_cast<unsigned char>(x * 20), static_cast<unsigned char>(y * 30), 77};
    };
    for (int width : {1, 2, 3, 5, 8}) {
        ASSERT_TRUE(WriteTestBmp(runDir, width, 4, pixel));
        RgbImage* image = nullptr;
        ASSERT_EQ(DibReadFile((runDir + "/texture.bmp").c_str(), &image), DIB_OK) << width;
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, 4);
        // The loader's rows run bottom row first.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = image->pixels + ((3 - y) * width + x) * 3;
                EXPECT_EQ((Rgb{p[0], p[1], p[2]}), pixel(x, y)) << "width " << width << " at " << x << "," << y;
            }
        }
        std::free(image->pixels);
        std::free(image);
    }
    RemoveTree(dir);
    EXPECT_FALSE(FileExists(dir));
}

// The X side against a window of the test's own: found by name, its inside
// area's place and pixels, keys with modifiers, NumLock and the close request.
class HarnessOnX : public XServerTest {
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        own = XOpenDisplay(server.name.c_str());
        ASSERT_NE(own, nullptr);
        window = XCreateSimpleWindow(own, DefaultRootWindow(own), 100, 50, 64, 32, 0, 0, 0xff0000);
        XStoreName(own, window, "Harness Probe");
        Atom deleteWindow = XInternAtom(own, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(own, window, &deleteWindow, 1);
        XSelectInput(own, window, KeyPressMask | KeyReleaseMask | ExposureMask);
        XMapWindow(own, window);
        XSync(own, False);
    }
    void TearDown() override
    {
        if (own)
            XCloseDisplay(own);
        XServerTest::TearDown();
    }
    // The window's inside area, 64 x 32 of red, as the geometry and the grab
    // see it.
    void ExpectRedInside()
    {
        WindowGeometry geometry = GetWindowGeometry(display, window);
        EXPECT_EQ(geometry.width, 64);
        EXPECT_EQ(geometry.height, 32);
        ScreenGrab image;
        ASSERT_TRUE(WaitForSettledScreen(display, window, &image));
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(ColourAt(image, 0, 0), (Rgb{255, 0, 0}));
        EXPECT_EQ(ColourAt(image, 63, 31), (Rgb{255, 0, 0}));
    }

    // The next event of this type that the window got, within a few seconds.
    bool NextEvent(int type, XEvent* event)
    {
        return WaitUntil([&] { return XCheckTypedWindowEvent(own, window, type, event) == True; }, 5000, 10);
    }

    Display* own = nullptr;
    Window window = 0;
};

TEST_F(HarnessOnX, FindsLooksAtAndTypesIntoAWindow)
{
    ASSERT_EQ(WaitForTopLevelWindow(display, "Harness Probe"), window);
    EXPECT_EQ(FindTopLevelWindow(display, "No Such Window"), 0u);
    WindowGeometry geometry = GetWindowGeometry(display, window);
    EXPECT_EQ(geometry.x, 100);
    EXPECT_EQ(geometry.y, 50);
    ASSERT_NO_FATAL_FAILURE(ExpectRedInside());

    ASSERT_TRUE(PressKey(display, window, XK_F4, kAlt | kShift));
    XEvent event;
    ASSERT_TRUE(NextEvent(KeyPress, &event));  // Shift
    ASSERT_TRUE(NextEvent(KeyPress, &event));  // Alt
    ASSERT_TRUE(NextEvent(KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_F4));
    EXPECT_TRUE(event.xkey.state & Mod1Mask);
    EXPECT_TRUE(event.xkey.state & ShiftMask);
    EXPECT_FALSE(event.xkey.state & ControlMask);

    for (bool on : {true, false, true, false})
        EXPECT_TRUE(SetNumLock(display, on)) << on;

    SendDeleteWindow(display, window);
    ASSERT_TRUE(NextEvent(ClientMessage, &event));
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(own, "WM_DELETE_WINDOW", False));
}

// A window manager reparents the window into a frame of its own: the search
// finds the window itself inside it, not the frame, and looks at the
// window's inside area.
class HarnessUnderWindowManager : public HarnessOnX {
protected:
    XServerOptions ServerOptions() const override
    {
        XServerOptions options;
        options.windowManager = "openbox";
        return options;
    }

    Window Parent(Window child)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, child, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        return parent;
    }
};

TEST_F(HarnessUnderWindowManager, FindsAndLooksAtAWindowInsideItsFrame)
{
    Window root = DefaultRootWindow(display);
    ASSERT_TRUE(WaitUntil([&] { return Parent(window) != root && GetWindowGeometry(display, window).viewable; },
                          kDefaultTimeoutMs))
        << "the manager did not frame the window";
    EXPECT_EQ(WaitForTopLevelWindow(display, "Harness Probe"), window);
    std::vector<Window> tops = TopLevelWindows(display);
    EXPECT_NE(std::find(tops.begin(), tops.end(), window), tops.end());
    EXPECT_EQ(std::find(tops.begin(), tops.end(), Parent(window)), tops.end()) << "the frame is not the window";
    ASSERT_NO_FATAL_FAILURE(ExpectRedInside());

    ASSERT_TRUE(PressKey(display, window, XK_a));
    XEvent event;
    ASSERT_TRUE(NextEvent(KeyPress, &event));
    EXPECT_EQ(XLookupKeysym(&event.xkey, 0), static_cast<KeySym>(XK_a));
}

// Both ways a child is started, forked (for one that must end with us) and
// spawned, give it the same command line, environment, directory and output.
TEST(Spawning, RunsInItsDirectoryWithTheGivenEnvironmentAndOutput)
{
    std::string runDir;
    std::string dir = MakeTestDir(&runDir);
    ASSERT_FALSE(dir.empty());
    setenv("TEXFILTER_HARNESS_DROPPED", "1", 1);
    setenv("TEXFILTER_HARNESS_KEPT", "ours", 1);
    const std::string outputPath = dir + "/output";
    for (bool endsWithUs : {false, true}) {
        SCOPED_TRACE(endsWithUs ? "forked" : "spawned");
        Command command = {{TEXFILTER_ENV}, runDir, {"EXTRA=two words", "TEXFILTER_HARNESS_DROPPED"}, outputPath};
        command.endsWithUs = endsWithUs;
        ProgramProcess process;
        ASSERT_TRUE(Spawn(command, &process));
        EXPECT_EQ(WaitForExit(&process), 0);
        std::string output = "\n" + ReadTextFile(outputPath);
        EXPECT_NE(output.find("\nEXTRA=two words\n"), std::string::npos) << output;
        EXPECT_NE(output.find("\nTEXFILTER_HARNESS_KEPT=ours\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("TEXFILTER_HARNESS_DROPPED"), std::string::npos) << output;

        // The output is made afresh; a name without a slash is looked up on
        // PATH.
        command = {{"pwd"}, runDir, {}, outputPath};
        command.endsWithUs = endsWithUs;
        ASSERT_TRUE(Spawn(command, &process));
        EXPECT_EQ(WaitForExit(&process), 0);
        EXPECT_EQ(ReadTextFile(outputPath), runDir + "\n");
        command = {{TEXFILTER_FALSE}, runDir};
        command.endsWithUs = endsWithUs;
        ASSERT_TRUE(Spawn(command, &process));
        EXPECT_EQ(WaitForExit(&process), 1);
    }
    std::string printed;
    EXPECT_EQ(RunCommand({{TEXFILTER_SH, "-c", "echo out; echo err >&2; exit 3"}, runDir}, &printed), 3);
    EXPECT_EQ(printed, "out\nerr\n");
    EXPECT_EQ(RunCommand({{TEXFILTER_SH, "-c", "pwd; kill -TERM $$"}, runDir}, &printed), 128 + SIGTERM);
    EXPECT_EQ(printed, runDir + "\n");
    unsetenv("TEXFILTER_HARNESS_DROPPED");
    unsetenv("TEXFILTER_HARNESS_KEPT");
    RemoveTree(dir);
}
