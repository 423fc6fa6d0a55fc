/*
 * Compares what two runs left behind and reports the first disagreement or a measure of it. Logs
 * are split into lines and walked in step, with looser rules for three kinds of line picked by
 * their prefix and plain equality for the rest. Screens are compared pixel by pixel, either into a
 * text for a failure message or into a yes or no for differences confined to outlines, and a frame
 * can be reduced to a hash. The functions keep no state between calls, and the image comparisons
 * check the sizes first because their loops index both screens by one set of bounds.
 */
#include "tests/wine/comparison.h"

#include "tests/wine/wine.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// These must match the log letter for letter: a line whose prefix is not recognised in both logs
// falls through to the exact comparison in LogsAgree.
const char kPathLine[] = "...trying to use : ";
const char kFormatLine[] = "...choosed PFD=";
const char kExtensionLine[] = "Supported extensions: ";

bool Begins(const std::string& line, const char* start)
{
    // compare() clamps the length to the line's end, so a line shorter than the prefix is simply
    // unequal.
    return line.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// The line with the format number left out.
std::string WithoutFormatNumber(const std::string& line)
{
    // For example, "...choosed PFD=12 x" becomes "...choosed PFD= x". With no space after the
    // number the line comes back whole, and the number then counts in the comparison.
    size_t number = std::char_traits<char>::length(kFormatLine);
    size_t end = line.find(' ', number);
    return end == std::string::npos ? line : line.substr(0, number) + line.substr(end);
}

std::set<std::string> Words(const std::string& line)
{
    // The line must already be known to begin with kExtensionLine, since substr throws when the
    // start lies past the end. The set drops order and repeats, so neither can make two strings
    // differ.
    std::istringstream in(line.substr(std::char_traits<char>::length(kExtensionLine)));
    std::set<std::string> words;
    std::string word;
    while (in >> word)
        words.insert(word);
    return words;
}

// "" when Wine's extension string is the driver's plus names of WGL.
std::string ExtensionDifference(const std::string& linuxLine, const std::string& wineLine)
{
    std::set<std::string> linuxWords = Words(linuxLine), wineWords = Words(wineLine);
    std::string difference;
    for (const std::string& word : linuxWords) {
        if (!wineWords.count(word))
            difference += " missing under Wine: " + word + ";";
    }
    for (const std::string& word : wineWords) {
        if (!linuxWords.count(word) && !Begins(word, "WGL_"))
            difference += " only under Wine: " + word + ";";
    }
    // Reading by words swallows the line feed, so a line cut off at its end would otherwise pass.
    // Both lines are non-empty here because both matched the prefix.
    if (linuxLine.back() != '\n' || wineLine.back() != '\n')
        difference += " the line does not end in a line feed;";
    return difference;
}

std::string Shown(const std::string& line)
{
    std::string shown = line.size() > 200 ? line.substr(0, 200) + "..." : line;
    if (!shown.empty() && shown.back() == '\n')
        shown.replace(shown.size() - 1, 1, "\\n");
    return "\"" + shown + "\"";
}

}  // namespace

testing::AssertionResult LogsAgree(const std::string& linuxLog, const std::string& wineLog, const std::string& runDir)
{
    const std::vector<std::string> linuxLines = SplitLines(linuxLog), wineLines = SplitLines(wineLog);
    // The log joins directory and file name with a backslash in both builds, hence one after the
    // Linux path too.
    const std::string linuxPath = RealPath(runDir) + "\\main.ini";
    const std::string winePath = WinePath(RealPath(runDir)) + "\\main.ini";
    // Running to the longer log's end makes a missing tail a failure; the two checks below also
    // keep both indexes in range.
    for (size_t n = 0; n < std::max(linuxLines.size(), wineLines.size()); ++n) {
        const std::string at = "line " + std::to_string(n + 1) + ": ";
        if (n >= linuxLines.size())
            return testing::AssertionFailure()
                   << at << "the Linux log has ended, the Wine log goes on with " << Shown(wineLines[n]);
        if (n >= wineLines.size())
            return testing::AssertionFailure()
                   << at << "the Wine log has ended, the Linux log goes on with " << Shown(linuxLines[n]);
        const std::string& linuxLine = linuxLines[n];
        const std::string& wineLine = wineLines[n];
        if (Begins(linuxLine, kPathLine) && Begins(wineLine, kPathLine)) {
            // Each line is held to its own expected path, because the two are never equal to each
            // other.
            if (linuxLine != kPathLine + linuxPath + "\n" || wineLine != kPathLine + winePath + "\n")
                return testing::AssertionFailure() << at << "the paths tried should be " << linuxPath << " and "
                                                   << winePath << ": " << Shown(linuxLine) << ", " << Shown(wineLine);
        } else if (Begins(linuxLine, kFormatLine) && Begins(wineLine, kFormatLine)) {
            if (WithoutFormatNumber(linuxLine) != WithoutFormatNumber(wineLine))
                return testing::AssertionFailure() << at << "another format granted: " << Shown(linuxLine)
                                                   << " under Linux, " << Shown(wineLine) << " under Wine";
        } else if (Begins(linuxLine, kExtensionLine) && Begins(wineLine, kExtensionLine)) {
            std::string difference = ExtensionDifference(linuxLine, wineLine);
            if (!difference.empty())
                return testing::AssertionFailure() << at << "the extension strings differ:" << difference;
        } else if (linuxLine != wineLine) {
            return testing::AssertionFailure()
                   << at << Shown(linuxLine) << " under Linux, " << Shown(wineLine) << " under Wine";
        }
    }
    return testing::AssertionSuccess();
}

