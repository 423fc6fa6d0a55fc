/*
 * Polls a condition against a steady clock, asking before it looks at the time, so even a zero
 * timeout gets one try.
 */
#include "testing/polling.h"

#include <chrono>
#include <thread>

int WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return 1;
        if (std::chrono::steady_clock::now() > deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}
