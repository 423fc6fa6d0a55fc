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

#endif
