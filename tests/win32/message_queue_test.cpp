// The message queue's rules on their own, with the window system's events
// played by the test: Win32's order of taking messages, the filters, the
// messages of a destroyed window, key strokes as key messages, and a close
// signal delivered once the window is shown.
#include "platform/win32/close_signals.h"
#include "platform/win32/handles.h"
#include "platform/win32/message_queue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// The queue is tested by posting messages into it and reading them back with NextMessage, while
// TakeIn plays the window system. A test fills the shared arriving list beforehand, NextMessage
// calls TakeIn when it looks for outside events, and TakeIn posts the list and counts the look.
// The posting calls name no queue object, so what one test leaves behind would reach the next.
// TearDown therefore ends the windows, drains the queue and resets the shared state.
LRESULT CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// What the window system would post when the queue takes in its events.
std::vector<MSG> arriving;
int takenIn;

void TakeIn()
{
    // Counted even when nothing is arriving, so the count tells how often the queue looked, not
    // how much it got.
    ++takenIn;
    for (const MSG& msg : arriving)
        PostToQueue(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // Without this, each later look would post the same messages again.
    arriving.clear();
}

class MessageQueueTest : public ::testing::Test {
protected:
    // AddWindow takes over the record; the fixture keeps just the handle, for TearDown. The style
    // is not set here, and the close-signal test relies on the window starting without WS_VISIBLE.
    HWND NewWindow()
    {
        auto record = std::make_unique<HWND__>();
        record->proc = Quiet;
        windows.push_back(AddWindow(std::move(record)));
        return windows.back();
    }

    // The next message for any window, taken.
    bool Next(MSG* msg) { return NextMessage(msg, nullptr, 0, 0, true, TakeIn); }

    // Windows end before the queue is drained: a window still marked needsPaint, as after a failed
    // ASSERT, would yield WM_PAINT without end. LiveWindow skips those that a test ended itself.
    // takenIn is reset last because draining calls TakeIn too.
    void TearDown() override
    {
        for (HWND window : windows)
            if (LiveWindow(window))
                EndWindow(window, [](HWND) {});
        MSG msg;
        while (Next(&msg)) {
        }
        arriving.clear();
        takenIn = 0;
    }

    std::vector<HWND> windows;
};

TEST_F(MessageQueueTest, PostedFirstThenQuitThenPaint)
{
    HWND window = NewWindow();
    // The three sources are set up in the reverse of the order expected back, so order of arrival
    // can't explain the result. wParam tells them apart: 1 is posted, 2 comes from the window
    // system, 3 is the quit code.
    window->needsPaint = true;
    PostQuitMessage(3);
    PostToQueue(window, WM_KEYDOWN, 1, 0);
    MSG sent = {};
    sent.hwnd = window;
    sent.message = WM_KEYDOWN;
    sent.wParam = 2;
    arriving = {sent};

    MSG msg;
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(takenIn, 0) << "a queued message needs no look at the window system";
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.wParam, 2u) << "what the window system sent, once the queue is empty";
    EXPECT_EQ(takenIn, 1);
    // With the remove argument false the quit message stays, so the next call must return it
    // again.
    ASSERT_TRUE(NextMessage(&msg, nullptr, 0, 0, false, TakeIn));
    EXPECT_EQ(msg.message, UINT(WM_QUIT)) << "peeked";
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.hwnd, nullptr);
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(Next(&msg));
        EXPECT_EQ(msg.message, UINT(WM_PAINT)) << "a paint stays until BeginPaint validates";
        EXPECT_EQ(msg.hwnd, window);
    }
    // Clearing the mark by hand does the part of BeginPaint; the empty result then also shows that
    // the quit was really taken.
    window->needsPaint = false;
    EXPECT_FALSE(Next(&msg));
}

TEST_F(MessageQueueTest, FiltersByWindowAndRangeAndLeaveTheRest)
{
    HWND first = NewWindow(), second = NewWindow();
    PostToQueue(first, WM_KEYDOWN, 'A', 0);
    PostToQueue(second, WM_CLOSE, 0, 0);
    PostToQueue(first, WM_CLOSE, 0, 0);

    MSG msg;
    // A range of 0 to 0 filters by window alone. This takes the middle message; the WM_CLOSE range
    // then passes over the key message at the front and takes the last one.
    ASSERT_TRUE(NextMessage(&msg, second, 0, 0, true, TakeIn));
    EXPECT_EQ(msg.hwnd, second);
    EXPECT_EQ(msg.message, UINT(WM_CLOSE));
    ASSERT_TRUE(NextMessage(&msg, nullptr, WM_CLOSE, WM_CLOSE, true, TakeIn));
    EXPECT_EQ(msg.hwnd, first);
    EXPECT_EQ(msg.message, UINT(WM_CLOSE));
    EXPECT_FALSE(NextMessage(&msg, second, 0, 0, true, TakeIn));
    EXPECT_FALSE(NextMessage(&msg, nullptr, WM_PAINT, WM_PAINT, true, TakeIn));
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN)) << "left where it was";
    EXPECT_FALSE(Next(&msg));
}

