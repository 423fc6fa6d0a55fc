#include "platform/dib/bgr_rows.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define DIB_SHUFFLE_LOOPS 1
#endif

// Each pixel is one 4-byte load, a byte swap and one 4-byte store whose top
// byte the next pixel overwrites. The last pixel goes byte by byte, so that
// neither side is touched past the row's end.
template <int pixelBytes>
static void PlainRow(const unsigned char* src, unsigned char* dst, int width)
{
    for (int x = 1; x < width; ++x, src += pixelBytes, dst += 3) {
        uint32_t p;
        memcpy(&p, src, 4);
        p = __builtin_bswap32(p) >> 8;
        memcpy(dst, &p, 4);
    }
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
}

#ifdef DIB_SHUFFLE_LOOPS

// Four pixels a step: a 16-byte load, one shuffle into 12 bytes of R, G, B,
// and a 16-byte store whose last 4 bytes the next step overwrites. The steps
// stop while 16 bytes are still left on both sides; the plain loop ends the
// row.
template <int pixelBytes>
__attribute__((target("ssse3"))) static void ShuffleRow(const unsigned char* src, unsigned char* dst, int width)
{
    const __m128i order = pixelBytes == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1)
                                          : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4, src += 4 * pixelBytes, dst += 12) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(pixels, order));
    }
    PlainRow<pixelBytes>(src, dst, width - x);
}

static struct {
    bool checked;
    bool shuffle;
} rowLoops;

static bool ShuffleInUse()
{
    if (!rowLoops.checked) {
        rowLoops.checked = true;
        rowLoops.shuffle = __builtin_cpu_supports("ssse3");
    }
    return rowLoops.shuffle;
}

BgrRowLoop DibBgrRowLoop(int pixelBytes)
{
    if (ShuffleInUse())
        return pixelBytes == 3 ? ShuffleRow<3> : ShuffleRow<4>;
    return pixelBytes == 3 ? PlainRow<3> : PlainRow<4>;
}

int DibUseShuffleLoops(int use)
{
    rowLoops.checked = true;
    rowLoops.shuffle = use && __builtin_cpu_supports("ssse3");
    return rowLoops.shuffle;
}

#else

BgrRowLoop DibBgrRowLoop(int pixelBytes)
{
    return pixelBytes == 3 ? PlainRow<3> : PlainRow<4>;
}

int DibUseShuffleLoops(int)
{
    return 0;
}

#endif
