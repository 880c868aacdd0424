// The favourites-store provider: a db::Connection on a SQLite file that runs the
// Jet statements the system sends, with texts in code page 936 at this edge.
#pragma once

#include <memory>

#include "db/Provider.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteConnection : public Connection {
  public:
    // Opens an existing store; never creates or rewrites a file. Raises
    // EDatabaseError naming the file when it is missing or not a store.
    SqliteConnection(const AnsiString& file_name, bool read_only);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::unique_ptr<RowStore> Query(const AnsiString& sql) override;
    std::vector<ColumnDesc> Describe(const AnsiString& sql) override;
    std::int64_t Execute(const AnsiString& sql) override;
    void Cancel() override;
    std::vector<TableEntry> Tables() override;
    std::vector<AnsiString> KeyColumns(const AnsiString& table) override;
    std::vector<RowStore::Cell> InsertRow(const AnsiString& table,
                                          const std::vector<AnsiString>& columns,
                                          const std::vector<RowStore::Cell>& values) override;
    std::optional<std::vector<RowStore::Cell>> UpdateRow(
        const RowLocator& where, const std::vector<AnsiString>& columns,
        const std::vector<RowStore::Cell>& values,
        const std::vector<AnsiString>& row_columns) override;
    void DeleteRow(const RowLocator& where) override;

    const AnsiString& FileName() const { return path_; }

  private:
    // The columns of a prepared statement's result; declared: whether each
    // has a declared type (the others take theirs from a value).
    std::vector<ColumnDesc> Columns(sqlite3_stmt* stmt, const std::string& utf8_sql,
                                    std::vector<bool>& declared);
    // Runs a locating UPDATE or DELETE that must touch exactly one row.
    void RunLocated(const std::string& utf8_sql, const std::vector<RowStore::Cell>& params);

    AnsiString path_;  // full path, CP936
    sqlite3* db_ = nullptr;
};

// Makes a new, empty store file; raises EDatabaseError with the path and the
// reason when the file exists or cannot be created.
void CreateSqliteStore(const AnsiString& file_name);

}  // namespace db
