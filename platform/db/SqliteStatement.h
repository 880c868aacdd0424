// Private helpers of the favourites-store provider: one prepared SQLite
// statement with its parameters, and SQLite failures as the provider's errors.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "db/Provider.h"

namespace db::sqlite {

// Raises the provider error for rc on db, in the wording the system expects
// for the cases it meets (oversized text, not a store, read-only, busy).
[[noreturn]] void Fail(sqlite3* db, int rc, const AnsiString& path);

// One statement; Prepare refuses text after the first statement.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view utf8_sql, const AnsiString& path);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds CP936 text (or NULL) to parameter index (1-based); as a blob when asked.
    void Bind(int index, const RowStore::Cell& value, bool as_blob = false);
    void BindUtf8(int index, std::string_view utf8);
    void BindInt(int index, std::int64_t value);
    // True while a row is there; false at the end. Raises on failure.
    bool Step();
    // The cell in the data-access layer's text form: CP936 text, decimal
    // numbers, raw bytes for blobs.
    RowStore::Cell Cell(int column) const;
    std::string Utf8(int column) const;

    sqlite3_stmt* Get() const { return stmt_; }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    AnsiString path_;
};

// Runs one statement that returns no rows the caller wants.
void Run(sqlite3* db, std::string_view utf8_sql, const AnsiString& path);

}  // namespace db::sqlite
