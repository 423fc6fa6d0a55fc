// A piece of a test run in a forked child, so that what it changes in the
// process (limits, the driver's state, a window class registered once) stays
// out of the test; the child sends back what it found as bytes.
#ifndef TEXFILTER_TESTING_CHILD_H
#define TEXFILTER_TESTING_CHILD_H

#include <functional>
#include <string>
#include <sys/types.h>

// Runs work in a child and puts what it returned into output, as much of it
// as arrived. 1 when the child wrote all of it and exited with 0.
int RunInChild(const std::function<std::string()>& work, std::string* output);

// In a child just forked from `test` to run a server or a window manager:
// it is ended with the test's process, also when that one aborts or is
// killed and cannot stop it. The child leaves at once should the test have
// gone already.
void EndWithTheTest(pid_t test);

#endif
