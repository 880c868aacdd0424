// A server session that stops answering: its backend process is stopped
// (SIGSTOP) until Thaw() or the end of the object. Should the test die first,
// a watchdog process of its own thaws it after the longest freeze all the same.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/Provider.h"

extern char** environ;

class FrozenBackend {
  public:
    FrozenBackend(pid_t backend, std::chrono::seconds longest) : backend_(backend) {
        const std::string script =
            "sleep " + std::to_string(longest.count()) + "; kill -CONT " + std::to_string(backend);
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        if (posix_spawn(&watchdog_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            return;  // no freeze without a watchdog
        frozen_ = kill(backend_, SIGSTOP) == 0;
    }
    ~FrozenBackend() { Thaw(); }
    FrozenBackend(const FrozenBackend&) = delete;
    FrozenBackend& operator=(const FrozenBackend&) = delete;

    bool Frozen() const { return frozen_; }
    void Thaw() {
        if (backend_ > 0) kill(backend_, SIGCONT);
        backend_ = 0;
        frozen_ = false;
        if (watchdog_ > 0) {
            kill(watchdog_, SIGTERM);
            waitpid(watchdog_, nullptr, 0);
            watchdog_ = 0;
        }
    }

    // The backend whose statement holding sql (the driver may wrap it in a
    // cursor) waits for a lock; 0 when none does within the time-out.
    static pid_t WaitingOnALock(db::Connection& admin, const std::string& sql,
                                std::chrono::seconds timeout = std::chrono::seconds(10)) {
        std::string literal = "'";
        for (char c : sql) literal += c == '\'' ? std::string("''") : std::string(1, c);
        literal += "'";
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            auto rows = admin.Query(
                "SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                "pid <> pg_backend_pid() AND strpos(query, " +
                literal + ") > 0");
            if (rows->RowCount() > 0) return std::stoi(std::string(rows->Bytes(0, 0)));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return 0;
    }

  private:
    pid_t backend_;
    pid_t watchdog_ = 0;
    bool frozen_ = false;
};
