// Test builds only: TEXFILTER_FAULT names the call that fails
// ("wglMakeCurrent"), or "generic" / "generic-accelerated" for the format;
// several names are separated by commas. TEXFILTER_BOX_RECORD names a file
// that receives every message box.
#include "platform/faults/faults.h"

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
    size_t length = std::strlen(call);
    for (const char* name = FaultSetting(); *name;) {
        const char* end = std::strchr(name, ',');
        size_t nameLength = end ? static_cast<size_t>(end - name) : std::strlen(name);
        if (nameLength == length && std::strncmp(name, call, length) == 0)
            return 1;
        name += nameLength + (end ? 1 : 0);
    }
    return 0;
}

int FaultGenericFormat()
{
    if (FaultInjected("generic"))
        return 1;
    if (FaultInjected("generic-accelerated"))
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
