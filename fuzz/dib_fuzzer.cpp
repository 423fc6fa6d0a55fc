// libFuzzer entry: decodes the input as a whole BMP file held in memory.
#include "platform/dib/dib.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RgbImage* image = nullptr;
    if (DibDecode(data, size, &image) == DIB_OK) {
        free(image->pixels);
        free(image);
    }
    return 0;
}
