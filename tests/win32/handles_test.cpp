// The handle tables on their own: handles that are never given out twice,
// class lookups as Win32 makes them, the end of a window, and the backend's
// part of a record freed with it.
#include "platform/win32/handles.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

// The backend type that a context record points to, as this test defines it. It stands outside the
// unnamed namespace, where it would be a different type. The counter behind freed belongs to the
// test and must outlive the context.
struct ContextBackend {
    int* freed;
};

namespace {

LRESULT CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

TEST(Handles, ReleasedDcAndContextHandlesStayRefused)
{
    // Both kinds of handle go into one set, so a context handle equal to an earlier DC handle is
    // caught as well.
    std::set<void*> given;
    // Each round releases its pair before the next asks for one, which is when a reused handle
    // would show.
    for (int round = 0; round < 3; ++round) {
        HDC dc = AddDc(nullptr, 0);
        HGLRC context = AddContext(BackendPart<ContextBackend>(nullptr, nullptr), 1);
        ASSERT_NE(dc, nullptr);
        ASSERT_NE(context, nullptr);
        EXPECT_TRUE(given.insert(dc).second) << "a DC handle given out again";
        EXPECT_TRUE(given.insert(context).second) << "a context handle given out again, or a DC's";
        EXPECT_TRUE(IsLiveDc(dc));
        EXPECT_NE(FindContext(context), nullptr);
        RemoveDc(dc);
        RemoveContext(context);
        EXPECT_FALSE(IsLiveDc(dc));
        EXPECT_EQ(FindContext(context), nullptr);
    }
    // Every handle released so far stays refused, the new ones beside them.
    HDC fresh = AddDc(nullptr, 0);
    // Each old value is tried as both kinds, whatever it was, while a newer DC is live. Had that
    // DC taken over an old handle, the lookup would find it.
    for (void* old : given) {
        EXPECT_EQ(FindDc(static_cast<HDC>(old)), nullptr);
        EXPECT_EQ(FindContext(static_cast<HGLRC>(old)), nullptr);
    }
    EXPECT_NE(FindDc(fresh), nullptr);
    EXPECT_EQ(FindDc(nullptr), nullptr);
    RemoveDc(fresh);
}

TEST(Handles, AContextsBackendPartGoesWithIt)
{
    int freed = 0;
    auto free = [](ContextBackend* part) {
        // Counted before the delete, since the pointer to the counter lies in the part itself.
        ++*part->freed;
        delete part;
    };
    HGLRC context = AddContext(BackendPart<ContextBackend>(new ContextBackend{&freed}, free), 7);
    ASSERT_NE(FindContext(context), nullptr);
    EXPECT_EQ(FindContext(context)->format, 7);
    EXPECT_EQ(FindContext(context)->backend->freed, &freed);
    EXPECT_EQ(freed, 0);
    RemoveContext(context);
    EXPECT_EQ(freed, 1);
    // The handle is stale by now. A second removal must do nothing, or the part would be freed
    // twice.
    RemoveContext(context);
    EXPECT_EQ(freed, 1);
}

TEST(Handles, ClassesAreFoundByNameWithoutCaseAndByAtom)
{
    ATOM atom = AddWindowClass("Handles Test", Quiet);
    ASSERT_NE(atom, 0);
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(AddWindowClass("HANDLES test", Quiet), 0) << "the same name in another case";
    const WindowClass* byName = FindWindowClass("handles TEST");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->name, "Handles Test");
    EXPECT_EQ(byName->proc, &Quiet);
    // Win32 lets an atom stand in for the name: its value in the low 16 bits of the pointer, zeros
    // above. The lookup must recognise this before reading the pointer as a string.
    EXPECT_EQ(FindWindowClass(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(atom))), byName);
    EXPECT_EQ(FindWindowClass(reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(atom + 1))), nullptr);
    EXPECT_EQ(FindWindowClass("Handles Test 2"), nullptr);
    EXPECT_EQ(FindWindowClass(nullptr), nullptr);
}

// What the window procedure saw of its window while it was ended.
struct Heard {
    std::vector<UINT> messages;
    bool wholeAtDestroy = false;
};
Heard heard;

LRESULT CALLBACK Listening(HWND window, UINT message, WPARAM, LPARAM)
{
    heard.messages.push_back(message);
    if (message == WM_DESTROY)
        heard.wholeAtDestroy = LiveWindow(window) == window && window->destroying && window->pixelFormat == 3;
    return 0;
}

TEST(Handles, AnEndedWindowHearsWmDestroyWholeAndThenNothing)
{
    // Shared with the window procedure and global, so it is emptied before the window exists.
    heard = {};
    auto record = std::make_unique<HWND__>();
    record->proc = Listening;
    record->mapped = record->needsPaint = true;
    record->pixelFormat = 3;
    // Ownership of the record moves to the table here. The handle returned is the record's own
    // address, which is why the test can read its fields.
    HWND window = AddWindow(std::move(record));
    HDC dc = AddDc(window, 0);
    HDC screen = AddDc(nullptr, 0);
    // Passes the window's pixel format on to its DCs. The screen DC belongs to no window and keeps
    // 0.
    RefreshWindowDcs(window);
    EXPECT_EQ(FindDc(dc)->pixelFormat, 3) << "a DC takes its window's format";
    EXPECT_EQ(FindDc(screen)->pixelFormat, 0) << "another window's DC";
    EXPECT_EQ(SendToWindow(window, WM_PAINT, 0, 0), 0);

    bool releasedAfterDestroy = false;
    // The callback runs inside EndWindow, and what it notes is the order: WM_DESTROY must be the
    // last message heard by then.
    EndWindow(window, [&](HWND ended) {
        releasedAfterDestroy = ended == window && !heard.messages.empty() && heard.messages.back() == WM_DESTROY;
    });
    EXPECT_TRUE(heard.wholeAtDestroy);
    EXPECT_TRUE(releasedAfterDestroy) << "the window system's part goes after WM_DESTROY";
    EXPECT_EQ(LiveWindow(window), nullptr);
    // Reading through the handle after the end is allowed because the table keeps ended records.
    EXPECT_TRUE(window->destroyed);
    EXPECT_FALSE(window->mapped || window->needsPaint);
    EXPECT_EQ(window->pixelFormat, 0);
    SendToWindow(window, WM_PAINT, 0, 0);
    EXPECT_EQ(heard.messages, (std::vector<UINT>{WM_PAINT, WM_DESTROY})) << "nothing after the end";
    // The record stays, so that the stale handle never dangles.
    EXPECT_EQ(EveryWindow().back().get(), window);
    // A record of the right type that was never added to the table. Its fields are zero, so
    // destroyed is not set, and only the table can tell that it is not a window.
    HWND__ notOurs = {};
    EXPECT_EQ(LiveWindow(&notOurs), nullptr);
    EXPECT_EQ(LiveWindow(nullptr), nullptr);
    RemoveDc(dc);
    RemoveDc(screen);
}

}  // namespace
