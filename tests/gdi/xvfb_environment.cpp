// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "xvfb_environment.h"

#include "x11/x11_internal.h"
#include "xserver.h"

#include <cstdlib>

namespace {

class XvfbEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartXvfb(&server)) << "Xvfb did not start";
        setenv("DISPLAY", server.name.c_str(), 1);
    }
    void TearDown() override { StopXServer(&server); }

private:
    XServer server;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

HWND NewTestWindow(int width, int height)
{
    Display* display = X11Connection();
    if (!display)
        return nullptr;
    HWND window = new HWND__{};
    window->xid = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, 0, 0);
    window->clientWidth = width;
    window->clientHeight = height;
    return window;
}

void DeleteTestWindow(HWND window)
{
    if (Display* display = X11Connection())
        XDestroyWindow(display, window->xid);
    delete window;
}
