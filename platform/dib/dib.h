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

// DibDecode, DibDecodeFetched and DibReadFile take reason last: where it is
// not null, *reason is null after a success, or else names the check that
// refused the file, in a fixed text such as "pixel data runs past the end of
// the file" (never allocated, so that refusing for want of memory needs
// none). The status picks what the user is shown; the reason is for tools
// and tests.

// Decodes a whole file held in memory; reads nothing outside data[0, size).
DibStatus DibDecode(const unsigned char* data, size_t size, RgbImage** image, const char** reason = nullptr);

// Reads up to size bytes of a file at offset into buffer; returns how many
// it read, fewer only where the file ends.
typedef size_t (*DibFetch)(void* file, uint64_t offset, size_t size, unsigned char* buffer);

// A file's headers and colour table lie in its first dibHeadBytes.
const size_t dibHeadBytes = 2048;

// Decodes a file of `size` bytes read through fetch, without holding it
// whole: the first bytes, then the pixel data as the rows need it. A file
// that changes meanwhile is decoded as read or refused like any other;
// nothing is read past what fetch gives, nor asked for past size.
DibStatus DibDecodeFetched(size_t size, DibFetch fetch, void* file, RgbImage** image, const char** reason = nullptr);

// Decodes a regular, non-empty file. Anything else (missing, a directory, a
// FIFO, a device) is DIB_CANNOT_OPEN, found without waiting on the file.
DibStatus DibReadFile(const char* path, RgbImage** image, const char** reason = nullptr);

// The text shown for a failure; the open failure names the path.
std::string DibStatusText(DibStatus status, const char* path);

// Sets *reason to why, where reason is not null, and returns status: each
// check's refusal in one line.
DibStatus DibRefuse(DibStatus status, const char* why, const char** reason);

// Reads the file, or shows the failure's text in an error box owned by the
// focus window and returns null.
RgbImage* LoadDibImage(const char* path);

#endif
