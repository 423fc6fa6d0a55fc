/*
 * Turns the reference tool's printed lines back into numbers and looks them up by filter and
 * quads. Parsing starts from an empty report, so nothing of an earlier one survives.
 */
#include "tools/reference_report.h"

#include <cstdio>
#include <sstream>

int ParseReferenceReport(const std::string& text, ReferenceReport* report)
{
    *report = ReferenceReport();
    bool haveView = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (std::sscanf(line.c_str(), "# view angleX %d angleY %d distance %lf size %dx%d", &report->angleX,
                        &report->angleY, &report->distance, &report->width, &report->height) == 5) {
            haveView = true;
            continue;
        }
        FilterError error;
        std::istringstream words(line);
        std::string rest;
        // Exactly five fields make an error line: "X both 900 3.25 0.0100" is taken, while a sixth
        // word or a leading # rules it out.
        if (words >> error.filter >> error.quads >> error.pixels >> error.meanError >> error.farOffShare &&
            !(words >> rest) && error.filter[0] != '#')
            report->errors.push_back(error);
    }
    return haveView && !report->errors.empty();
}

const FilterError* FindError(const ReferenceReport& report, const std::string& filter, const std::string& quads)
{
    for (const FilterError& error : report.errors) {
        if (error.filter == filter && error.quads == quads)
            return &error;
    }
    // The pointer leads into report.errors, so it holds only while that vector is unchanged.
    return nullptr;
}
