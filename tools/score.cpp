/*
 * Averages a frame's distance from a reference over the pixels that lie in the wanted quad,
 * leaving zeros when there are none.
 */
#include "tools/score.h"

#include <cmath>

Score ScoreFrame(const IdealView& view, const std::vector<float>& reference, const unsigned char* rgba, int quad)
{
    Score score;
    double absoluteSum = 0.0;
    long farOff = 0;
    for (size_t p = 0; p < view.quadOf.size(); ++p) {
        if (view.quadOf[p] < 0 || (quad >= 0 && view.quadOf[p] != quad))
            continue;
        bool far = false;
        for (int c = 0; c < 3; ++c) {
            // Channels off by 30, 0 and 33 add 63 to the sum, a mean of 21, and count the pixel
            // once as far off.
            double off = std::abs(rgba[p * 4 + c] - static_cast<double>(reference[p * 3 + c]));
            absoluteSum += off;
            far = far || off > kFarOff;
        }
        ++score.pixels;
        farOff += far;
    }
    if (score.pixels) {
        score.meanError = absoluteSum / (3.0 * score.pixels);
        score.farOffShare = static_cast<double>(farOff) / score.pixels;
    }
    return score;
}
