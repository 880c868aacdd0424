// A worker thread behind a handle that can tell whether the thread still runs
// and stop it: stopping sets a flag that the worker looks at between its
// steps, runs a cancel action once (which ends a statement the worker waits
// on), then waits for the worker to end. Nothing is killed mid-step. Code that
// a worker may start after the cancel must look at StopRequested() first.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "rtl/Exceptions.h"

class TWorkerThread {
  public:
    // Starts body at once on a new thread; raises EOSError when the thread
    // cannot be started. Body's result is the thread's exit code.
    static std::shared_ptr<TWorkerThread> Start(std::function<int()> body);
    ~TWorkerThread();  // waits for the thread

    bool Running() const { return running_; }
    bool StopRequested() const { return stop_requested_; }
    void Stop(const std::function<void()>& cancel = {});
    int ExitCode() const { return exit_code_; }

    // The handle of the worker this code runs on, or nullptr on other threads.
    static TWorkerThread* Current();

  private:
    TWorkerThread() = default;

    std::thread thread_;
    std::atomic<bool> running_{true};
    std::atomic<bool> stop_requested_{false};
    std::atomic<int> exit_code_{0};
};
