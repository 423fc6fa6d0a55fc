// A piece of a test run in a forked child, so that what it changes in the
// process (limits, the driver's state, a window class registered once, the
// display mode) stays out of the test, and a piece that aborts or hangs
// ends only itself. The child hands back its exit code, what the piece put
// into its report, and where asked what it wrote to standard error. The
// test may do its part meanwhile (answer the message box the piece shows):
//
//   PieceInChild box;
//   ASSERT_TRUE(StartInChild([](std::string*) { return MessageBoxA(...); }, &box));
//   ... press Return in the box ...
//   EXPECT_EQ(EndOfChild(&box).exitCode, IDOK);
#ifndef TEXFILTER_TESTING_CHILD_H
#define TEXFILTER_TESTING_CHILD_H

#include "testing/spawn.h"

#include <functional>
#include <string>

// How long a piece may run before it is killed: a sanitizer build is slow.
const int kChildTimeoutMs = 60000;

struct ChildEnd {
    // What the piece returned, 128 + the signal that ended the child, -1
    // when it could not start or was killed after the timeout; 125 when its
    // report could not be sent whole.
    int exitCode = -1;
    std::string report;
    std::string errors;  // its standard error, where it was kept
};

// A piece started and not yet ended.
struct PieceInChild {
    ProgramProcess process;
    int report = -1;  // our ends of its pipes
    int errors = -1;
};

// Forks a child that runs piece and exits with what it returns, once its
// report has been sent. Its standard error comes back too with keepErrors,
// else it is the test's. It is killed should the test's process end first.
// 1 when it runs.
int StartInChild(const std::function<int(std::string* report)>& piece, PieceInChild* child, bool keepErrors = false);
// Takes in what it sends until it has ended, killing it after timeoutMs.
ChildEnd EndOfChild(PieceInChild* child, int timeoutMs = kChildTimeoutMs);

// For a piece whose result is its report alone: runs work in a child and
// puts what it returned into report, as much of it as arrived. 1 when the
// child sent all of it and ended normally.
int RunInChild(const std::function<std::string()>& work, std::string* report);

#endif
