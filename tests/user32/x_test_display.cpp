// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "tests/user32/x_test_display.h"

#include "platform/x11/connection.h"

namespace {

// The process's server and the test's connection, then the layer's.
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
        if (layerInProcess) {
            ASSERT_NE(X11Connection(), nullptr);
        }
    }

private:
    // Static because it runs while the base is being constructed, before this class's own members
    // exist.
    static XServerOptions Options(const char* windowManager)
    {
        XServerOptions options;
        options.windowManager = windowManager;
        return options;
    }

    bool layerInProcess;
};

}  // namespace

int RunXTests(int argc, char** argv, bool layerInProcess, const char* windowManager)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XTestEnvironment(layerInProcess, windowManager));
    return RUN_ALL_TESTS();
}
