// The threads that share out the work of computing a reference: started once
// for the whole run and kept until its end.
#ifndef TEXFILTER_TOOLS_WORKERS_H
#define TEXFILTER_TOOLS_WORKERS_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Workers {
public:
    // threads in all, the one that shares out the work included.
    explicit Workers(int threads);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Calls task(n) for every n from 0 to count - 1, each once, on the
    // workers and on the calling thread, and returns when all are done.
    void Share(size_t count, const std::function<void(size_t)>& task);

private:
    void Work();
    void Take(const std::function<void(size_t)>& task, size_t count);

    std::mutex lock;
    std::condition_variable wake, finished;
    const std::function<void(size_t)>* task = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    size_t busy = 0;          // workers still at the current share
    unsigned long share = 0;  // counts the shares, so that a worker takes each once
    bool stopping = false;
    std::vector<std::thread> threads;
};

#endif