// "#rrggbb".
static std::string Colour(uint32_t pixel)
{
    // Room for "#", six digits and the terminator: 0x12 gives "#000012".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(pixel));
    return text;
}

std::string ImageDifference(const ScreenGrab& expected, const ScreenGrab& actual)
{
    if (expected.width != actual.width || expected.height != actual.height) {
        return "the size is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", not " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    long count = 0;
    // The box starts inside out, so the first differing pixel sets all four sides. Differences at
    // (5, 2) and (3, 7) give (3, 2) to (5, 7), and the first reported is (5, 2), as rows are
    // scanned from the top.
    int left = expected.width, top = expected.height, right = -1, bottom = -1;
    std::ostringstream first;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) == actual.At(x, y))
                continue;
            if (count++ == 0)
                first << "(" << x << ", " << y << ") is " << Colour(actual.At(x, y)) << ", not "
                      << Colour(expected.At(x, y));
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (count == 0)
        return "";
    std::ostringstream out;
    out << count << " pixels differ, from (" << left << ", " << top << ") to (" << right << ", " << bottom
        << "); the first " << first.str();
    return out.str();
}

static bool IsBackground(uint32_t pixel)
{
    return pixel == 0;
}

// Background and lit pixels both among the pixel and its eight neighbours.
static bool OnOutline(const ScreenGrab& image, int x, int y)
{
    // The neighbourhood is clipped at the screen's border, so a corner pixel is judged by four
    // pixels instead of nine.
    bool background = false, lit = false;
    for (int j = std::max(y - 1, 0); j <= std::min(y + 1, image.height - 1); ++j) {
        for (int i = std::max(x - 1, 0); i <= std::min(x + 1, image.width - 1); ++i) {
            if (IsBackground(image.At(i, j)))
                background = true;
            else
                lit = true;
        }
    }
    return background && lit;
}

// Equal screens also give 1, and screens of different sizes give 0. The outline is looked for in
// `expected` alone, so a black pixel well inside a lit area of `actual` is refused, as is a lit
// pixel that merely changes colour.
int DiffersOnlyOnOutlines(const ScreenGrab& expected, const ScreenGrab& actual, int most)
{
    if (expected.width != actual.width || expected.height != actual.height)
        return 0;
    int count = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            uint32_t want = expected.At(x, y), got = actual.At(x, y);
            if (want == got)
                continue;
            // The count is raised before the test, so exactly `most` differences pass: with 16,
            // the seventeenth returns 0.
            if (++count > most || IsBackground(want) == IsBackground(got) || !OnOutline(expected, x, y))
                return 0;
        }
    }
    return 1;
}

uint64_t FrameHash(const ScreenGrab& frame)
{
    // FNV-1a over whole words, with the high bits folded back down so that
    // a change in one word reaches every bit of the hash.
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint32_t word) {
        hash ^= word;
        hash *= 1099511628211ull;
        hash ^= hash >> 29;
    };
    // The size goes in first, so that a 2x3 and a 3x2 screen with the same pixel sequence start
    // from different states.
    mix(static_cast<uint32_t>(frame.width));
    mix(static_cast<uint32_t>(frame.height));
    for (uint32_t pixel : frame.pixels)
        mix(pixel);
    return hash;
}