TEST_F(MessageQueueTest, TheMessagesOfADestroyedWindowAreDropped)
{
    HWND gone = NewWindow(), kept = NewWindow();
    PostToQueue(gone, WM_KEYDOWN, 'A', 0);
    PostToQueue(kept, WM_KEYDOWN, 'B', 0);
    // Marked before the window ends, so both a queued message and a pending paint have to vanish
    // with it.
    gone->needsPaint = true;
    EndWindow(gone, [](HWND) {});
    MSG msg;
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.hwnd, kept);
    EXPECT_EQ(msg.wParam, WPARAM('B'));
    EXPECT_FALSE(Next(&msg)) << "nor a paint for it";
}

struct StrokeRow {
    const char* what;
    KeyStroke stroke;
    UINT message;
    uint32_t lParam;
};

// One keyboard session, in order: each row's key message as Win32 makes it.
const uint32_t scanA = 30u << 16, scanAlt = 56u << 16, scanF = 62u << 16;
// Bits 0 to 15 hold the repeat count, here 1, and the scan code starts at bit 16. F4 released with
// Alt is thus 1, 62 << 16 and these three bits: 0xE03E0001.
const uint32_t alt = 1u << 29, wasDown = 1u << 30, released = 1u << 31;
// Row order matters, because wasDown depends on the strokes before. F10 with Ctrl expects it since
// the row above pressed F10 and nothing released it; the AltGr row does not, since A was released
// earlier.
const StrokeRow session[] = {
    {"a press", {'A', 30, true, false, false}, WM_KEYDOWN, 1 | scanA},
    {"its repeat", {'A', 30, true, false, false}, WM_KEYDOWN, 1 | scanA | wasDown},
    {"its release", {'A', 30, false, false, false}, WM_KEYUP, 1 | scanA | wasDown | released},
    {"Alt's own press", {VK_MENU, 56, true, false, false}, WM_SYSKEYDOWN, 1 | scanAlt | alt},
    {"F4 with Alt", {VK_F4, 62, true, true, false}, WM_SYSKEYDOWN, 1 | scanF | alt},
    {"F4 released with Alt", {VK_F4, 62, false, true, false}, WM_SYSKEYUP, 1 | scanF | alt | wasDown | released},
    {"Alt released", {VK_MENU, 56, false, true, false}, WM_SYSKEYUP, 1 | scanAlt | alt | wasDown | released},
    {"AltGr, Ctrl with Alt", {'A', 30, true, true, true}, WM_KEYDOWN, 1 | scanA | alt},
    {"F10 alone", {VK_F10, 68, true, false, false}, WM_SYSKEYDOWN, 1 | (68u << 16)},
    {"F10 with Ctrl", {VK_F10, 68, true, false, true}, WM_KEYDOWN, 1 | (68u << 16) | wasDown},
};

TEST_F(MessageQueueTest, KeyStrokesBecomeWin32sKeyMessages)
{
    HWND window = NewWindow();
    for (const StrokeRow& row : session) {
        PostKeyStroke(window, row.stroke);
        MSG msg;
        ASSERT_TRUE(Next(&msg)) << row.what;
        EXPECT_EQ(msg.hwnd, window) << row.what;
        EXPECT_EQ(msg.message, row.message) << row.what;
        EXPECT_EQ(msg.wParam, WPARAM(row.stroke.virtualKey)) << row.what;
        EXPECT_EQ(uint32_t(msg.lParam), row.lParam) << row.what;
    }
    // With the keyboard gone elsewhere, a held key's next press is new.
    PostKeyStroke(window, {'A', 30, true, false, false});
    // A is still held from the AltGr row, so the press before this call is a repeat. The first
    // Next below discards it, and the second fetches the press to be checked.
    ForgetHeldKeys();
    PostKeyStroke(window, {'A', 30, true, false, false});
    MSG msg;
    ASSERT_TRUE(Next(&msg));
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(uint32_t(msg.lParam) & wasDown, 0u);
}

TEST_F(MessageQueueTest, ACloseSignalWaitsForTheWindowToBeShown)
{
    // Must come before raise: by default SIGTERM would end the test process.
    CatchCloseSignals();
    HWND window = NewWindow();
    raise(SIGTERM);
    ASSERT_TRUE(CloseSignalPending());
    MSG msg;
    EXPECT_FALSE(Next(&msg)) << "start-up is still going";
    EXPECT_TRUE(CloseSignalPending());
    // Set directly on the record; the pending signal is turned into WM_CLOSE at the next call,
    // with no new signal.
    window->style |= WS_VISIBLE;
    ASSERT_TRUE(Next(&msg));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, UINT(WM_CLOSE));
    EXPECT_FALSE(CloseSignalPending());
    EXPECT_FALSE(Next(&msg)) << "one WM_CLOSE for one signal";
}

}  // namespace
