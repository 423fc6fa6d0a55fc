// How far a frame that a driver drew is from a reference of the same view:
// the numbers of the tables.
#ifndef TEXFILTER_TOOLS_SCORE_H
#define TEXFILTER_TOOLS_SCORE_H

#include "tools/ideal.h"

#include <vector>

// A pixel is far off when a channel is more than this many levels off.
const int kFarOff = 32;

struct Score {
    long pixels = 0;           // measured: wholly inside a quad
    double meanError = 0.0;    // absolute difference per channel, 0 to 255
    double farOffShare = 0.0;  // of the pixels, with a channel more than kFarOff off
};

// The frame against one of the view's references (view.box, view.lanczos)
// over the pixels of one quad (0 left, 1 right) or of both (-1). rgba holds
// the frame at the view's size, four bytes a pixel with the alpha unread,
// rows top first.
Score ScoreFrame(const IdealView& view, const std::vector<float>& reference, const unsigned char* rgba, int quad);

#endif
