#include "graph/layout/LMWorkerPool.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LM_CPU_RELAX() _mm_pause()
#else
#define LM_CPU_RELAX() std::this_thread::yield()
#endif

namespace lumora {

namespace {
// How long an idle worker keeps looking for the next run before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(300);
} // namespace

LMWorkerPool::LMWorkerPool(int threads)
{
    for (int i = 1; i < threads; ++i) {
        workers_.emplace_back([this] { workerLoop(); });
    }
}

LMWorkerPool::~LMWorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

void LMWorkerPool::run(int taskCount, const std::function<void(int task)>& task)
{
    if (workers_.empty() || taskCount <= 1) {
        for (int i = 0; i < taskCount; ++i) {
            task(i);
        }
        return;
    }
    task_ = &task;
    taskCount_ = taskCount;
    nextTask_.store(0, std::memory_order_relaxed);
    busyWorkers_.store(int(workers_.size()), std::memory_order_relaxed);
    {
        // Under the mutex, so that a worker about to sleep either sees the new generation or
        // is counted among the sleepers and woken.
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1, std::memory_order_release);
        if (sleepers_ > 0) {
            wake_.notify_all();
        }
    }
    takeTasks();
    while (busyWorkers_.load(std::memory_order_acquire) != 0) {
        LM_CPU_RELAX();
    }
}

void LMWorkerPool::takeTasks()
{
    for (;;) {
        const int index = nextTask_.fetch_add(1, std::memory_order_relaxed);
        if (index >= taskCount_) {
            return;
        }
        (*task_)(index);
    }
}

void LMWorkerPool::workerLoop()
{
    std::uint64_t seen = 0;
    for (;;) {
        bool started = false;
        const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
        for (int spins = 0;; ++spins) {
            if (generation_.load(std::memory_order_acquire) != seen) {
                started = true;
                break;
            }
            if ((spins & 63) == 63 && std::chrono::steady_clock::now() > spinUntil) {
                break;
            }
            LM_CPU_RELAX();
        }
        if (!started) {
            std::unique_lock lock(mutex_);
            ++sleepers_;
            wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_acquire) != seen; });
            --sleepers_;
            if (stopping_) {
                return;
            }
        }
        seen = generation_.load(std::memory_order_acquire);
        takeTasks();
        busyWorkers_.fetch_sub(1, std::memory_order_release);
    }
}

} // namespace lumora
