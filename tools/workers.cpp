/*
 * Hands numbered pieces of work to threads through one shared counter, with the calling thread
 * taking pieces too.
 */
#include "tools/workers.h"

Workers::Workers(int threads)
{
    for (int t = 1; t < threads; ++t)
        this->threads.emplace_back([this] { Work(); });
}

Workers::~Workers()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void Workers::Take(const std::function<void(size_t)>& work, size_t total)
{
    // The atomic increment gives each number to one thread; the counter runs past total as threads
    // find nothing left.
    for (size_t n = next++; n < total; n = next++)
        work(n);
}

void Workers::Work()
{
    unsigned long seen = 0;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        wake.wait(hold, [&] { return stopping || share != seen; });
        if (stopping)
            return;
        seen = share;
        const std::function<void(size_t)>& work = *task;
        size_t total = count;
        hold.unlock();
        Take(work, total);
        hold.lock();
        if (--busy == 0)
            finished.notify_all();
    }
}

void Workers::Share(size_t total, const std::function<void(size_t)>& work)
{
    std::unique_lock<std::mutex> hold(lock);
    task = &work;
    count = total;
    next = 0;
    busy = threads.size();
    ++share;
    hold.unlock();
    wake.notify_all();
    Take(work, total);
    hold.lock();
    // Every worker must check in, even one that got no piece, before work may go out of scope or
    // the counter be reset.
    finished.wait(hold, [&] { return busy == 0; });
    task = nullptr;
}
