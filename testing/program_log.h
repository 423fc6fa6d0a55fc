// The program's log as the tests, `make pictures` and the benchmark read
// it: lines against printf-style patterns, the pixel format it chose, and
// waiting for a line to come.
#ifndef TEXFILTER_TESTING_PROGRAM_LOG_H
#define TEXFILTER_TESTING_PROGRAM_LOG_H

// GoogleTest before any X header (see xserver.h).
#include <gtest/gtest.h>

#include "testing/polling.h"
#include "testing/spawn.h"

#include <string>
#include <vector>

// The log split after each line feed; a last piece without one is kept.
std::vector<std::string> SplitLines(const std::string& text);
// A printf-style pattern against one line: %d matches a signed integer,
// %f a decimal number, %s any text (also empty); the rest must be equal.
int LineMatches(const std::string& pattern, const std::string& line);
// Each pattern against the line at the same place; a failure names the
// first line that differs.
testing::AssertionResult LinesMatch(const std::vector<std::string>& lines, const std::vector<std::string>& patterns);
// 1 when text ends exactly with tail.
int EndsWith(const std::string& text, const std::string& tail);

// The numbers of "...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)".
struct ChosenFormat {
    int number = 0, bpp = 0, zbuffer = 0, stencil = 0;
};
// Finds the line in the log; 1 when it is there and parses.
int ParseChosenFormat(const std::string& log, ChosenFormat* format);

// Polls the file until it contains text; 1 when it does. Gives up early when
// the process has exited and the text still is not there.
int WaitForFileText(const std::string& path, const std::string& text, ProgramProcess* process,
                    int timeoutMs = kDefaultTimeoutMs);

#endif
