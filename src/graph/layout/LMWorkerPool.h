#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora {

// A small persistent pool for fork-join loops: run() hands out task indexes 0..count-1 to
// whichever threads come first, the calling thread included, and returns when every task is
// done. A worker that the system has not scheduled in time simply takes no task, so a busy
// machine slows a run down but never makes it wait for an idle worker. Between runs the
// workers spin briefly (steps come in quick succession while the map settles), then sleep.
class LMWorkerPool {
public:
    static constexpr int MaxTasks = 0xffff;

    // threads: the calling thread included, so threads - 1 workers are started.
    explicit LMWorkerPool(int threads);
    ~LMWorkerPool();
    LMWorkerPool(const LMWorkerPool&) = delete;
    LMWorkerPool& operator=(const LMWorkerPool&) = delete;

    int threadCount() const { return int(workers_.size()) + 1; }

    // For one calling thread at a time. Above MaxTasks tasks, runs them in batches of MaxTasks.
    void run(int taskCount, const std::function<void(int task)>& task);

private:
    void workerLoop();
    // Claims and runs tasks of the current run until none is left.
    void takeTasks();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int sleepers_ = 0;
    bool stopping_ = false;

    // The run's generation (high 32 bits), the next unclaimed task (16 bits) and the number of
    // tasks (low 16 bits), in one word so that a claim is valid for one run only.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<const std::function<void(int)>*> task_{nullptr};
    std::atomic<int> completed_{0};
};

} // namespace lumora
