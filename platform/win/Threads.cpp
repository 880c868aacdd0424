#include "Threads.h"

#include <chrono>
#include <system_error>

namespace {
thread_local TWorkerThread* current_worker = nullptr;
}

std::shared_ptr<TWorkerThread> TWorkerThread::Start(std::function<int()> body) {
    std::shared_ptr<TWorkerThread> worker(new TWorkerThread());
    TWorkerThread* self = worker.get();
    try {
        worker->thread_ = std::thread([self, body = std::move(body)] {
            current_worker = self;
            int code = 0;
            try {
                code = body();
            } catch (...) {
                code = 1;
            }
            self->exit_code_ = code;
            self->running_ = false;
        });
    } catch (const std::system_error& e) {
        worker->running_ = false;
        throw EOSError(e.what());
    }
    return worker;
}

TWorkerThread::~TWorkerThread() {
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
}

void TWorkerThread::Stop(const std::function<void()>& cancel) {
    stop_requested_ = true;
    if (thread_.get_id() == std::this_thread::get_id()) return;
    // A statement may start just after a cancel: cancel again until the
    // worker has seen the flag and ended.
    while (running_) {
        if (cancel) cancel();
        for (int i = 0; i < 20 && running_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable()) thread_.join();
}

TWorkerThread* TWorkerThread::Current() { return current_worker; }
