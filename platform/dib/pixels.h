// The loader's own allocation of a picture's pixel block, shared with the
// decoding benchmark so that its floor costs the same page faults.
#ifndef TEXFILTER_PLATFORM_DIB_PIXELS_H
#define TEXFILTER_PLATFORM_DIB_PIXELS_H

#include <cstddef>

// A malloc block of size bytes, freed with free; null when it cannot be had,
// or when the memory could not back it once written.
unsigned char* DibAllocatePixels(size_t size);

#endif
