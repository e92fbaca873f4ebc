#include "graph/layout/LMWorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace lumora {
namespace {

// Runs `count` tasks that each mark their own slot and checks, as soon as run() returns, that
// every slot was marked exactly once. The slots are plain integers: ThreadSanitizer sees a race
// if a task's write does not happen before run() returns, or if a task ran twice at once.
testing::AssertionResult runsEachTaskOnce(LMWorkerPool& pool, int count, std::vector<int>& slots)
{
    slots.assign(std::size_t(count), 0);
    bool outOfRange = false;
    pool.run(count, [&](int task) {
        if (task < 0 || task >= count) {
            outOfRange = true;
            return;
        }
        ++slots[std::size_t(task)];
    });
    if (outOfRange) {
        return testing::AssertionFailure() << "a task index outside 0.." << count - 1;
    }
    for (int i = 0; i < count; ++i) {
        if (slots[std::size_t(i)] != 1) {
            return testing::AssertionFailure() << "task " << i << " of " << count << " ran " << slots[std::size_t(i)]
                                               << " times";
        }
    }
    return testing::AssertionSuccess();
}

TEST(LMWorkerPool, ManyShortRunsBackToBackRunEachTaskOnce)
{
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        LMWorkerPool pool(threads);
        EXPECT_EQ(pool.threadCount(), threads);
        std::vector<int> slots;
        // Generation after generation with no pause, so that workers still busy with the end
        // of one run meet the start of the next; task counts from none to a few per thread.
        for (int run = 0; run < 4000; ++run) {
            ASSERT_TRUE(runsEachTaskOnce(pool, run % 41, slots)) << "run " << run;
        }
    }
}

TEST(LMWorkerPool, SleepingWorkersWakeForTheNextRun)
{
    LMWorkerPool pool(4);
    std::vector<int> slots;
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(runsEachTaskOnce(pool, 64, slots)) << "run " << run;
        // Longer than the workers look for work before they sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(LMWorkerPool, RunsMoreTasksThanATicketCountsInBatches)
{
    LMWorkerPool pool(3);
    std::vector<int> slots;
    EXPECT_TRUE(runsEachTaskOnce(pool, LMWorkerPool::MaxTasks + 1000, slots));
    EXPECT_TRUE(runsEachTaskOnce(pool, 2 * LMWorkerPool::MaxTasks, slots));
}

TEST(LMWorkerPool, WithoutWorkersTheCallerRunsEveryTaskInOrder)
{
    LMWorkerPool pool(1);
    EXPECT_EQ(pool.threadCount(), 1);
    std::vector<int> order;
    pool.run(5, [&](int task) { order.push_back(task); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(LMWorkerPool, PoolsComeAndGoWhileTheirWorkersSpinOrSleep)
{
    std::vector<int> slots;
    for (int i = 0; i < 50; ++i) {
        LMWorkerPool pool(4);
        if (i % 2 == 0) {
            ASSERT_TRUE(runsEachTaskOnce(pool, 16, slots));
        }
        if (i % 5 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace
} // namespace lumora
