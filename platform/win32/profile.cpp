// GetPrivateProfileIntA: the INI file's text is parsed the way the Win32
// profile reader does it, the file itself is read here.
#include "platform/win32/profile.h"

#include "platform/win32/kernel.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Win32 reads the whole file. Past this many bytes a file is no configuration
// file: its first bytes are read and the rest is ignored, so that a huge file
// takes neither the machine's memory nor a long wait.
static const size_t maxProfileBytes = size_t(16) << 20;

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
        base = prefix == 'x' || prefix == 'X'   ? 16
               : prefix == 'o' || prefix == 'O' ? 8
               : prefix == 'b' || prefix == 'B' ? 2
                                                : 10;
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

std::string ProfileText(std::string bytes)
{
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE')
        return bytes;
    // UTF-16LE, turned into 8-bit text as Win32 does for the profile calls
    // that take 8-bit strings. Names and numbers are ASCII; any other
    // character becomes '?', a surrogate pair one '?'. A last odd byte is no
    // character.
    std::string text;
    text.reserve(bytes.size() / 2);
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        unsigned unit = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < bytes.size()) {
            unsigned next = static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8;
            if (next >= 0xDC00 && next < 0xE000)
                at += 2;
        }
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return text;
}

// The program asks for six keys of one file in a row: the file's text is
// kept with what identifies its version, and read again only when the file
// changes. One thread: no lock.
struct ProfileCache {
    std::string path;  // empty: nothing kept
    struct stat version;
    bool settled;  // the version tells any later change apart
    std::string text;
};

static ProfileCache profileCache;

static bool SameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

static bool Before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Up to `limit` bytes of the file into `bytes`; false on a read error.
// Read straight into the string: a buffer of that size on the stack would
// not fit a small one (`ulimit -s`).
static bool ReadAtMost(int fd, size_t limit, std::string* bytes)
{
    const size_t chunk = 65536;
    while (bytes->size() < limit) {
        size_t have = bytes->size();
        size_t want = std::min(chunk, limit - have);
        bytes->resize(have + want);
        ssize_t got = read(fd, &(*bytes)[have], want);
        bytes->resize(have + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    return true;
}

// The text of the file at this Linux path, or null when it is no regular
// file or cannot be read; valid until the next call.
static const std::string* ProfileTextOf(const std::string& path)
{
    struct stat now;
    if (stat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) {
        profileCache.path.clear();
        return nullptr;
    }
    if (profileCache.settled && profileCache.path == path && SameVersion(now, profileCache.version))
        return &profileCache.text;
    profileCache.path.clear();
    // Non-blocking, so that a FIFO put in the file's place since the stat
    // cannot hold the start; the descriptor's own stat decides.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A file's change time comes from this clock. A change after this moment
    // gets a later time than any version older than it; a version of this
    // very tick could be followed by a change that keeps its times, so it is
    // read again next time.
    struct timespec start;
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    struct stat version;
    std::string bytes;
    bool read = fstat(fd, &version) == 0 && S_ISREG(version.st_mode) && ReadAtMost(fd, maxProfileBytes, &bytes);
    close(fd);
    if (!read)
        return nullptr;
    profileCache.text = ProfileText(std::move(bytes));
    profileCache.version = version;
    profileCache.settled = Before(version.st_ctim, start);
    profileCache.path = path;
    return &profileCache.text;
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR path)
{
    if (!section || !key || !path)
        return static_cast<UINT>(defaultValue);
    const std::string* text = ProfileTextOf(KernelLinuxPath(path, KernelCurrentDirectory()));
    if (!text)
        return static_cast<UINT>(defaultValue);
    return ProfileInt(*text, section, key, defaultValue);
}
