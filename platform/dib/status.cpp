/*
 * Maps statuses to message text, and lets a failing caller set its reason and return its status in
 * one statement.
 */
#include "platform/dib/dib.h"

std::string DibStatusText(DibStatus status, const char* path)
{
    switch (status) {
    case DIB_OK:
        return std::string();
    case DIB_CANNOT_OPEN:
        return std::string("Failed to open DIB file ") + path + ".\n";
    case DIB_UNKNOWN_FORMAT:
        return "Unknown DIB file format.";
    case DIB_OUT_OF_MEMORY:
        return "Out of memory.";
    // Shares the text after the switch with any value that has no case.
    case DIB_CONVERSION_ERROR:
        break;
    }
    return "Image file conversion error.";
}

DibStatus DibRefuse(DibStatus status, const char* why, const char** reason)
{
    if (reason != nullptr)
        *reason = why;
    return status;
}
