// GetPrivateProfileIntA: the INI file's text is parsed the way the Win32
// profile reader does it, the file itself is read here.
#include "profile.h"

#include <cstdio>
#include <string>

// Win32 reads the whole file; a file this large is no configuration file, and
// is treated as unreadable rather than half read.
static const long maxProfileBytes = 4L * 1024 * 1024;

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

static std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

static bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    return true;
}

// The next line of `text` (LF, CR LF or CR alone end a line); advances `text`.
static std::string_view NextLine(std::string_view* text)
{
    size_t end = text->find_first_of("\r\n");
    std::string_view line = text->substr(0, end);
    if (end == std::string_view::npos) {
        text->remove_prefix(text->size());
    } else {
        size_t skip = (*text)[end] == '\r' && end + 1 < text->size() && (*text)[end + 1] == '\n' ? 2 : 1;
        text->remove_prefix(end + skip);
    }
    return line;
}

static int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// The leading integer of a value as Win32 converts it: one sign, then "0x",
// "0o" or "0b" for hexadecimal, octal or binary, else decimal (a leading zero
// does not mean octal); it stops at the first character that is no digit,
// and wraps at 32 bits. No digits at all is 0.
static UINT LeadingInteger(std::string_view value)
{
    size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
        negative = value[at] == '-';
        ++at;
    }
    unsigned base = 10;
    if (at + 1 < value.size() && value[at] == '0') {
        char prefix = value[at + 1];
        base = prefix == 'x' || prefix == 'X' ? 16 : prefix == 'o' || prefix == 'O' ? 8
             : prefix == 'b' || prefix == 'B' ? 2 : 10;
        if (base != 10)
            at += 2;
    }
    uint32_t result = 0;
    for (; at < value.size(); ++at) {
        int digit = DigitValue(value[at]);
        if (digit >= static_cast<int>(base))
            break;
        result = result * base + static_cast<uint32_t>(digit);
    }
    return negative ? 0u - result : result;
}

UINT ProfileInt(std::string_view text, std::string_view section, std::string_view key, int defaultValue)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bool inSection = false;
    while (!text.empty()) {
        std::string_view line = Trim(NextLine(&text));
        if (!line.empty() && line.front() == '[') {
            size_t close = line.rfind(']');
            if (close == std::string_view::npos)
                continue;
            // Only the first section of this name is searched, as Win32 does.
            if (inSection)
                break;
            inSection = SameName(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection)
            continue;
        size_t equals = line.find('=');
        if (!SameName(Trim(line.substr(0, equals)), key))
            continue;
        // A key line without '=' has an empty value.
        std::string_view value = equals == std::string_view::npos ? std::string_view() : Trim(line.substr(equals + 1));
        // Win32 drops one pair of quotes around a value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.empty())
            return static_cast<UINT>(defaultValue);
        return LeadingInteger(value);
    }
    return static_cast<UINT>(defaultValue);
}

// Win32 paths use '\' as a separator; Linux only knows '/'.
static std::string LinuxPath(const char* path)
{
    std::string result(path);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

// The file's text into `text`; false when it cannot be read.
static bool ReadProfileFile(const char* path, std::string* text)
{
    std::FILE* file = std::fopen(LinuxPath(path).c_str(), "rb");
    if (!file)
        return false;
    bool ok = true;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (text->size() + got > static_cast<size_t>(maxProfileBytes)) {
            ok = false;
            break;
        }
        text->append(chunk, got);
    }
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    return ok;
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR path)
{
    std::string text;
    if (!section || !key || !path || !ReadProfileFile(path, &text))
        return static_cast<UINT>(defaultValue);
    return ProfileInt(text, section, key, defaultValue);
}
