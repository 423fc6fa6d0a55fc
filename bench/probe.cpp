// The benchmark's preload probe: loaded with LD_PRELOAD into texfilter and
// the floor alike, it wraps glXSwapBuffers to stamp when frames are shown,
// a few calls both make at start-up and vfprintf (texfilter's log) to stamp
// how far the start-up is, and counts allocations, into the page that
// BENCH_PROBE_PAGE names (see probe.h). Without that variable it only
// passes the calls on.
#include "bench/probe.h"

#include <GL/glx.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

static uint64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

__attribute__((constructor)) static void MapPage()
{
    const char* path = getenv(BENCH_PROBE_PAGE);
    if (!path)
        return;
    int fd = open(path, O_RDWR);
    if (fd < 0)
        return;
    void* mapped = mmap(nullptr, sizeof(ProbePage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return;
    page = static_cast<ProbePage*>(mapped);
    page->loadedNs = NowNs();
}

static void CountAllocation()
{
    if (page)
        __atomic_fetch_add(&page->allocations, 1, __ATOMIC_RELAXED);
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
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* got = __libc_memalign(alignment, size);
    if (!got && size != 0)
        return ENOMEM;
    *block = got;
    return 0;
}

// The function this library stands in front of.
template <typename Function>
static Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

static void Stamp(uint64_t* milestone)
{
    if (!*milestone)
        *milestone = NowNs();
}

extern "C" Display* XOpenDisplay(const char* name)
{
    static auto next = Next<Display* (*)(const char*)>("XOpenDisplay");
    Display* display = next(name);
    if (page)
        Stamp(&page->connectedNs);
    return display;
}

extern "C" GLXContext glXCreateNewContext(Display* display, GLXFBConfig config, int type, GLXContext share, Bool direct)
{
    static auto next = Next<GLXContext (*)(Display*, GLXFBConfig, int, GLXContext, Bool)>("glXCreateNewContext");
    if (page)
        Stamp(&page->contextNs);
    return next(display, config, type, share, direct);
}

extern "C" void glTexImage2D(GLenum target, GLint level, GLint format, GLsizei width, GLsizei height, GLint border,
                             GLenum pixelFormat, GLenum type, const void* pixels)
{
    static auto next =
        Next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    if (page)
        Stamp(&page->uploadNs);
    next(target, level, format, width, height, border, pixelFormat, type, pixels);
}

static void AddStep(const char* text)
{
    if (!page || page->steps >= kProbeSteps)
        return;
    ProbePage::Step& step = page->step[page->steps++];
    step.ns = NowNs();
    strncpy(step.format, text, sizeof step.format - 1);
}

extern "C" int vfprintf(FILE* stream, const char* format, va_list arguments)
{
    AddStep(format);
    static auto next = Next<int (*)(FILE*, const char*, va_list)>("vfprintf");
    return next(stream, format, arguments);
}

// texfilter's first GLX call that loads the driver: a step of its own, so
// that the driver's loading and the choice of a format are told apart.
extern "C" GLXFBConfig* glXGetFBConfigs(Display* display, int screen, int* count)
{
    static auto next = Next<GLXFBConfig* (*)(Display*, int, int*)>("glXGetFBConfigs");
    GLXFBConfig* configs = next(display, screen, count);
    AddStep("(GLX's configs fetched, the driver loaded)");
    return configs;
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static auto next = Next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    next(display, drawable);
    if (!page)
        return;
    uint64_t ns = NowNs();
    if (page->swaps == 0)
        page->firstSwapNs = ns;
    page->lastSwapNs = ns;
    __atomic_store_n(&page->swaps, page->swaps + 1, __ATOMIC_RELEASE);
    // The frame goes to the server before the process ends.
    if (page->exitAfterFirstSwap) {
        XFlush(display);
        _exit(0);
    }
}
