// The program's loop polls: while nothing happens it asks PeekMessageA
// again and again, so a look at an empty queue must cost no allocation.
// Every allocation of the process is counted here, the X libraries' too.

// Before the X headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "platform/x11/x_windows.h"
#include "tests/user32/x_test_display.h"

#include <cstddef>

namespace {

volatile long allocations;

}  // namespace

#ifdef __SANITIZE_ADDRESS__
// The sanitizer owns malloc; it tells its hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

static void CountMalloc(const volatile void*, size_t)
{
    allocations = allocations + 1;
}

static void IgnoreFree(const volatile void*)
{
}

static void CountAllocations()
{
    __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
}
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size)
{
    allocations = allocations + 1;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    allocations = allocations + 1;
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    allocations = allocations + 1;
    return __libc_realloc(block, size);
}
}

static void CountAllocations()
{
}
#endif

namespace {

TEST(Idle, PeekingAtAnEmptyQueueAllocatesNothing)
{
    CountAllocations();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "OpenGL Test";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "OpenGL Test", "OpenGL Test", WS_CAPTION | WS_SYSMENU, 10, 10, 200,
                                  150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // The server's answers to the map (exposure, focus, placement) may come
    // late on a loaded machine: wait for all of them, then take them in.
    XSync(X11Connection(), False);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);

    long before = allocations;
    ASSERT_GT(before, 0) << "allocations are not counted";
    int waiting = 0;
    for (int i = 0; i < 100000; ++i)
        waiting += PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(allocations - before, 0);
    DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunXTests(argc, argv, true);
}
