// Test builds only: TEXFILTER_FAULT names the call that fails
// ("wglMakeCurrent"), or "generic" / "generic-accelerated" for the format;
// TEXFILTER_BOX_RECORD names a file that receives every message box.
#include "faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* FaultSetting()
{
    const char* value = std::getenv("TEXFILTER_FAULT");
    return value ? value : "";
}

int FaultInjected(const char* call)
{
    return std::strcmp(FaultSetting(), call) == 0;
}

int FaultGenericFormat()
{
    if (std::strcmp(FaultSetting(), "generic") == 0)
        return 1;
    if (std::strcmp(FaultSetting(), "generic-accelerated") == 0)
        return 2;
    return 0;
}

// One record per box: the caption, a 0x1F, the text, a 0x1E.
void FaultRecordMessageBox(const char* caption, const char* text)
{
    const char* path = std::getenv("TEXFILTER_BOX_RECORD");
    if (!path)
        return;
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fprintf(file, "%s\x1f%s\x1e", caption ? caption : "", text ? text : "");
        std::fclose(file);
    }
}
