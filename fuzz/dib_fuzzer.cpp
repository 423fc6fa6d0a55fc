// libFuzzer entry: decodes the input as a whole BMP file held in memory, then
// as a file read a piece at a time, headers first and rows in batches, which
// must give the same outcome, reason and pixels; then as a file that loses
// its second half after its size was taken, which is decoded as read or
// refused. Reading past the size the reader was given aborts.
#include "platform/dib/dib.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct FuzzFile {
    const uint8_t* data;
    size_t holds;    // what the file holds when it is read
    size_t claimed;  // its size when it was opened
};

size_t FetchFuzzFile(void* file, uint64_t offset, size_t size, unsigned char* buffer)
{
    const FuzzFile* fuzz = static_cast<const FuzzFile*>(file);
    if (offset > fuzz->claimed || size > fuzz->claimed - offset)
        abort();
    if (offset >= fuzz->holds)
        return 0;
    size_t got = std::min<size_t>(size, fuzz->holds - offset);
    memcpy(buffer, fuzz->data + offset, got);
    return got;
}

bool SameImage(const RgbImage* a, const RgbImage* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->width == b->width && a->height == b->height &&
           memcmp(a->pixels, b->pixels, size_t(a->width) * size_t(a->height) * 3) == 0;
}

bool SameReason(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

void Free(RgbImage* image)
{
    if (image == nullptr)
        return;
    free(image->pixels);
    free(image);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RgbImage* image = nullptr;
    const char* reason = nullptr;
    DibStatus status = DibDecode(data, size, &image, &reason);

    // An empty file is refused by the file reader before it is decoded.
    if (size > 0) {
        FuzzFile whole = {data, size, size};
        RgbImage* fetched = nullptr;
        const char* fetchedReason = nullptr;
        DibStatus fetchedStatus = DibDecodeFetched(size, FetchFuzzFile, &whole, &fetched, &fetchedReason);
        if (fetchedStatus != status || !SameReason(fetchedReason, reason) || !SameImage(fetched, image))
            abort();
        Free(fetched);

        FuzzFile halved = {data, size / 2, size};
        DibDecodeFetched(size, FetchFuzzFile, &halved, &fetched);
        Free(fetched);
    }
    Free(image);
    return 0;
}
