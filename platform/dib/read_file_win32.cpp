#include "platform/dib/dib.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool ReadWhole(HANDLE file, unsigned char* buffer, size_t size)
{
    while (size > 0) {
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(file, buffer, chunk, &got, nullptr) || got == 0) return false;
        buffer += got;
        size -= got;
    }
    return true;
}

}

DibStatus DibReadFile(const char* path, RgbImage** image)
{
    *image = nullptr;
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; pipes and
    // devices are not disk files.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return DIB_CANNOT_OPEN;
    LARGE_INTEGER length;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) || length.QuadPart <= 0 ||
        static_cast<uint64_t>(length.QuadPart) > SIZE_MAX) {
        CloseHandle(file);
        return DIB_CANNOT_OPEN;
    }
    size_t size = static_cast<size_t>(length.QuadPart);
    unsigned char* data = static_cast<unsigned char*>(malloc(size));
    if (data == nullptr) {
        CloseHandle(file);
        return DIB_OUT_OF_MEMORY;
    }
    bool read = ReadWhole(file, data, size);
    CloseHandle(file);
    DibStatus status = read ? DibDecode(data, size, image) : DIB_CANNOT_OPEN;
    free(data);
    return status;
}
