/*
 * Fills the pixel bytes from a xorshift generator with a fixed nonzero start, so the same side and
 * depth give the same noise on each run.
 */
#include "bench/noise_bmp.h"

Bytes NoiseBmp(int side, int bits)
{
    BmpHeader h;
    h.width = side;
    h.height = side;
    h.bitCount = uint16_t(bits);
    if (bits == 8) {
        for (int i = 0; i < 256; ++i)
            h.table.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    Bytes pixels(size_t(side) * side * (bits / 8));
    uint32_t x = 2463534242u;
    for (unsigned char& p : pixels) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p = x >> 24;
    }
    return WriteBmp(h, pixels);
}
