/*
 * Cuts a log into lines that keep their line feeds and checks them against printf-style patterns
 * with a small backtracking matcher. LinesMatch and ParseChosenFormat both judge a line through
 * LineMatches, so the pattern for a finished line must end in a line feed too. WaitForFileText
 * searches the raw file text instead, and watches the process while it polls.
 */
#include "testing/program_log.h"

#include "testing/files.h"

#include <algorithm>
#include <cstdio>

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        // The line feed goes with its line: "a\nb" gives "a\n" and "b", and a text that ends in a
        // line feed gives no empty last piece.
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Consumes digits at text[*j]; true when there was at least one.
static bool SkipDigits(const std::string& text, size_t* j)
{
    size_t start = *j;
    while (*j < text.size() && IsDigit(text[*j]))
        ++*j;
    return *j > start;
}

// Matches the pattern from i against the text from j, and both must end together. Only %s has
// several lengths to choose from, so it alone recurses; everything else advances in place or
// fails.
static bool MatchFrom(const std::string& pattern, size_t i, const std::string& text, size_t j)
{
    while (i < pattern.size()) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            char conversion = pattern[i + 1];
            i += 2;
            if (conversion == 's') {
                // Any text within the line: try every length, longest first.
                size_t lineEnd = text.find('\n', j);
                if (lineEnd == std::string::npos)
                    lineEnd = text.size();
                // The test compares before it decrements, so end starts one too high and the loop
                // stops safely at j = 0. For "%s\n" against "ab\n" it first tries end = 2, where
                // the line feed matches; the last try, end = j, is the empty text.
                for (size_t end = lineEnd + 1; end-- > j;) {
                    if (MatchFrom(pattern, i, text, end))
                        return true;
                }
                return false;
            }
            if (conversion == 'd' || conversion == 'f') {
                if (j < text.size() && text[j] == '-')
                    ++j;
                if (!SkipDigits(text, &j))
                    return false;
                // The fraction may be absent, but a point must have a digit after it: %f takes
                // "12" and "-12.5" and fails on "12.".
                if (conversion == 'f' && j < text.size() && text[j] == '.') {
                    ++j;
                    if (!SkipDigits(text, &j))
                        return false;
                }
                continue;
            }
            if (conversion != '%')
                return false;
            if (j >= text.size() || text[j] != '%')
                return false;
            ++j;
            continue;
        }
        if (j >= text.size() || text[j] != pattern[i])
            return false;
        ++i;
        ++j;
    }
    return j == text.size();
}

int LineMatches(const std::string& pattern, const std::string& line)
{
    return MatchFrom(pattern, 0, line, 0) ? 1 : 0;
}

static std::string Shown(const std::string& line)
{
    std::string shown;
    for (char c : line) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else
            shown += c;
    }
    if (shown.size() > 200)
        shown = shown.substr(0, 200) + "...";
    return "\"" + shown + "\"";
}

testing::AssertionResult LinesMatch(const std::vector<std::string>& lines, const std::vector<std::string>& patterns)
{
    // Counting to the longer list makes a missing or an extra line a failure too, reported as the
    // end of the log on the shorter side.
    size_t count = std::max(lines.size(), patterns.size());
    for (size_t n = 0; n < count; ++n) {
        if (n < lines.size() && n < patterns.size() && LineMatches(patterns[n], lines[n]))
            continue;
        return testing::AssertionFailure()
               << "line " << n + 1 << ": expected "
               << (n < patterns.size() ? Shown(patterns[n]) : std::string("the end of the log")) << ", got "
               << (n < lines.size() ? Shown(lines[n]) : std::string("the end of the log"));
    }
    return testing::AssertionSuccess();
}

int EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int ParseChosenFormat(const std::string& log, ChosenFormat* format)
{
    static const char pattern[] = "...choosed PFD=%d (bpp=%d zbuffer=%d stencil=%d)\n";
    for (const std::string& line : SplitLines(log)) {
        if (line.compare(0, 15, "...choosed PFD=") != 0)
            continue;
        // sscanf returns 4 once the last number is read, whatever follows it. Matching first makes
        // sure the closing parenthesis and line feed are there, so a line cut short is refused.
        if (!LineMatches(pattern, line))
            return 0;
        return std::sscanf(line.c_str(), pattern, &format->number, &format->bpp, &format->zbuffer, &format->stencil) ==
               4;
    }
    return 0;
}

int WaitForFileText(const std::string& path, const std::string& text, ProgramProcess* process, int timeoutMs)
{
    bool found = false;
    WaitUntil(
        [&] {
            // Whether the process still runs is asked before the file is
            // read, so the last read sees everything a process that ended
            // wrote.
            bool running = process && ProcessRunning(process);
            found = ReadTextFile(path).find(text) != std::string::npos;
            return found || (process && !running);
        },
        timeoutMs);
    // WaitUntil also returns 1 when the process has ended without writing the text, so the answer
    // is found, not its result.
    return found;
}
