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
    bool Lost() const override;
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
    odbc::Handle NewStatement();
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

    // The statement that runs now, reachable for Cancel() from another thread.
    std::mutex live_mutex_;
    SQLHSTMT live_ = SQL_NULL_HSTMT;
    bool cancel_requested_ = false;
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
    [[noreturn]] static void Cancelled() { throw EProviderError(kOperationCancelledText, "HY008"); }
    bool CancelRequested() {
        std::lock_guard<std::mutex> lock(owner_.live_mutex_);
        return owner_.cancel_requested_;
    }

  private:
    OdbcConnection& owner_;
};

}  // namespace db
