// The INI parser behind GetPrivateProfileIntA, kept apart from file access so
// its results can be checked on plain strings.
#ifndef TEXFILTER_PLATFORM_WIN32_PROFILE_H
#define TEXFILTER_PLATFORM_WIN32_PROFILE_H

#include "platform/win32.h"

#include <string>
#include <string_view>

// The value of `key` in `section` of the INI text, read as the Win32 profile
// reader reads an integer; `defaultValue` when the key is absent or its value
// is empty.
UINT ProfileInt(std::string_view text, std::string_view section, std::string_view key, int defaultValue);

// A file's bytes as the text that ProfileInt reads: UTF-16LE with its
// byte-order mark as 8-bit text, any other file as it is.
std::string ProfileText(std::string bytes);

#endif
