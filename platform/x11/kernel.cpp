// KERNEL32: the module handle and the current directory.
#include "../win32.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

// The program is the one module; its handle only has to be a stable,
// non-null value.
static char moduleRecord;

HMODULE WINAPI GetModuleHandleA(LPCSTR name)
{
    return name ? nullptr : reinterpret_cast<HMODULE>(&moduleRecord);
}

// Win32: the length copied, without the terminating zero; when the buffer is
// too small, the size it needs, with the zero, and the buffer is untouched;
// 0 on failure.
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    std::string path(256, '\0');
    while (!getcwd(&path[0], path.size())) {
        if (errno != ERANGE || path.size() >= (1u << 20))
            return 0;
        path.resize(path.size() * 2);
    }
    DWORD length = static_cast<DWORD>(std::strlen(path.c_str()));
    if (!buffer || size <= length)
        return length + 1;
    std::memcpy(buffer, path.c_str(), length + 1);
    return length;
}
