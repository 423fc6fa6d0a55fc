// system.log: every message goes to the operating system before LogPrint
// returns, so the file shows how far a start got even if the process dies.
#include "app/shell.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

static std::FILE* logStream;

// Bytes in the file so far, and where its last whole line ends: a write
// that fails is cut back to there, so that the file never ends inside a
// line.
static long logLength;
static long logWholeLines;

// Created, or emptied if it exists; null when it cannot be had. Binary
// mode: lines end in a bare line feed on every platform.
static std::FILE* OpenLogFile(const char* fileName)
{
#ifdef _WIN32
    return std::fopen(fileName, "wb");
#else
    // Only a regular file is a log, and a symbolic link is none: one put in
    // a shared folder could have any file of the user's emptied. Opened
    // without waiting, so that a FIFO without a reader fails at once instead
    // of holding the start; emptied only once it is known to be a file.
    int fd = open(fileName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    std::FILE* stream = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) == 0)
        stream = fdopen(fd, "wb");
    if (!stream)
        close(fd);
    return stream;
#endif
}

// The stream's buffer is empty after every flush, failed or not, so nothing
// is written after the cut.
static void CutToWholeLines(std::FILE* stream, long length)
{
#ifdef _WIN32
    _chsize(_fileno(stream), length);
#else
    int cut = ftruncate(fileno(stream), length);
    (void)cut;  // a file that cannot be cut keeps what it got
#endif
}

void LogOpen(const char* fileName)
{
    logStream = OpenLogFile(fileName);
    logLength = logWholeLines = 0;
}

void LogPrint(const char* format, ...)
{
    if (!logStream)
        return;
    va_list args;
    va_start(args, format);
    int written = std::vfprintf(logStream, format, args);
    va_end(args);
    // A log that cannot take a message (a full disk, a file size limit)
    // would keep only pieces of the later ones: logging ends there, at the
    // end of the last line it holds whole.
    if (std::fflush(logStream) != 0 || written < 0 || std::ferror(logStream)) {
        CutToWholeLines(logStream, logWholeLines);
        LogClose();
        return;
    }
    logLength += written;
    size_t length = std::strlen(format);
    if (length > 0 && format[length - 1] == '\n')
        logWholeLines = logLength;
}

void LogClose()
{
    if (logStream) {
        std::fclose(logStream);
        logStream = nullptr;
    }
}
