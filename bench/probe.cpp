// The benchmark's preload probe: loaded with LD_PRELOAD into texfilter and
// the floor alike, it wraps glXSwapBuffers to stamp when frames are shown
// and counts allocations, into the page that BENCH_PROBE_PAGE names (see
// probe.h). Without that variable it only passes the calls on.
#include "bench/probe.h"

#include <GL/glx.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

static ProbePage* page;

__attribute__((constructor)) static void MapPage()
{
    const char* path = getenv(BENCH_PROBE_PAGE);
    if (!path) return;
    int fd = open(path, O_RDWR);
    if (fd < 0) return;
    void* mapped = mmap(nullptr, sizeof(ProbePage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) page = static_cast<ProbePage*>(mapped);
}

static void CountAllocation()
{
    if (page) __atomic_fetch_add(&page->allocations, 1, __ATOMIC_RELAXED);
}

extern "C" void* malloc(size_t size) noexcept
{
    CountAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept
{
    CountAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept
{
    CountAllocation();
    return __libc_realloc(block, size);
}

extern "C" void* memalign(size_t alignment, size_t size) noexcept
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** block, size_t alignment, size_t size) noexcept
{
    CountAllocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* got = __libc_memalign(alignment, size);
    if (!got && size != 0) return ENOMEM;
    *block = got;
    return 0;
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    typedef void (*Swap)(Display*, GLXDrawable);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(display, drawable);
    if (!page) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ns = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    if (page->swaps == 0) page->firstSwapNs = ns;
    page->lastSwapNs = ns;
    __atomic_store_n(&page->swaps, page->swaps + 1, __ATOMIC_RELEASE);
    // The frame goes to the server before the process ends.
    if (page->exitAfterFirstSwap) {
        XFlush(display);
        _exit(0);
    }
}
