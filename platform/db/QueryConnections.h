// The connections on which one dataset runs its statements. A connection runs
// one operation at a time: an operation leases it and gives it back as it ends.
// - A lease waits while another thread's operation that still stands runs, so
//   two statements never overlap on one connection.
// - Cancelling ends the running operations without waiting for the cancel to
//   land, and no later lease waits for them: with no idle connection left, it
//   connects anew. A newer text or a close thus takes over at once.
// - A connection whose operation was cancelled, that lost its link, or that was
//   made for an older connection string is dropped when its operation ends, so
//   the next operation connects again.
#pragma once

#include <functional>
#include <memory>

#include "db/Provider.h"

namespace db {

class QueryConnections {
  public:
    // Makes a connection for a connection string.
    using Connect = std::function<std::unique_ptr<Connection>(const AnsiString& text)>;

    QueryConnections();
    ~QueryConnections();
    QueryConnections(const QueryConnections&) = delete;
    QueryConnections& operator=(const QueryConnections&) = delete;

    // What later connections are made for: the idle connection goes now,
    // running ones when their operations end.
    void SetConnectionString(const AnsiString& text);
    // A connection for one operation, leased until the last copy of the
    // pointer goes. Within its operation a thread that leases again shares the
    // same connection. Connects when no idle connection is there; a cancel that
    // comes meanwhile holds for the new connection. wanted, when given, is
    // asked as the operation begins, in step with CancelRunning: an operation
    // no longer wanted fails as cancelled instead (so a cancel that came just
    // before it is not lost).
    std::shared_ptr<Connection> Lease(const Connect& connect,
                                      const std::function<bool()>& wanted = {});
    // The leased connection is not to be used again (its link was lost).
    void Discard(const std::shared_ptr<Connection>& leased);
    // Cancels every running operation from another thread and returns at
    // once; the cancel lands on its own. Does nothing while none runs.
    void CancelRunning();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace db
