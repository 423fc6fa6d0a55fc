// The floor draws what texfilter draws, to the byte: its first frame, and a
// tilted view with both quads filtered anisotropically, where the config,
// the mipmaps and the anisotropy level all show. Otherwise the benchmark
// would set texfilter against a program doing other work.
#include "testing/program_test.h"

#include "bench/config_id.h"
#include "testing/child.h"
#include "tools/bmp_writer.h"

#include <X11/keysym.h>

#include <vector>

namespace {

// Gradients under a fine grid, so that every filter gives other pixels.
Rgb Detail(int x, int y)
{
    bool line = x % 4 == 0 || y % 3 == 0;
    return {static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 2),
            static_cast<unsigned char>(line ? 255 : 40)};
}

struct Frames {
    ScreenGrab first;
    ScreenGrab tilted;
};

class FloorTest : public ProgramTest {
protected:
    // Starts the command, grabs its first frame, then lays the quads 60
    // degrees back and steps both to the anisotropic filter one key at a
    // time, each key waited for until the window shows it; then closes the
    // window.
    void RunAndGrab(const std::vector<std::string>& command, Frames* frames)
    {
        const char* exe = command[0].c_str();
        ASSERT_TRUE(StartCommand(command)) << exe;
        Window window = FindWindow("OpenGL Test");
        ASSERT_NE(window, 0u) << Diagnostics();
        ASSERT_TRUE(WaitForSettledScreen(display, window, &frames->first)) << Diagnostics();
        std::vector<KeySym> keys(60, XK_Up);
        keys.insert(keys.end(), {XK_1, XK_1, XK_1, XK_2, XK_2, XK_2});
        ScreenGrab shown = frames->first;
        for (size_t k = 0; k < keys.size(); ++k) {
            ScreenGrab before = shown;
            PressKey(display, window, keys[k]);
            ASSERT_TRUE(
                WaitUntil([&] { return GrabScreen(display, window, &shown) && !(shown == before); }, kDefaultTimeoutMs))
                << exe << ": key " << k << " changed nothing" << Diagnostics();
        }
        frames->tilted = shown;
        SendDeleteWindow(display, window);
        EXPECT_EQ(WaitForProgramExit(), 0) << exe << Diagnostics();
    }
};

// How many pixels differ, for the failure message.
size_t Differing(const ScreenGrab& a, const ScreenGrab& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        count += a.pixels[i] != b.pixels[i];
    return count;
}

TEST_F(FloorTest, DrawsTexfiltersFramesToTheByte)
{
    ASSERT_TRUE(WriteBmpFile(runDir + "/texture.bmp", PictureBmp(128, 128, Detail)));
    Frames ours, floor;
    RunAndGrab({TEXFILTER_EXE}, &ours);
    if (HasFatalFailure())
        return;
    // The floor takes texfilter's own config, as the benchmark gives it,
    // found in a child: the driver GLX loads stays out of the test.
    ChosenFormat format;
    ASSERT_TRUE(ParseChosenFormat(ReadLog(), &format)) << ReadLog();
    std::string config;
    ASSERT_TRUE(RunInChild(
        [&] { return std::to_string(ConfigIdOfPixelFormat(XOpenDisplay(server.name.c_str()), format.number)); },
        &config));
    ASSERT_GT(std::stoi(config), 0) << "pixel format " << format.number;
    RunAndGrab({FLOOR_EXE, config, "320", "240"}, &floor);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(ours.first == floor.first) << Differing(ours.first, floor.first) << " pixels differ";
    EXPECT_TRUE(ours.tilted == floor.tilted) << Differing(ours.tilted, floor.tilted) << " pixels differ";
}

}  // namespace
