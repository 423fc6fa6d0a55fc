/*
 * Turns a view's measurements into text lines and reads such text back into the same structures.
 * While parsing, a view line opens a new report and the lines after it fill the last one opened,
 * so their order matters. The labels in the print formats and in the parser must stay the same
 * word for word, or a line is silently passed over.
 */
#include "tools/reference_report.h"

#include <sstream>

void PrintReport(std::FILE* out, const ReferenceReport& report)
{
    // Nine significant digits bring any float back unchanged when the text is parsed.
    std::fprintf(out, "# view angleX %d angleY %d distance %.9g size %dx%d\n", report.angleX, report.angleY,
                 report.distance, report.width, report.height);
    std::fprintf(out, "# renderer %s\n", report.renderer.c_str());
    std::fprintf(out, "# texels per pixel %.2f to %.2f\n", report.fewestTexels, report.mostTexels);
    std::fprintf(out, "# box exact; lanczos density %d own-error %.4f\n", report.density, report.ownError);
    std::fprintf(out, "# references digest %s\n", report.digest.c_str());
    std::fprintf(out, "# filter quads pixels box-mean box-over-32 lanczos-mean lanczos-over-32\n");
    for (const FilterError& e : report.errors) {
        std::fprintf(out, "%s %s %ld %.2f %.4f %.2f %.4f\n", e.filter.c_str(), e.quads.c_str(), e.pixels,
                     e.box.meanError, e.box.farOffShare, e.lanczos.meanError, e.lanczos.farOffShare);
    }
}

int ParseReferenceReports(const std::string& text, std::vector<ReferenceReport>* reports)
{
    reports->clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        ReferenceReport view;
        if (std::sscanf(line.c_str(), "# view angleX %d angleY %d distance %lf size %dx%d", &view.angleX, &view.angleY,
                        &view.distance, &view.width, &view.height) == 5) {
            reports->push_back(view);
            continue;
        }
        if (reports->empty())
            continue;
        ReferenceReport& report = reports->back();
        const std::string rendererTag = "# renderer ", digestTag = "# references digest ";
        if (line.compare(0, rendererTag.size(), rendererTag) == 0) {
            report.renderer = line.substr(rendererTag.size());
            continue;
        }
        if (line.compare(0, digestTag.size(), digestTag) == 0) {
            report.digest = line.substr(digestTag.size());
            continue;
        }
        if (std::sscanf(line.c_str(), "# texels per pixel %lf to %lf", &report.fewestTexels, &report.mostTexels) == 2)
            continue;
        if (std::sscanf(line.c_str(), "# box exact; lanczos density %d own-error %lf", &report.density,
                        &report.ownError) == 2)
            continue;
        // A result line must be exactly seven words: two names, a whole number and four decimals,
        // as in "nearest both 45962 46.28 0.5512 48.80 0.5601". An eighth word or a leading #
        // rejects it.
        FilterError error;
        std::istringstream words(line);
        std::string rest;
        if (words >> error.filter >> error.quads >> error.pixels >> error.box.meanError >> error.box.farOffShare >>
                error.lanczos.meanError >> error.lanczos.farOffShare &&
            !(words >> rest) && error.filter[0] != '#')
            report.errors.push_back(error);
    }
    // ownError starts at -1, so it is still negative here if the density line was absent. The
    // reports stay filled even when 0 is returned.
    for (const ReferenceReport& report : *reports) {
        if (report.errors.empty() || report.ownError < 0.0)
            return 0;
    }
    return !reports->empty();
}

const FilterError* FindError(const ReferenceReport& report, const std::string& filter, const std::string& quads)
{
    // The first match wins. The pointer goes into report.errors, so it dies with the report and
    // may dangle once that list grows.
    for (const FilterError& error : report.errors) {
        if (error.filter == filter && error.quads == quads)
            return &error;
    }
    return nullptr;
}
