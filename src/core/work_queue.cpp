/*
 * Hands out job numbers from a shared counter to worker threads and records each completion. The
 * mutex guards next and done, while the jobs themselves run unlocked and may overlap. waitFor
 * sleeps until its number is done; waitAll joins the threads.
 */
#include "core/work_queue.h"

#include <algorithm>

WorkQueue::WorkQueue(size_t count, std::function<void(size_t)> job)
    : job(std::move(job))
    , done(count, false)
{
    // hardware_concurrency may return 0, which counts as 1; a count of 0 starts no threads.
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
    workers.reserve(threads);
    for (size_t i = 0; i < threads; ++i)
        workers.emplace_back(&WorkQueue::work, this);
}

WorkQueue::~WorkQueue()
{
    waitAll();
}

void WorkQueue::work()
{
    for (;;) {
        size_t index;
        {
            const std::lock_guard lock(mutex);
            if (next == done.size())
                return;
            index = next++;
        }
        job(index);
        {
            const std::lock_guard lock(mutex);
            // vector<bool> packs its elements into shared words, so even different indexes need
            // the lock.
            done[index] = true;
        }
        // Wakes all waiters, as each may wait for a different index.
        finished.notify_all();
    }
}

void WorkQueue::waitFor(size_t index)
{
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done[index]; });
}

void WorkQueue::waitAll()
{
    // Joined, not only finished: a fatal error may end the process right after.
    for (std::thread& worker : workers)
        if (worker.joinable())
            worker.join();
}
