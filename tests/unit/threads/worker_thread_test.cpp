// The worker handle: running, exit code, stopping with a cancel action, bounded
// stops and waits, and the process's end while a worker still runs.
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

namespace {

using Clock = std::chrono::steady_clock;

// Stands for a statement that reaches the driver only after the first cancels
// came, which are lost; one that comes after ends it, and without one it ends
// at its time-out.
struct LateStatement {
    std::atomic<bool> in_driver{false};
    std::atomic<bool> cancelled{false};
    std::atomic<int> cancels{0};

    int Run(int lost) {
        while (cancels < lost) std::this_thread::sleep_for(1ms);
        in_driver = true;
        for (auto end = Clock::now() + 3s; !cancelled && Clock::now() < end;)
            std::this_thread::sleep_for(1ms);
        return cancelled ? 0 : 1;
    }
    void Cancel() {
        if (in_driver) cancelled = true;
        ++cancels;
    }
};

}  // namespace

TEST(WorkerThread, ACancelThatCameTooEarlyIsRepeatedAndNoMoreThanNeeded) {
    // A worker slow to notice its cancel may see one more on a busy machine.
    struct Case {
        int lost;
        int least, most;  // cancels
    } cases[] = {{0, 1, 2}, {1, 2, 3}, {3, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lost);
        LateStatement statement;
        auto worker = TWorkerThread::Start([&] { return statement.Run(c.lost); });
        if (c.lost == 0)
            while (!statement.in_driver) std::this_thread::sleep_for(1ms);
        const auto start = Clock::now();
        EXPECT_TRUE(worker->Stop([&] { statement.Cancel(); }));
        EXPECT_LT(Clock::now() - start, 2500ms);  // the statement's time-out is 3 s
        EXPECT_EQ(worker->ExitCode(), 0);
        const int cancels = statement.cancels;
        EXPECT_GE(cancels, c.least);
        EXPECT_LE(cancels, c.most);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(statement.cancels, cancels);  // none after the end
    }
}

TEST(WorkerThread, ABoundedStopNeverWaitsOnACancelThatHangs) {
    // The cancel itself waits for a server that does not answer.
    std::atomic<bool> answered{false};
    auto worker = TWorkerThread::Start([&] {
        while (!answered) std::this_thread::sleep_for(1ms);
        return 0;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(worker->Stop(
        [&] {
            while (!answered) std::this_thread::sleep_for(1ms);
        },
        100ms));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(worker->Running());
    EXPECT_TRUE(worker->StopRequested());
    answered = true;
    EXPECT_TRUE(worker->Stop());
    EXPECT_FALSE(worker->Running());
}

TEST(WorkerThread, AWaitHoldsWhileStepsComeAndEndsAfterSilence) {
    std::atomic<bool> go_silent{false}, end{false};
    auto worker = TWorkerThread::Start([&] {
        while (!go_silent) {
            TWorkerThread::StepDone();
            std::this_thread::sleep_for(5ms);
        }
        while (!end) std::this_thread::sleep_for(1ms);
        return 0;
    });
    std::thread later([&] {
        std::this_thread::sleep_for(400ms);
        go_silent = true;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(worker->WaitWhileProgressing(150ms));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 500ms);  // 400 ms of steps, then 150 ms of silence
    EXPECT_LT(waited, 2s);
    later.join();
    end = true;
    EXPECT_TRUE(worker->WaitWhileProgressing(10s));
    EXPECT_FALSE(worker->Running());
}

TEST(WorkerThreadDeathTest, TheProcessEndsAtOnceWhileAWorkerStillRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ExitIfWorkersRun(3);  // none runs: it returns
    EXPECT_EXIT(
        {
            auto worker = TWorkerThread::Start([] {
                for (;;) std::this_thread::sleep_for(1s);
                return 0;
            });
            ExitIfWorkersRun(3);
            std::abort();
        },
        testing::ExitedWithCode(3), "");
}
