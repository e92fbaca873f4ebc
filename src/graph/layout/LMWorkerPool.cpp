#include "graph/layout/LMWorkerPool.h"

#include <algorithm>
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
constexpr auto kSpinTime = std::chrono::microseconds(150);

constexpr std::uint32_t generationOf(std::uint64_t ticket) { return std::uint32_t(ticket >> 32); }
constexpr int nextOf(std::uint64_t ticket) { return int((ticket >> 16) & 0xffff); }
constexpr int countOf(std::uint64_t ticket) { return int(ticket & 0xffff); }
constexpr std::uint64_t makeTicket(std::uint32_t generation, int next, int count)
{
    return (std::uint64_t(generation) << 32) | (std::uint64_t(next) << 16) | std::uint64_t(count);
}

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
    if (taskCount > MaxTasks) {
        // A ticket counts up to MaxTasks: larger runs go in batches.
        for (int first = 0; first < taskCount; first += MaxTasks) {
            run(std::min(MaxTasks, taskCount - first), [&](int index) { task(first + index); });
        }
        return;
    }
    task_.store(&task, std::memory_order_relaxed);
    completed_.store(0, std::memory_order_relaxed);
    {
        // Under the mutex, so that a worker about to sleep either sees the new run or is
        // counted among the sleepers and woken.
        std::lock_guard lock(mutex_);
        const std::uint32_t generation = generationOf(ticket_.load(std::memory_order_relaxed)) + 1;
        ticket_.store(makeTicket(generation, 0, taskCount), std::memory_order_release);
        if (sleepers_ > 0) {
            wake_.notify_all();
        }
    }
    takeTasks();
    // A worker that claimed a task may have lost its processor: after a short spin, let it
    // have ours.
    for (int spins = 0; completed_.load(std::memory_order_acquire) != taskCount; ++spins) {
        if (spins < 4096) {
            LM_CPU_RELAX();
        } else {
            std::this_thread::yield();
        }
    }
}

void LMWorkerPool::takeTasks()
{
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        const int next = nextOf(ticket);
        const int count = countOf(ticket);
        if (next >= count) {
            return;
        }
        const std::uint64_t claimed = makeTicket(generationOf(ticket), next + 1, count);
        if (!ticket_.compare_exchange_weak(ticket, claimed, std::memory_order_acq_rel, std::memory_order_acquire)) {
            continue; // `ticket` now holds the current value
        }
        // The run cannot finish before this task does, so its function stays valid.
        (*task_.load(std::memory_order_acquire))(next);
        completed_.fetch_add(1, std::memory_order_release);
        ticket = claimed;
    }
}

void LMWorkerPool::workerLoop()
{
    std::uint32_t seen = 0;
    for (;;) {
        bool started = false;
        const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
        for (int spins = 0;; ++spins) {
            if (generationOf(ticket_.load(std::memory_order_acquire)) != seen) {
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
            wake_.wait(lock, [&] {
                return stopping_ || generationOf(ticket_.load(std::memory_order_acquire)) != seen;
            });
            --sleepers_;
            if (stopping_) {
                return;
            }
        }
        seen = generationOf(ticket_.load(std::memory_order_acquire));
        takeTasks();
    }
}

} // namespace lumora
