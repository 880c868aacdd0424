// The hive's SQLite helpers: a prepared statement and a write transaction, both
// owning their SQLite state. Private to Hive.cpp.
#pragma once

#include <sqlite3.h>

#include <string>

#include "win/Hive.h"

class Hive::Statement {
  public:
    Statement(Hive& hive, const std::string& sql) : hive_(hive) {
        rc_ = sqlite3_prepare_v2(hive.db_, sql.c_str(), -1, &stmt_, nullptr);
        if (rc_ != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, std::int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    }
    void Bind(int index, const char* text) {
        if (stmt_) sqlite3_bind_text(stmt_, index, text, -1, SQLITE_TRANSIENT);
    }
    // Names and data are kept as their exact bytes.
    void BindBlob(int index, const std::string& bytes) {
        if (stmt_) {
            sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
        }
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : rc_; }
    // Steps once and raises ERegistryException unless that worked.
    void Run(const char* what) {
        int rc = Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) hive_.Fail(what);
    }

    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    std::string Blob(int column) {
        const void* data = sqlite3_column_blob(stmt_, column);
        int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), size) : std::string();
    }

  private:
    Hive& hive_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// BEGIN IMMEDIATE takes the write lock up front, so two writers wait for each
// other through the busy timeout instead of failing on a lock upgrade.
class Hive::Transaction {
  public:
    explicit Transaction(Hive& hive) : hive_(hive) {
        active_ = sqlite3_exec(hive.db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (active_) sqlite3_exec(hive_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Active() const { return active_; }
    bool Commit() {
        if (!active_) return false;
        if (sqlite3_exec(hive_.db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;  // the destructor rolls back
        }
        active_ = false;
        return true;
    }

  private:
    Hive& hive_;
    bool active_ = false;
};
