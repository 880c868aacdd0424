#include "db/QueryConnections.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace db {

bool IsLostLink(const std::string& state) {
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

namespace {

// A cancel may wait for the server's answer: it runs on a thread of its own,
// which keeps the connections alive until it is done.
void CancelApart(const std::vector<std::shared_ptr<Connection>>& connections) {
    if (connections.empty()) return;
    try {
        std::thread([connections] {
            for (const auto& connection : connections) connection->Cancel();
        }).detach();
    } catch (const std::system_error&) {
        for (const auto& connection : connections) connection->Cancel();
    }
}

}  // namespace

struct QueryConnections::State {
    struct Operation {
        std::uint64_t id;
        std::thread::id thread;
        std::uint64_t serial;                    // of the connection string it connects for
        std::shared_ptr<Connection> connection;  // null while connecting
        int holders = 1;
        bool cancelled = false;
        bool discarded = false;
    };

    std::mutex mutex;
    std::condition_variable ended;
    AnsiString connection_string;
    std::uint64_t serial = 0;  // advanced by each new connection string
    std::shared_ptr<Connection> idle;
    std::list<Operation> running;
    std::uint64_t next_id = 0;

    Operation* Find(std::uint64_t id) {
        for (Operation& op : running)
            if (op.id == id) return &op;
        return nullptr;
    }
    // An operation of another thread that nothing cancelled.
    bool OtherStanding(std::thread::id self) const {
        for (const Operation& op : running)
            if (op.thread != self && !op.cancelled) return true;
        return false;
    }
    void End(std::uint64_t id);
};

void QueryConnections::State::End(std::uint64_t id) {
    std::shared_ptr<Connection> connection;
    bool keep = false;
    {
        std::lock_guard lock(mutex);
        Operation* op = Find(id);
        if (--op->holders > 0) return;
        connection = op->connection;
        keep = connection && !op->cancelled && !op->discarded && op->serial == serial;
    }
    // Asked outside the lock: only this operation uses the connection.
    if (keep && connection->Lost()) keep = false;
    std::lock_guard lock(mutex);
    Operation* op = Find(id);
    keep = keep && !op->cancelled && op->serial == serial && !idle;
    running.remove_if([id](const Operation& o) { return o.id == id; });
    if (keep) idle = std::move(connection);
    ended.notify_all();
    // A connection not kept is closed as the last pointer goes, outside the lock.
}

QueryConnections::QueryConnections() : state_(std::make_shared<State>()) {}
QueryConnections::~QueryConnections() = default;

void QueryConnections::SetConnectionString(const AnsiString& text) {
    std::shared_ptr<Connection> old;
    std::lock_guard lock(state_->mutex);
    state_->connection_string = text;
    ++state_->serial;
    old = std::move(state_->idle);
}

std::shared_ptr<Connection> QueryConnections::Lease(const Connect& connect,
                                                    const std::function<bool()>& wanted) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(state_->mutex);
    for (State::Operation& op : state_->running) {
        if (op.thread != self) continue;
        // A step within this thread's own operation.
        ++op.holders;
        return std::shared_ptr<Connection>(
            op.connection.get(), [state = state_, id = op.id](Connection*) { state->End(id); });
    }
    // Whoever makes it unwanted cancels afterwards, which wakes this wait.
    auto unwanted = [&] { return wanted && !wanted(); };
    state_->ended.wait(lock, [&] { return unwanted() || !state_->OtherStanding(self); });
    if (unwanted()) throw EDatabaseError(kOperationCancelledText);
    State::Operation& op = state_->running.emplace_back(
        State::Operation{state_->next_id++, self, state_->serial, nullptr});
    const std::uint64_t id = op.id;
    // Ends the operation however this call ends from here on.
    std::shared_ptr<Connection> lease(nullptr,
                                      [state = state_, id](Connection*) { state->End(id); });
    if (state_->idle) {
        op.connection = std::move(state_->idle);
        op.connection->ResetCancel();
        return std::shared_ptr<Connection>(lease, op.connection.get());
    }
    const AnsiString text = state_->connection_string;
    lock.unlock();
    std::shared_ptr<Connection> made = connect(text);
    lock.lock();
    State::Operation* current = state_->Find(id);
    current->connection = made;
    if (current->cancelled) made->Cancel();
    return std::shared_ptr<Connection>(lease, made.get());
}

void QueryConnections::Discard(const std::shared_ptr<Connection>& leased) {
    std::lock_guard lock(state_->mutex);
    for (State::Operation& op : state_->running)
        if (op.connection.get() == leased.get()) op.discarded = true;
}

void QueryConnections::CancelRunning() {
    std::vector<std::shared_ptr<Connection>> cancel;
    {
        std::lock_guard lock(state_->mutex);
        for (State::Operation& op : state_->running) {
            if (op.cancelled) continue;
            op.cancelled = true;
            if (op.connection) cancel.push_back(op.connection);
        }
        state_->ended.notify_all();
    }
    CancelApart(cancel);
}

}  // namespace db
