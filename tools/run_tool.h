// Running one of our tools from another: the pictures run the reference, and
// the tests run both.
#ifndef TEXFILTER_TOOLS_RUN_TOOL_H
#define TEXFILTER_TOOLS_RUN_TOOL_H

#include <string>
#include <vector>

// Runs argv[0] (looked up on PATH when it has no slash) with these arguments
// in dir, with DISPLAY set to display, the variables of env ("NAME=value")
// set, and no standard input, and waits for it. What it printed, standard output and
// error together, goes to output. Its exit code; 128 + the signal for one
// killed by a signal; -1 when it could not be started.
int RunTool(const std::vector<std::string>& argv, const std::string& dir, const std::string& display,
            std::string* output, const std::vector<std::string>& env = {});

#endif
