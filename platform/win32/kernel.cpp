// KERNEL32: the module handle and the current directory.
#include "platform/win32/kernel.h"

#include "platform/win32.h"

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

std::string KernelCurrentDirectory()
{
    std::string path(256, '\0');
    while (!getcwd(&path[0], path.size())) {
        if (errno != ERANGE || path.size() >= (1u << 20))
            return std::string();
        path.resize(path.size() * 2);
    }
    path.resize(std::strlen(path.c_str()));
    return path;
}

std::string KernelLinuxPath(std::string_view path, std::string_view currentDirectory)
{
    size_t kept = 0;
    // The directory is the leading part only where a name of its own ends:
    // "/tmp/a" is not the start of "/tmp/ab\main.ini".
    if (!currentDirectory.empty() && path.substr(0, currentDirectory.size()) == currentDirectory &&
        (path.size() == currentDirectory.size() || currentDirectory.back() == '/' ||
         path[currentDirectory.size()] == '\\' || path[currentDirectory.size()] == '/'))
        kept = currentDirectory.size();
    std::string result(path);
    for (size_t i = kept; i < result.size(); ++i)
        if (result[i] == '\\')
            result[i] = '/';
    return result;
}

// Win32: the length copied, without the terminating zero; when the buffer is
// too small, the size it needs, with the zero, and the buffer is untouched;
// 0 on failure.
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    std::string path = KernelCurrentDirectory();
    if (path.empty())
        return 0;
    DWORD length = static_cast<DWORD>(path.size());
    if (!buffer || size <= length)
        return length + 1;
    std::memcpy(buffer, path.c_str(), length + 1);
    return length;
}
