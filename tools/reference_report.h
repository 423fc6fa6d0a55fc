// What the reference tool prints, read back: the pictures label their
// comparisons with it, and the tests check it.
#ifndef TEXFILTER_TOOLS_REFERENCE_REPORT_H
#define TEXFILTER_TOOLS_REFERENCE_REPORT_H

#include <string>
#include <vector>

// One filter over both quads ("both") or one of them ("left", "right").
struct FilterError {
    std::string filter;
    std::string quads;
    long pixels = 0;           // wholly inside a quad
    double meanError = 0.0;    // per channel, 0 to 255
    double farOffShare = 0.0;  // of the pixels, with a channel more than 32 off
};

struct ReferenceReport {
    int angleX = 0;
    int angleY = 0;
    double distance = 0.0;
    int width = 0;
    int height = 0;
    std::vector<FilterError> errors;
};

// 1 when the text holds the view line and at least one error line; other
// lines (a driver's warnings) are passed over.
int ParseReferenceReport(const std::string& text, ReferenceReport* report);
// The line for this filter and quads; null when there is none.
const FilterError* FindError(const ReferenceReport& report, const std::string& filter,
                             const std::string& quads = "both");

#endif
