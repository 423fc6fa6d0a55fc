#include "platform/dib/pixels.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include "platform/dib/available_memory.h"

#include <sys/mman.h>
#endif

// A large picture's block asks for huge pages where the system grants them
// on request: writing a fresh block costs a page fault per 4 KiB otherwise,
// which for a 48 MB picture is more than decoding it.
unsigned char* DibAllocatePixels(size_t size)
{
#ifdef __linux__
    // Linux grants a block that it cannot back and kills the process that
    // writes it; a block the memory cannot hold is refused here instead, as
    // Windows refuses it when it is asked for.
    if (size > DibAvailableMemory())
        return nullptr;
#endif
    unsigned char* block = static_cast<unsigned char*>(malloc(size));
#ifdef MADV_HUGEPAGE
    const uintptr_t hugePage = uintptr_t(2) << 20;
    uintptr_t first = (reinterpret_cast<uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(hugePage - 1);
    if (block != nullptr && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
    return block;
}
