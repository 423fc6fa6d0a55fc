// system.log: every message goes to the operating system before LogPrint
// returns, so the file shows how far a start got even if the process dies.
#include "app/shell.h"

#include <cstdarg>
#include <cstdio>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

static std::FILE* logStream;

// Created, or emptied if it exists; null when it cannot be had. Binary
// mode: lines end in a bare line feed on every platform.
static std::FILE* OpenLogFile(const char* fileName)
{
#ifdef _WIN32
    return std::fopen(fileName, "wb");
#else
    // Only a regular file is a log. Opened without waiting, so that a FIFO
    // without a reader fails at once instead of holding the start; emptied
    // only once it is known to be a file.
    int fd = open(fileName, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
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

void LogOpen(const char* fileName)
{
    logStream = OpenLogFile(fileName);
}

void LogPrint(const char* format, ...)
{
    if (!logStream)
        return;
    va_list args;
    va_start(args, format);
    int written = std::vfprintf(logStream, format, args);
    va_end(args);
    // A log that cannot take a message (a full disk, a file size limit) would
    // keep only pieces of the later ones: logging ends there.
    if (std::fflush(logStream) != 0 || written < 0)
        LogClose();
}

void LogClose()
{
    if (logStream) {
        std::fclose(logStream);
        logStream = nullptr;
    }
}
