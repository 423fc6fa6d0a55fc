// The ideal views that the filters are measured against, computed on the
// processor from the picture and the view's matrices alone, so that they are
// the same whichever driver draws the filters.
//
// The picture is taken as it is stored: each texel a square of one colour,
// repeated across the quad's plane as the filters' wrap repeats it, and all
// averaging is of the stored values. Two kernels weigh it on the screen:
//
//   box      the pixel's own square: the average of the picture over the
//            pixel, every texel weighted by the area of the pixel it covers,
//            cut exactly as polygons (no samples, so no error of its own);
//   Lanczos  a jinc windowed by the central lobe of a jinc stretched to the
//            radius of its second zero, 2.233 pixels, around the pixel's
//            centre: wider than any filter under test and no Gaussian. It is
//            integrated over the picture in cells that never straddle a
//            texel's edge, so that within a cell only the smooth kernel
//            varies: each texel cut into cells no longer on the screen than
//            kSampleSpacing / density pixels each way, each cell sampled at
//            the two-point Gauss-Legendre points each way (a texel under
//            kSmallTexel pixels at its cells' centres alone), each sample
//            weighted by its area on the screen. It is computed again with
//            four times the samples (twice the cells each way), and the mean
//            difference of the two is its own error.
#ifndef TEXFILTER_TOOLS_IDEAL_H
#define TEXFILTER_TOOLS_IDEAL_H

#include "tools/workers.h"

#include <string>
#include <vector>

// The picture's texels, row 0 the bottom row as the loader gives them.
struct Texels {
    int width = 0;
    int height = 0;
    const unsigned char* rgb = nullptr;
};

// Where a quad lies on the screen: the projective map from its picture's
// texel coordinates (u to the right, v up, the quad spanning 0..width and
// 0..height) to screen coordinates in pixels (x to the right, y down, pixel
// (px, py) covering px..px + 1 and py..py + 1): screen (x, y) = (X / W, Y / W)
// for (X, Y, W) = map * (u, v, 1).
struct QuadOnScreen {
    double map[3][3];
};

// The program's projection as gluPerspective builds it (column-major, as
// OpenGL keeps it), and a quad's model-view as the program's DrawFrame builds
// it: the move to (x, 0, distance), then the turns about X and Y.
void PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar, double matrix[16]);
void QuadModelView(float x, float distance, int angleX, int angleY, double matrix[16]);
// The quad drawn with these matrices into a viewport of the window's size.
QuadOnScreen QuadMap(const double projection[16], const double modelView[16], int pictureWidth, int pictureHeight,
                     int windowWidth, int windowHeight);

// The longest side of the Lanczos reference's cells on the screen at
// density 1, in pixels; the size of a texel on the screen under which its
// cells take their centres alone; and the own error that a reference must
// stay under (mean difference per channel, 0 to 255, from four times the
// samples).
const double kSampleSpacing = 1.0;
const double kSmallTexel = 0.125;
const double kOwnErrorBound = 0.25;
const double kLanczosRadius = 2.2331305943;

struct IdealView {
    int width = 0;
    int height = 0;
    // Per pixel: the quad (0 left, 1 right) that wholly covers the pixel's
    // square, or -1. Only those pixels are measured.
    std::vector<signed char> quadOf;
    // Three channels a pixel, 0 to 255 (the Lanczos kernel's negative lobes
    // may take it a little beyond). box covers every pixel, a partly covered
    // one against black; the Lanczos values hold for the measured pixels.
    std::vector<float> box;
    std::vector<float> lanczos;
    std::vector<float> lanczosDenser;  // four times the cells
    int density = 1;
    // Over the measured pixels: the picture's texels per pixel, along the
    // direction in which a pixel covers most of them.
    double fewestTexels = 0.0;
    double mostTexels = 0.0;
};

// Both references of a view of the two quads; the work is shared out among
// the workers, with the same result for any number of them.
IdealView ComputeIdeal(const Texels& texels, const QuadOnScreen quads[2], int width, int height, int density,
                       Workers& workers);

// FNV-1a over the bits of both references and of which pixels are
// measured, in hexadecimal.
std::string IdealDigest(const IdealView& view);

// The mean absolute difference per channel between two references over the
// measured pixels (0 where there are none).
double MeanDifference(const IdealView& view, const std::vector<float>& a, const std::vector<float>& b);

#endif
