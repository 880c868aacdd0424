// A worker thread behind a handle that can tell whether the thread still runs
// and stop it: stopping sets a flag that the worker looks at between its
// steps and cancels what the worker waits on, then waits for the worker to
// end. Nothing is killed mid-step. Code that a worker may start after the
// cancel must look at StopRequested() first.
//
// A cancel may itself wait on a server, so it runs on a thread of its own and
// never holds up the one that stops. A cancel can also come too early to reach
// what the worker then waits on (a statement not yet handed to the driver), so
// it is repeated, with growing pauses, for as long as the worker runs and no
// longer. A stop or a wait can be bounded; a worker that outlives its bound is
// left to the process's end, which then releases nothing (ExitIfWorkersRun).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "rtl/Exceptions.h"

class TWorkerThread {
  public:
    using Duration = std::chrono::steady_clock::duration;
    static constexpr Duration kForever = Duration::max();

    // Starts body at once on a new thread; raises EOSError when the thread
    // cannot be started. Body's result is the thread's exit code.
    static std::shared_ptr<TWorkerThread> Start(std::function<int()> body);
    ~TWorkerThread();  // waits for the thread and its cancel

    bool Running() const { return running_; }
    bool StopRequested() const { return stop_requested_; }
    // Requests the stop, cancels while the worker runs and waits at most bound
    // for it (and the cancel) to end. True when both ended; on the worker's own
    // thread it only requests the stop and answers false.
    bool Stop(const std::function<void()>& cancel = {}, Duration bound = kForever);
    // Waits for the worker to end while it makes progress: false when silence
    // passed since its last step (or its start) without it ending.
    bool WaitWhileProgressing(Duration silence);
    int ExitCode() const { return exit_code_; }

    // The handle of the worker this code runs on, or nullptr on other threads.
    static TWorkerThread* Current();
    // Marks a step of the worker this code runs on as done (nothing elsewhere).
    static void StepDone();

  private:
    TWorkerThread() = default;
    void CancelWhileRunning(const std::function<void()>& cancel);
    bool Ended() const { return !running_ && !cancelling_; }
    void Join();

    std::thread thread_;
    std::thread canceller_;
    std::atomic<bool> running_{true};
    std::atomic<bool> stop_requested_{false};
    std::atomic<int> exit_code_{0};
    std::mutex mutex_;  // guards the fields below and the two threads' start
    std::condition_variable changed_;
    bool cancelling_ = false;
    std::chrono::steady_clock::time_point last_step_ = std::chrono::steady_clock::now();
};

// Ends the process at once with exit_code, releasing nothing and running no
// exit handlers, when a worker thread or a cancel still runs: what it works on
// must not be released under it. Returns when none runs.
void ExitIfWorkersRun(int exit_code);
