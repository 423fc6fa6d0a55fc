/*
 * Loads a whole disk file into a heap buffer and passes it to DibDecode, whose status becomes the
 * result. Failures before decoding go through DibRefuse, which stores the reason text and hands
 * back the status to return. The file handle is closed before decoding starts, so it is not held
 * open meanwhile.
 */
#include "platform/dib/dib.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool ReadWhole(HANDLE file, unsigned char* buffer, size_t size)
{
    while (size > 0) {
        // ReadFile counts in a DWORD, so larger sizes go in pieces of at most 1 GiB: 2.5 GiB asks
        // for 1, 1 and 0.5.
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD got = 0;
        // A successful read of zero bytes means end of file; without that test size would stop
        // shrinking and the loop would never end.
        if (!ReadFile(file, buffer, chunk, &got, nullptr) || got == 0)
            return false;
        buffer += got;
        size -= got;
    }
    return true;
}

}

DibStatus DibReadFile(const char* path, RgbImage** image, const char** reason)
{
    *image = nullptr;
    // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS; pipes and
    // devices are not disk files.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return DibRefuse(DIB_CANNOT_OPEN, missing ? "no such file" : "the file cannot be opened", reason);
    }
    LARGE_INTEGER length;
    const char* refusal = nullptr;
    if (GetFileType(file) != FILE_TYPE_DISK)
        refusal = "not a regular file";
    else if (!GetFileSizeEx(file, &length))
        refusal = "the file cannot be examined";
    else if (length.QuadPart <= 0)
        refusal = "the file is empty";
    else if (static_cast<uint64_t>(length.QuadPart) > SIZE_MAX)
        refusal = "the file is larger than memory can address";
    if (refusal != nullptr) {
        CloseHandle(file);
        return DibRefuse(DIB_CANNOT_OPEN, refusal, reason);
    }
    size_t size = static_cast<size_t>(length.QuadPart);
    unsigned char* data = static_cast<unsigned char*>(malloc(size));
    if (data == nullptr) {
        CloseHandle(file);
        return DibRefuse(DIB_OUT_OF_MEMORY, "no memory to read the file into", reason);
    }
    bool read = ReadWhole(file, data, size);
    CloseHandle(file);
    DibStatus status =
        read ? DibDecode(data, size, image, reason) : DibRefuse(DIB_CANNOT_OPEN, "the file could not be read", reason);
    // The image DibDecode made must not point into this buffer.
    free(data);
    return status;
}
