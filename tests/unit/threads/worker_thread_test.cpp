// The worker handle: running, exit code, stopping with a cancel action.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "win/Threads.h"

using namespace std::chrono_literals;

TEST(WorkerThread, RunsToItsEndAndKeepsItsExitCode) {
    auto worker = TWorkerThread::Start([] { return 7; });
    while (worker->Running()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(worker->ExitCode(), 7);
    worker->Stop();  // an ended worker is left alone
    EXPECT_FALSE(worker->StopRequested() && worker->Running());
}

TEST(WorkerThread, StopCancelsTheWaitAndJoins) {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> saw_current{false};
    auto worker = TWorkerThread::Start([&] {
        saw_current = TWorkerThread::Current() != nullptr;
        // Stands for a statement that only a cancel ends.
        while (!cancelled) std::this_thread::sleep_for(1ms);
        return TWorkerThread::Current()->StopRequested() ? 0 : 1;
    });
    std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(worker->Running());
    worker->Stop([&] { cancelled = true; });
    EXPECT_FALSE(worker->Running());
    EXPECT_EQ(worker->ExitCode(), 0);
    EXPECT_TRUE(saw_current);
    EXPECT_EQ(TWorkerThread::Current(), nullptr);
}

TEST(WorkerThread, AFailureEndsTheWorkerWithExitCodeOne) {
    auto worker = TWorkerThread::Start([]() -> int { throw std::runtime_error("x"); });
    worker->Stop();
    EXPECT_EQ(worker->ExitCode(), 1);
}
