// The fixture of the tests that need real resolution changes: the program
// on a private Xorg with the dummy driver, which starts at 1024x768 on one
// monitor and also offers 800x600 and 640x480, and can be given more
// monitors. Skipped where that server cannot start.
#ifndef TEXFILTER_TESTS_E2E_XORG_PROGRAM_TEST_H
#define TEXFILTER_TESTS_E2E_XORG_PROGRAM_TEST_H

#include "tests/e2e/harness.h"

#include "testing/xorg_dummy.h"

#include <string>

class XorgProgramTest : public ProgramTest {
protected:
    XServerOptions ServerOptions() const override;
    // Also writes a test picture and checks that the screen is in its
    // first mode.
    void SetUp() override;

    // The size of the screen's current configuration as XRandR reports it,
    // checked against the root window's; "WxH".
    std::string ScreenSize();
    // Polls ScreenSize until it is `size`; what it was last.
    std::string WaitForScreenSize(const std::string& size);

    // Gives the server the monitors of `layout`; a layout without monitors
    // leaves the one it starts with.
    void ArrangeMonitors(const DummyLayout& layout);
    // What the monitors show (DescribeMonitors); polled until it is `wanted`,
    // what it was last.
    std::string Monitors() { return DescribeMonitors(display); }
    std::string WaitForMonitors(const std::string& wanted);

    std::string IniPath() const { return RealPath(runDir) + "\\main.ini"; }
};

#endif
