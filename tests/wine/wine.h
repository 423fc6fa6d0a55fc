// The Windows build under Wine, for the tests that hold it against the
// Linux build: the build's files, a prefix for each test, and what a message
// box says, read through Win32 under Wine and through X for the Linux build.
#ifndef TEXFILTER_TESTS_WINE_WINE_H
#define TEXFILTER_TESTS_WINE_WINE_H

// The harness before Xlib (see harness.h).
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct WindowsBuild {
    std::string arch;          // "win64" or "win32"
    std::string loader;        // the Wine loader that runs it
    std::string exe;           // its texfilter.exe
    std::string boxTexts;      // its box_texts.exe
    std::string objdump;       // the cross binutils' objdump for its format
    std::string prefixRecord;  // names the prefix that this test run made
};
// The build that this test executable is about (from its compile
// definitions, in build.cpp).
const WindowsBuild& ThisWindowsBuild();

// Why the build is not there to be tested, "" when it is: `make test` makes
// it before it runs the tests, a plain build with the tests does not.
std::string WhyNoWindowsBuild(const WindowsBuild& build);
// Why Wine cannot run the build on this machine, "" when it can: the build
// is missing, or a loader (the 32-bit one comes with packages of the i386
// architecture).
std::string WhyWineCannotRun(const WindowsBuild& build);
// The prefix that this test run made, from the record; "" when none.
std::string RunPrefix(const WindowsBuild& build);

// Makes `clone` a prefix of its own with the contents of `prefix`. Wine's
// binaries and locale tables, which it only reads, are hard links where the
// file system allows it; everything else is copied.
testing::AssertionResult ClonePrefix(const std::string& prefix, const std::string& clone);
// The variables of a run in the prefix.
std::vector<std::string> WineEnvironment(const std::string& prefix);
// Ends the prefix's server and with it every process still running in it.
void EndWinePrefix(const std::string& prefix);

// The Windows path of a Linux one, as Wine's drive Z: (the root) gives it.
std::string WinePath(const std::string& path);

// A message box as a program reads it: its caption and the texts of its
// controls (the message, the button), sorted.
struct BoxTexts {
    std::string caption;
    std::vector<std::string> texts;
    bool operator==(const BoxTexts& o) const { return caption == o.caption && texts == o.texts; }
};
std::ostream& operator<<(std::ostream& out, const BoxTexts& box);

// Through Win32, with box_texts.exe in the prefix of the program that shows
// the box.
testing::AssertionResult ReadBoxUnderWine(const WindowsBuild& build, const std::string& prefix,
                                          const std::string& display, const std::string& caption, BoxTexts* box);
// Through X: the box window's name and those of its children.
BoxTexts ReadBoxFromX(Display* display, Window box);

#endif
