// Real display-mode changes on a private Xorg with the dummy driver, whose
// output offers 1024x768 (current), 800x600, 640x480 and more. Each change
// runs in a child process, as the program would, so that what happens when
// it exits can be seen from outside.
#include <gtest/gtest.h>

#include "win32.h"
#include "xorg_dummy.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Size {
    int width, height;
};

// What the server shows on its primary output, and the root window's size,
// asked on a connection of our own.
bool ShownSize(const char* name, Size* mode, Size* root)
{
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    Window rootWindow = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, rootWindow);
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, XRRGetOutputPrimary(display, rootWindow));
    bool ok = false;
    if (output && output->crtc) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
        *mode = {static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
        XRRFreeCrtcInfo(crtc);
        ok = true;
    }
    if (output)
        XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    Window unused;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    XGetGeometry(display, rootWindow, &unused, &x, &y, &width, &height, &border, &depth);
    *root = {static_cast<int>(width), static_cast<int>(height)};
    XCloseDisplay(display);
    return ok;
}

// In the child: a failed check ends it with 1 and says why.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "child: %s\n", what);
        std::fflush(stderr);
        _exit(1);
    }
}

void CheckShown(int width, int height, const char* what)
{
    Size mode = {}, root = {};
    Check(ShownSize(nullptr, &mode, &root), "no primary output");
    Check(mode.width == width && mode.height == height, what);
    Check(root.width == width && root.height == height, "the screen does not follow the mode");
    Check(GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height,
          "GetSystemMetrics does not follow the mode");
}

LONG Change(int width, int height, int bits = 32, int refresh = 0)
{
    DEVMODEA mode = {};
    mode.dmSize = 148;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | (refresh ? DM_DISPLAYFREQUENCY : 0);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmDisplayFrequency = static_cast<DWORD>(refresh);
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
}

class XorgModes : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!StartXorgDummy(&xorg, &why))
            GTEST_SKIP() << "no Xorg with the dummy driver here: " << why;
        Size mode = {}, root = {};
        ASSERT_TRUE(ShownSize(xorg.server.name.c_str(), &mode, &root));
        ASSERT_EQ(mode.width, 1024);
        ASSERT_EQ(mode.height, 768);
    }
    void TearDown() override { StopXorgDummy(&xorg); }

    // Runs `body` in a child on this server; its exit status.
    int RunChild(void (*body)())
    {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", xorg.server.name.c_str(), 1);
            body();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void ExpectShown(int width, int height)
    {
        Size mode = {}, root = {};
        ASSERT_TRUE(ShownSize(xorg.server.name.c_str(), &mode, &root));
        EXPECT_EQ(mode.width, width);
        EXPECT_EQ(mode.height, height);
        EXPECT_EQ(root.width, width);
        EXPECT_EQ(root.height, height);
    }

    XorgDummy xorg;
};

TEST_F(XorgModes, AFullscreenChangeIsUndoneWhenTheProcessExits)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "800x600 refused");
                  CheckShown(800, 600, "800x600 not shown");
                  std::exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

TEST_F(XorgModes, ARestoreGoesBackToTheFirstMode)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(640, 480) == DISP_CHANGE_SUCCESSFUL, "640x480 refused");
                  CheckShown(640, 480, "640x480 not shown");
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "800x600 refused after 640x480");
                  CheckShown(800, 600, "800x600 not shown");
                  Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "restore failed");
                  CheckShown(1024, 768, "the first mode is not back");
                  Check(ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL, "second restore failed");
                  CheckShown(1024, 768, "a second restore changed the mode");
                  // Leave without the exit-time restore: the explicit one did it.
                  _exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

TEST_F(XorgModes, OnlyModesTheOutputOffersAreTaken)
{
    EXPECT_EQ(RunChild([] {
                  Check(Change(1000, 700) == DISP_CHANGE_BADMODE, "1000x700 is no mode");
                  Check(Change(800, 600, 16) == DISP_CHANGE_BADMODE, "16 bits on a depth-24 screen");
                  Check(Change(800, 600, 32, 200) == DISP_CHANGE_BADMODE, "800x600 at 200 Hz is no mode");
                  CheckShown(1024, 768, "a refused request changed the mode");
                  Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "the current size refused");
                  Check(Change(800, 600, 24, 60) == DISP_CHANGE_SUCCESSFUL, "800x600 at 60 Hz refused");
                  CheckShown(800, 600, "800x600 not shown");
                  Check(Change(800, 600) == DISP_CHANGE_SUCCESSFUL, "the size just set refused");
                  Check(Change(1024, 768) == DISP_CHANGE_SUCCESSFUL, "back to 1024x768 refused");
                  CheckShown(1024, 768, "1024x768 not shown");
                  _exit(0);
              }),
              0);
    ExpectShown(1024, 768);
}

}  // namespace
