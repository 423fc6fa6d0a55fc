// What KERNEL32's current directory gives the rest of the layer: the
// directory itself and Win32 paths turned into Linux ones.
#ifndef TEXFILTER_PLATFORM_WIN32_KERNEL_H
#define TEXFILTER_PLATFORM_WIN32_KERNEL_H

#include <string>
#include <string_view>

// The process's current directory; "" when it cannot be had.
std::string KernelCurrentDirectory();

// A Win32 path as Linux names it: every '\' becomes '/', except in a leading
// part equal to currentDirectory. GetCurrentDirectoryA gave that part as the
// directory's own name, so a '\' in it is a character of a name ("a\b" is one
// directory), and turning it would name another directory.
std::string KernelLinuxPath(std::string_view path, std::string_view currentDirectory);

#endif
