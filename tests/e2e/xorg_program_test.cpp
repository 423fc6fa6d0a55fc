/*
 * Runs the program's tests on a dummy-driver server and reads screen and monitor state back as
 * text, so a wait that times out still returns the last state seen for the failure message.
 */
#include "tests/e2e/xorg_program_test.h"

#include <X11/extensions/Xrandr.h>

XServerOptions XorgProgramTest::ServerOptions() const
{
    XServerOptions options;
    options.xorgDummy = true;
    return options;
}

void XorgProgramTest::SetUp()
{
    ProgramTest::SetUp();
    // A fatal failure or skip in the base set-up returns only from that function, so it has to be
    // checked here.
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(WriteTestBmp(runDir, 16, 16, Checkerboard));
    ASSERT_EQ(ScreenSize(), "1024x768") << "the server does not start in its first mode";
}

std::string XorgProgramTest::ScreenSize()
{
    Window root = DefaultRootWindow(display);
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    if (!config)
        return "no XRandR";
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    Rotation rotation = 0;
    int current = XRRConfigCurrentConfiguration(config, &rotation);
    std::string size = current >= 0 && current < count
                           ? std::to_string(sizes[current].width) + "x" + std::to_string(sizes[current].height)
                           : "no current size";
    // The sizes array belongs to config, so the text is built before this frees both.
    XRRFreeScreenConfigInfo(config);
    WindowGeometry rootArea = GetWindowGeometry(display, root);
    std::string rootSize = std::to_string(rootArea.width) + "x" + std::to_string(rootArea.height);
    // With 800x600 configured and the root still 1024x768 this gives "800x600 but the root window
    // is 1024x768", which equals no plain size, so WaitForScreenSize polls on until both agree.
    return size == rootSize ? size : size + " but the root window is " + rootSize;
}

std::string XorgProgramTest::WaitForScreenSize(const std::string& size)
{
    std::string shown;
    WaitUntil([&] { return (shown = ScreenSize()) == size; }, kDefaultTimeoutMs);
    return shown;
}

void XorgProgramTest::ArrangeMonitors(const DummyLayout& layout)
{
    if (!layout.monitors.empty()) {
        ASSERT_TRUE(ArrangeDummyMonitors(display, layout));
    }
}

std::string XorgProgramTest::WaitForMonitors(const std::string& wanted)
{
    std::string shown;
    WaitUntil([&] { return (shown = Monitors()) == wanted; }, kDefaultTimeoutMs);
    return shown;
}
