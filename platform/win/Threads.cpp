/*
 * Runs a body on its own thread, owned through a shared_ptr, and lets other threads stop it or
 * wait on it. Start launches the body, which records its exit code and clears running_ under
 * mutex_. Stop marks the request and may launch a canceller thread that calls cancel with growing
 * pauses until the body ends. WaitWhileProgressing waits only while the body keeps reporting steps
 * through StepDone. live_threads counts bodies and cancellers still running, so that
 * ExitIfWorkersRun can end the process at once when any remain.
 */
#include "Threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// Set at the start of each body, so that Current and StepDone can find their worker from inside
// it.
thread_local TWorkerThread* current_worker = nullptr;
// Worker bodies and cancels that still run, for the process's end.
std::atomic<int> live_threads{0};

// The pauses between the cancels of one stop: the first is short, since a
// cancel that reached the statement ends it at once; they double up to the
// longest, so a worker held by a silent server is not flooded with cancels.
constexpr std::chrono::milliseconds kFirstPause{50};
// Pauses run 50, 100, 200, 400, 500, 500 ms and so on.
constexpr std::chrono::milliseconds kLongestPause{500};

}  // namespace

std::shared_ptr<TWorkerThread> TWorkerThread::Start(std::function<int()> body) {
    std::shared_ptr<TWorkerThread> worker(new TWorkerThread());
    TWorkerThread* self = worker.get();
    // Holding the lock while the thread starts makes the body's final update wait until Start is
    // done with running_ and thread_.
    std::lock_guard lock(worker->mutex_);
    // Counted before the thread exists, so ExitIfWorkersRun never sees zero while a body is about
    // to start.
    ++live_threads;
    try {
        worker->thread_ = std::thread([self, body = std::move(body)] {
            current_worker = self;
            int code = 0;
            try {
                code = body();
            } catch (...) {
                // Any exception from the body becomes exit code 1.
                code = 1;
            }
            {
                std::lock_guard ended(self->mutex_);
                self->exit_code_ = code;
                self->running_ = false;
            }
            // Wakes Stop and WaitWhileProgressing after the lock is released; the count drops only
            // after the result is published.
            self->changed_.notify_all();
            --live_threads;
        });
    } catch (const std::system_error& e) {
        --live_threads;
        worker->running_ = false;
        throw EOSError(e.what());
    }
    return worker;
}

TWorkerThread::~TWorkerThread() {
    // Joining from the body's own thread would wait on itself, so both threads are detached; from
    // any other thread the destructor blocks until both end.
    if (Current() == this) {
        if (thread_.joinable()) thread_.detach();
        if (canceller_.joinable()) canceller_.detach();
        return;
    }
    Join();
}

void TWorkerThread::Join() {
    if (thread_.joinable()) thread_.join();
    if (canceller_.joinable()) canceller_.join();
}

void TWorkerThread::CancelWhileRunning(const std::function<void()>& cancel) {
    std::unique_lock lock(mutex_);
    for (auto pause = kFirstPause; running_;
         pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestPause)) {
        // cancel runs without the lock, so the body can finish and clear running_ meanwhile.
        lock.unlock();
        cancel();
        lock.lock();
        if (changed_.wait_for(lock, pause, [this] { return !running_; })) break;
    }
    // Waiters are woken after cancelling_ is cleared.
    cancelling_ = false;
    lock.unlock();
    changed_.notify_all();
    --live_threads;
}

bool TWorkerThread::Stop(const std::function<void()>& cancel, Duration bound) {
    // The flag is set even when called from the body, which gets false because it cannot wait for
    // itself.
    stop_requested_ = true;
    if (Current() == this) return false;
    std::unique_lock lock(mutex_);
    // At most one canceller per worker: a second Stop only waits.
    if (running_ && cancel && !canceller_.joinable()) {
        cancelling_ = true;
        ++live_threads;
        try {
            canceller_ = std::thread([this, cancel] { CancelWhileRunning(cancel); });
        } catch (const std::system_error&) {
            // No thread for it: the one cancel runs here.
            cancelling_ = false;
            --live_threads;
            lock.unlock();
            cancel();
            lock.lock();
        }
    }
    const auto ended = [this] { return Ended(); };
    if (bound == kForever) {
        changed_.wait(lock, ended);
    } else if (!changed_.wait_for(lock, bound, ended)) {
        return false;
    }
    lock.unlock();
    Join();
    return true;
}

bool TWorkerThread::WaitWhileProgressing(Duration silence) {
    std::unique_lock lock(mutex_);
    while (!Ended()) {
        // Example: with a silence of 2 s and the last step at 10 s, the deadline is 12 s; a step
        // at 11 s moves it to 13 s. StepDone does not notify, so the new deadline is read when the
        // wait times out.
        const auto deadline = last_step_ + silence;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        changed_.wait_until(lock, deadline);
    }
    lock.unlock();
    Join();
    return true;
}

TWorkerThread* TWorkerThread::Current() { return current_worker; }

void TWorkerThread::StepDone() {
    TWorkerThread* self = current_worker;
    // Outside a worker this does nothing.
    if (!self) return;
    std::lock_guard lock(self->mutex_);
    self->last_step_ = std::chrono::steady_clock::now();
}

void ExitIfWorkersRun(int exit_code) {
    if (live_threads == 0) return;
    std::fflush(nullptr);
    // _Exit skips destructors and atexit handlers, so threads still joinable are never destroyed;
    // fflush runs first because _Exit does not flush stdio.
    std::_Exit(exit_code);
}
