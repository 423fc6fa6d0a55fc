// The page errors.md and the table errors-by-angle.csv, written from what
// the reference tool printed: every number on them is one of its numbers.
#ifndef TEXFILTER_TOOLS_ERRORS_PAGE_H
#define TEXFILTER_TOOLS_ERRORS_PAGE_H

#include "tools/reference_report.h"

#include <string>
#include <vector>

// How a second driver's frame of a filter differs from the first driver's.
struct FrameChange {
    long pixels = 0;  // with any channel different
    int most = 0;     // the largest difference of a channel
};

// A view with its own section.
struct PageView {
    std::string title;  // "First frame: no key pressed"
    ReferenceReport report;
    std::vector<std::string> files;    // its pictures
    std::vector<FrameChange> changes;  // by filter, for a second driver's view
};

// Views one step of angle apart.
struct AngleSweep {
    std::string name;         // the CSV's first column: "tilt-near"
    std::string description;  // "tilted 0 to 74 degrees at distance -5.5"
    std::vector<ReferenceReport> views;
};

struct Page {
    std::string where;  // where it ran: "a private Xvfb"
    std::vector<PageView> views;
    // The same views drawn by a second driver ("softpipe"), when one was
    // measured.
    std::string otherDriver;
    std::vector<PageView> otherViews;
    std::vector<AngleSweep> sweeps;
    std::string csvFile;
    std::string plotFile;
};

// How the numbers are written: a mean error with two decimals, a share as
// a percentage with one.
std::string Fixed(double value);
std::string Percent(double share);

// The table of a view over both quads: a row a filter, a column pair a
// reference.
std::string ErrorTable(const ReferenceReport& report);
// The same for each quad on its own.
std::string QuadTable(const ReferenceReport& report);
// A row a view of the sweeps: the view, then each filter's mean error and
// share over 32 against each reference.
std::string AngleCsv(const std::vector<AngleSweep>& sweeps);
std::string ErrorsPage(const Page& page);

#endif
