// db::Connection over one ODBC connection of unixODBC's wide API: whole
// results fetched in blocks, time-outs, a read-only hint, cancellation from
// another thread, catalog lists and single-row edits with bound parameters.
#pragma once

#include <mutex>

#include "db/OdbcHandle.h"

namespace db {

class OdbcConnection : public Connection {
  public:
    // driver_string: the complete string for SQLDriverConnectW (it may hold a
    // password and is neither kept nor shown).
    OdbcConnection(const AnsiString& driver_string, const ConnectOptions& options);
    ~OdbcConnection() override;

    std::unique_ptr<RowStore> Query(const AnsiString& sql) override;
    std::int64_t Execute(const AnsiString& sql) override;
    void Cancel() override;
    void ResetCancel() override;
    std::vector<TableEntry> Tables() override;
    std::vector<AnsiString> KeyColumns(const AnsiString& table) override;
    std::vector<RowStore::Cell> InsertRow(const AnsiString& table,
                                          const std::vector<AnsiString>& columns,
                                          const std::vector<RowStore::Cell>& values) override;
    void UpdateRow(const RowLocator& where, const std::vector<AnsiString>& columns,
                   const std::vector<RowStore::Cell>& values) override;
    void DeleteRow(const RowLocator& where) override;

  private:
    class Running;
    class KeptStatement;
    // A fresh statement handle (with the command time-out).
    odbc::Handle NewStatement();
    // The connection's kept statement, closed, when no other operation holds it;
    // else a fresh one. It comes back when the operation ends.
    KeptStatement TakeStatement();
    std::int64_t RunEdit(const AnsiString& sql, const std::vector<const RowStore::Cell*>& params,
                         bool single_row);
    // Runs an edit that answers rows (INSERT ... RETURNING) and fetches them.
    std::unique_ptr<RowStore> RunReturning(const AnsiString& sql,
                                           const std::vector<const RowStore::Cell*>& params);
    class BoundStatement;
    AnsiString QuoteName(const AnsiString& name);
    AnsiString FoldName(const AnsiString& part);

    odbc::Handle env_;
    odbc::Handle dbc_;
    ConnectOptions options_;
    AnsiString quote_;  // identifier quote, empty when unsupported
    SQLUSMALLINT identifier_case_ = SQL_IC_UPPER;
    bool get_data_in_blocks_ = false;  // long values can be read inside a fetched block
    bool returning_ = false;           // the server answers INSERT ... RETURNING
    bool session_timeout_ = false;     // the command time-out is the session's setting

    // A closed statement kept for the next operation: allocating one costs the
    // driver manager four descriptors and freeing it as much again.
    std::mutex kept_mutex_;
    odbc::Handle kept_;

    // The statement that runs now, reachable for Cancel() from another thread.
    std::mutex live_mutex_;
    SQLHSTMT live_ = SQL_NULL_HSTMT;
    bool cancel_requested_ = false;
};

// A statement handle that goes back to its connection when the operation ends:
// its cursor closed, its columns and parameters unbound and the attributes a
// fetch sets back at their defaults; freed instead when that fails.
class OdbcConnection::KeptStatement {
  public:
    KeptStatement(OdbcConnection& owner, odbc::Handle handle)
        : owner_(owner), handle_(std::move(handle)) {}
    ~KeptStatement();
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;
    operator const odbc::Handle&() const { return handle_; }
    SQLHSTMT Get() const { return handle_.Get(); }
    // Asks the server to stop after rows (a hint), until the statement goes back.
    void Limit(std::size_t rows);

  private:
    OdbcConnection& owner_;
    odbc::Handle handle_;
    bool limited_ = false;
};

// Makes a statement reachable for Cancel() while it runs.
class OdbcConnection::Running {
  public:
    Running(OdbcConnection& owner, const odbc::Handle& stmt) : owner_(owner) {
        std::lock_guard<std::mutex> lock(owner_.live_mutex_);
        // A cancel stays requested until the next operation resets it.
        if (owner_.cancel_requested_) Cancelled();
        owner_.live_ = stmt.Get();
    }
    ~Running() {
        std::lock_guard<std::mutex> lock(owner_.live_mutex_);
        owner_.live_ = SQL_NULL_HSTMT;
    }
    [[noreturn]] static void Cancelled() { throw EProviderError("Operation cancelled", "HY008"); }
    bool CancelRequested() {
        std::lock_guard<std::mutex> lock(owner_.live_mutex_);
        return owner_.cancel_requested_;
    }

  private:
    OdbcConnection& owner_;
};

}  // namespace db
