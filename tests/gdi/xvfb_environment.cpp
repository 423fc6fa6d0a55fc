// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "xvfb_environment.h"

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
    static ATOM testClass = 0;
    if (!testClass) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "gdi test";
        testClass = RegisterClassA(&wc);
    }
    return CreateWindowExA(0, "gdi test", "gdi test", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}
