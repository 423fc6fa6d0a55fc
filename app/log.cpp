// system.log: every message goes to the operating system before LogPrint
// returns, so the file shows how far a start got even if the process dies.
#include "app/shell.h"

#include <cstdarg>
#include <cstdio>

static std::FILE* logStream;

void LogOpen(const char* fileName)
{
    // Binary mode: lines end in a bare line feed on every platform.
    logStream = std::fopen(fileName, "wb");
}

void LogPrint(const char* format, ...)
{
    if (!logStream)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logStream, format, args);
    va_end(args);
    std::fflush(logStream);
}

void LogClose()
{
    if (logStream) {
        std::fclose(logStream);
        logStream = nullptr;
    }
}
