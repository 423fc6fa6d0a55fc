/*
 * Reads a BMP file into an image the caller receives; a failure shows a modal error box and
 * returns null.
 */
#include "platform/dib/dib.h"

#include "platform/win32.h"

RgbImage* LoadDibImage(const char* path)
{
    RgbImage* image = nullptr;
    DibStatus status = DibReadFile(path, &image);
    if (status != DIB_OK) {
        MessageBoxA(GetFocus(), DibStatusText(status, path).c_str(), "Error", MB_OK | MB_ICONERROR);
        return nullptr;
    }
    return image;
}
