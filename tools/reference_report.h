// What the reference tool prints, and reading it back: the pictures label
// their comparisons with it and tabulate it, and the tests check it. A view
// is a block of lines:
//
//   # view angleX -60 angleY 0 distance -5.49999952 size 640x480
//   # renderer llvmpipe (LLVM 15.0.6, 256 bits); OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6
//   # texels per pixel 1.52 to 8.11
//   # box exact; lanczos density 1 own-error 0.0312
//   # references digest 5f0c2a9e81d3b447
//   # filter quads pixels box-mean box-over-32 lanczos-mean lanczos-over-32
//   nearest both 45962 46.28 0.5512 48.80 0.5601
//   nearest left 22981 ...
#ifndef TEXFILTER_TOOLS_REFERENCE_REPORT_H
#define TEXFILTER_TOOLS_REFERENCE_REPORT_H

#include <cstdio>
#include <string>
#include <vector>

// One filter against one reference.
struct KernelError {
    double meanError = 0.0;    // per channel, 0 to 255
    double farOffShare = 0.0;  // of the pixels, with a channel more than 32 off
};

// One filter over both quads ("both") or one of them ("left", "right").
struct FilterError {
    std::string filter;
    std::string quads;
    long pixels = 0;  // wholly inside a quad
    KernelError box;
    KernelError lanczos;
};

struct ReferenceReport {
    int angleX = 0;
    int angleY = 0;
    double distance = 0.0;
    int width = 0;
    int height = 0;
    std::string renderer;       // the driver's GL_RENDERER, and "OpenGL " and its GL_VERSION
    double fewestTexels = 0.0;  // texels per pixel, along the direction of most
    double mostTexels = 0.0;
    int density = 0;         // of the Lanczos reference's cells
    double ownError = -1.0;  // of the Lanczos reference, against four times the cells
    std::string digest;      // of both references' values: equal digests, equal references
    std::vector<FilterError> errors;
};

// The lines of one view, as the tool prints them.
void PrintReport(std::FILE* out, const ReferenceReport& report);
// Every view in the text, in order; other lines (a driver's warnings) are
// passed over. 1 when there is at least one and every view has its own
// error and at least one error line.
int ParseReferenceReports(const std::string& text, std::vector<ReferenceReport>* reports);
// The line for this filter and quads; null when there is none.
const FilterError* FindError(const ReferenceReport& report, const std::string& filter,
                             const std::string& quads = "both");

#endif
