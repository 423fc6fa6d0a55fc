// The device-independent bitmap (BMP) loader: decodes a file or a block of
// memory into packed RGB rows, bottom row first.
#ifndef TEXFILTER_PLATFORM_DIB_DIB_H
#define TEXFILTER_PLATFORM_DIB_DIB_H

#include <cstddef>
#include <cstdint>
#include <string>

// The record and its pixel block (width * height * 3 bytes of R, G, B) are
// two malloc blocks; the caller frees both with free.
struct RgbImage {
    int width;
    int height;
    unsigned char* pixels;
};

enum DibStatus {
    DIB_OK = 0,
    DIB_CANNOT_OPEN,
    DIB_UNKNOWN_FORMAT,
    DIB_OUT_OF_MEMORY,
    DIB_CONVERSION_ERROR,
};

// Decodes a whole file held in memory; reads nothing outside data[0, size).
DibStatus DibDecode(const unsigned char* data, size_t size, RgbImage** image);

// Reads up to size bytes of a file at offset into buffer; returns how many
// it read, fewer only where the file ends.
typedef size_t (*DibFetch)(void* file, uint64_t offset, size_t size, unsigned char* buffer);

// A file's headers and colour table lie in its first dibHeadBytes.
const size_t dibHeadBytes = 2048;

// Decodes a file of `size` bytes read through fetch, without holding it
// whole: the first bytes, then the pixel data as the rows need it. A file
// that changes meanwhile is decoded as read or refused like any other;
// nothing is read past what fetch gives.
DibStatus DibDecodeFetched(size_t size, DibFetch fetch, void* file, RgbImage** image);

// Decodes a regular, non-empty file. Anything else (missing, a directory, a
// FIFO, a device) is DIB_CANNOT_OPEN, found without waiting on the file.
DibStatus DibReadFile(const char* path, RgbImage** image);

// The text shown for a failure; the open failure names the path.
std::string DibStatusText(DibStatus status, const char* path);

// Reads the file, or shows the failure's text in an error box owned by the
// focus window and returns null.
RgbImage* LoadDibImage(const char* path);

#endif
