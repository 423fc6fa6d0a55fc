// The row loops of 24- and 32-bit pictures: B, G, R (and an unused byte)
// to R, G, B. A byte-shuffle loop does it where the processor has SSSE3, a
// plain loop elsewhere; neither touches either side past the row's end.
#ifndef TEXFILTER_PLATFORM_DIB_BGR_ROWS_H
#define TEXFILTER_PLATFORM_DIB_BGR_ROWS_H

typedef void (*BgrRowLoop)(const unsigned char* src, unsigned char* dst, int width);

// The loop for pixels of 3 or 4 bytes; width is at least 1.
BgrRowLoop DibBgrRowLoop(int pixelBytes);

// For the tests and the benchmark: 0 makes the plain loops decode, 1 the
// shuffle loops where the processor has them. 1 when the shuffle loops are
// then in use.
int DibUseShuffleLoops(int use);

#endif
