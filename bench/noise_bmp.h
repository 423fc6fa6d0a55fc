// The benchmarks' pictures: bottom-up BMPs with a file header whose pixels
// are noise, so that no decoder or filter gains from a pattern.
#ifndef TEXFILTER_BENCH_NOISE_BMP_H
#define TEXFILTER_BENCH_NOISE_BMP_H

#include "tools/bmp_writer.h"

// A side x side picture of 8 (with a full grey table), 24 or 32 bits.
Bytes NoiseBmp(int side, int bits);

#endif
