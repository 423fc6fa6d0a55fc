// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "tests/gdi/xvfb_environment.h"

#include "testing/xserver.h"

namespace {

// Namespace-scope initialization registers the environment before main runs any test. gtest then
// owns the object, so nothing here may delete it.
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new XServerEnvironment);

}  // namespace

HWND NewTestWindow(int width, int height)
{
    static ATOM testClass = 0;
    // One registration serves every window of the process; a registration that returned 0 is tried
    // again on the next call.
    if (!testClass) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "gdi test";
        testClass = RegisterClassA(&wc);
    }
    return CreateWindowExA(0, "gdi test", "gdi test", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}
