#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora {

// A small persistent pool for fork-join loops: run() hands out task indexes 0..count-1 to the
// workers and the calling thread and returns when every task is done. Between runs the
// workers spin briefly (steps come in quick succession while the map settles), then sleep.
class LMWorkerPool {
public:
    // threads: the calling thread included, so threads - 1 workers are started.
    explicit LMWorkerPool(int threads);
    ~LMWorkerPool();
    LMWorkerPool(const LMWorkerPool&) = delete;
    LMWorkerPool& operator=(const LMWorkerPool&) = delete;

    int threadCount() const { return int(workers_.size()) + 1; }

    // Not reentrant, and for one calling thread at a time.
    void run(int taskCount, const std::function<void(int task)>& task);

private:
    void workerLoop();
    void takeTasks();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int sleepers_ = 0;
    bool stopping_ = false;

    std::atomic<std::uint64_t> generation_{0};
    std::atomic<int> nextTask_{0};
    std::atomic<int> busyWorkers_{0};
    const std::function<void(int)>* task_ = nullptr;
    int taskCount_ = 0;
};

} // namespace lumora
