// A few worker threads running numbered jobs 0..count-1, started in order, so
// the caller can take each result as soon as it is ready and keep its own order
// (log lines, GL uploads) on its thread. Jobs must not touch the GL or the log.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkQueue {
public:
    // Starts the workers: as many as the hardware has threads, no more than
    // `count`. `job` runs once for each number.
    WorkQueue(size_t count, std::function<void(size_t)> job);
    // Waits for every job.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Returns once job `index` has finished; its results are then visible.
    void waitFor(size_t index);
    // Returns once every job has finished and the workers have ended. Only the
    // thread that made the queue may call it.
    void waitAll();

private:
    void work();

    std::function<void(size_t)> job;
    std::mutex mutex;
    std::condition_variable finished;
    size_t next = 0; // the next job to start, under `mutex`
    std::vector<bool> done;
    std::vector<std::thread> workers;
};
