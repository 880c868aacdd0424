#include "Threads.h"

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
    // The cancel ends what the worker waits on now; whatever it starts later
    // sees the flag (the data layer refuses to run for a stopped worker).
    if (running_ && cancel) cancel();
    if (thread_.joinable()) thread_.join();
}

TWorkerThread* TWorkerThread::Current() { return current_worker; }
