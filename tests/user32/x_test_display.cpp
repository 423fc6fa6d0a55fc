// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "tests/user32/x_test_display.h"

#include "platform/x11/connection.h"
#include "testing/xclient.h"
#include "testing/xserver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

// The process's server, and the test's own connection to it.
class XTestEnvironment : public XServerEnvironment {
public:
    XTestEnvironment(bool layerInProcess, const char* windowManager)
        : XServerEnvironment(Options(windowManager)), layerInProcess(layerInProcess)
    {
    }

    void SetUp() override
    {
        XServerEnvironment::SetUp();
        if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped())
            return;
        display = OpenTestDisplay(server.name);
        ASSERT_NE(display, nullptr) << "cannot open " << server.name;
        if (layerInProcess) {
            ASSERT_NE(X11Connection(), nullptr);
        }
    }

    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        display = nullptr;
        XServerEnvironment::TearDown();
    }

    Display* display = nullptr;

private:
    static XServerOptions Options(const char* windowManager)
    {
        XServerOptions options;
        options.windowManager = windowManager;
        return options;
    }

    bool layerInProcess;
};

XTestEnvironment* testX = nullptr;

}  // namespace

int RunXTests(int argc, char** argv, bool layerInProcess, const char* windowManager)
{
    ::testing::InitGoogleTest(&argc, argv);
    testX = new XTestEnvironment(layerInProcess, windowManager);
    ::testing::AddGlobalTestEnvironment(testX);
    return RUN_ALL_TESTS();
}

Display* TestDisplay()
{
    return testX->display;
}

const std::string& TestServerName()
{
    return testX->server.name;
}
