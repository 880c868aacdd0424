/*
 * Runs queries, edits and catalog reads on a SQLite database for the data-access layer. Text is
 * converted with cp936::ToUtf8 and passed through jet::TranslateStatement before a
 * sqlite::Statement prepares it, and names coming back are converted with cp936::FromUtf8. Columns
 * are typed from the declared type where SQLite reports one, and otherwise from a value, so Query
 * steps once before it builds the RowStore. Row edits find their row with a WHERE of IS
 * comparisons and run inside a savepoint that is undone unless exactly one row changed.
 */
#include "db/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "db/JetSql.h"
#include "db/SqliteStatement.h"
#include "rtl/SysUtils.h"

namespace db {

using sqlite::Statement;

namespace {

// A declared type (UTF-8) holds the word, ASCII letters compared without regard to case.
bool Contains(const std::string& decl, std::string_view what) {
    // UpperCase works on the converted text, so the word must be given in upper case. Any
    // substring match counts, so "BIGINT" holds "INT".
    return UpperCase(cp936::FromUtf8(decl)).find(what) != std::string::npos;
}

// The size inside "varchar(200)", or 0.
std::int64_t DeclaredSize(std::string_view decl) {
    // Only the first parenthesis counts: "decimal(10,2)" gives 10, and "varchar" without one gives
    // 0.
    std::size_t open = decl.find('(');
    if (open == std::string_view::npos) return 0;
    std::int64_t size = 0;
    for (std::size_t i = open + 1; i < decl.size() && std::isdigit(decl[i]); ++i) {
        // Reading stops at the first non-digit, and the value is capped at 2^30 so that a long run
        // of digits cannot overflow. For "varchar(200)" it goes 2, 20, 200.
        size = std::min<std::int64_t>(size * 10 + (decl[i] - '0'), 1 << 30);
    }
    return size;
}

// A declared column type in the field types of the data-access layer, by
// SQLite's own affinity rules, with Jet's sizes for texts.
void DescribeDeclared(std::string_view decl, ColumnDesc& desc) {
    std::string d(decl);
    // INT is tested before CHAR, so a type that holds both words counts as Integer.
    if (Contains(d, "INT")) {
        desc.type = FieldType::Integer;
    } else if (Contains(d, "CHAR") || Contains(d, "CLOB") || Contains(d, "TEXT")) {
        desc.size = DeclaredSize(decl);
        // "varchar(200)" gives a WideString of size 200, while a plain "TEXT" gives a WideMemo.
        desc.type = desc.size > 0 ? FieldType::WideString : FieldType::WideMemo;
    } else if (Contains(d, "BLOB") || Contains(d, "BINARY")) {
        desc.type = FieldType::Blob;
    } else if (Contains(d, "REAL") || Contains(d, "FLOA") || Contains(d, "DOUB")) {
        desc.type = FieldType::Float;
    } else if (Contains(d, "BOOL") || Contains(d, "BIT") || Contains(d, "YESNO")) {
        desc.type = FieldType::Boolean;
    } else if (Contains(d, "DATE") || Contains(d, "TIME")) {
        desc.type = FieldType::DateTime;
    } else {
        // Anything unmatched lands here, such as "NUMERIC" or "DECIMAL".
        desc.type = FieldType::Float;  // NUMERIC affinity
    }
}

// An expression column has no declared type: take the first row's value.
void DescribeValue(int sqlite_type, ColumnDesc& desc) {
    switch (sqlite_type) {
        case SQLITE_INTEGER:
            desc.type = FieldType::LargeInt;
            break;
        case SQLITE_FLOAT:
            desc.type = FieldType::Float;
            break;
        case SQLITE_BLOB:
            desc.type = FieldType::Blob;
            break;
        // SQLITE_TEXT and SQLITE_NULL both come here, so an expression column of an empty result
        // is a WideMemo.
        default:
            desc.type = FieldType::WideMemo;
            break;
    }
}

std::string Utf8(const AnsiString& text) { return cp936::ToUtf8(text); }

// " WHERE "a" IS ? AND "b" IS ?" for a locator; IS matches NULL to NULL.
std::string WhereClause(const RowLocator& where) {
    if (where.columns.empty()) return {};
    std::string out = " WHERE ";
    for (std::size_t i = 0; i < where.columns.size(); ++i) {
        if (i) out += " AND ";
        // Values are bound by position, so a caller must append where.values after any earlier
        // parameters, in column order.
        out += jet::QuoteName(Utf8(where.columns[i])) + " IS ?";
    }
    return out;
}

}  // namespace

// sqlite3_close_v2 accepts a null handle and defers the close while statements are still
// unfinalized.
SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

// declared is filled alongside the result: true where SQLite reports a declared type, so the
// caller knows which columns still need a type from a value.
std::vector<ColumnDesc> SqliteConnection::Columns(sqlite3_stmt* stmt, const std::string& utf8_sql,
                                                  std::vector<bool>& declared) {
    int count = sqlite3_column_count(stmt);
    // SQLite names a plain column as the table declares it; the query's own
    // spelling is wanted ("id" for a column declared "ID").
    std::vector<std::string> written = jet::WrittenColumnNames(utf8_sql);
    // When the written names cannot be matched one per column, all of them are cleared and
    // SQLite's names are used.
    if (written.size() != static_cast<std::size_t>(count)) written.assign(count, {});

    std::vector<ColumnDesc> columns(count);
    declared.assign(count, false);
    for (int i = 0; i < count; ++i) {
        ColumnDesc& desc = columns[i];
        const char* name = sqlite3_column_name(stmt, i);
        // The written spelling is used only when it names the same column ignoring case, so an
        // alias or an expression keeps SQLite's name.
        bool same = !written[i].empty() && sqlite3_stricmp(written[i].c_str(), name) == 0;
        desc.name = cp936::FromUtf8(same ? written[i].c_str() : name);
        const char* decl = sqlite3_column_decltype(stmt, i);
        // Without a declared type the column is an expression, and its type is set later from a
        // value.
        if (!decl) continue;
        declared[i] = true;
        DescribeDeclared(decl, desc);
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        int not_null = 0, primary = 0, autoinc = 0;
        // The lookup needs both a table and an origin column. For an expression, or when the
        // lookup fails, nullable and auto_increment are left untouched.
        if (table && origin &&
            sqlite3_table_column_metadata(db_, sqlite3_column_database_name(stmt, i), table, origin,
                                          nullptr, nullptr, &not_null, &primary,
                                          &autoinc) == SQLITE_OK) {
            // An autoincrement column counts as not nullable, because the database fills it.
            desc.nullable = !not_null && !autoinc;
            desc.auto_increment = autoinc != 0;
        }
    }
    return columns;
}

std::unique_ptr<RowStore> SqliteConnection::Query(const AnsiString& sql) {
    std::string utf8_sql = Utf8(sql);
    // The translated text is prepared, but the columns are named from utf8_sql, the query as
    // written.
    Statement statement(db_, jet::TranslateStatement(utf8_sql), path_);
    sqlite3_stmt* stmt = statement.Get();
    int count = sqlite3_column_count(stmt);
    // A statement without result columns is refused before it is stepped, so it never runs here.
    if (count == 0) throw EProviderError("Command text does not return a result set.");
    std::vector<bool> declared;
    std::vector<ColumnDesc> columns = Columns(stmt, utf8_sql, declared);
    // The first step comes before the store is built, because expression columns take their type
    // from this row. That same row is then stored first.
    bool has_row = statement.Step();
    for (int i = 0; i < count; ++i) {
        if (!declared[i])
            DescribeValue(has_row ? sqlite3_column_type(stmt, i) : SQLITE_NULL, columns[i]);
    }
    auto rows = std::make_unique<RowStore>(std::move(columns));
    const std::size_t max_rows = MaxRows();
    // A MaxRows of 0 means no limit. Otherwise fetching stops once that many rows are stored, and
    // the rest are never read.
    for (; has_row && (!max_rows || rows->RowCount() < max_rows); has_row = statement.Step()) {
        rows->BeginRow();
        for (int i = 0; i < count; ++i) {
            RowStore::Cell cell = statement.Cell(i);
            // A NULL cell is passed as a null pointer, so AddCell records NULL rather than an
            // empty value.
            rows->AddCell(cell ? cell->data() : nullptr, cell ? cell->size() : 0);
        }
        rows->EndRow();
    }
    return rows;
}

std::vector<ColumnDesc> SqliteConnection::Describe(const AnsiString& sql) {
    std::string utf8_sql = Utf8(sql);
    Statement statement(db_, jet::TranslateStatement(utf8_sql), path_);
    std::vector<bool> declared;
    std::vector<ColumnDesc> columns = Columns(statement.Get(), utf8_sql, declared);
    // An expression's type shows only in a row, and none is read here.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // With no row read, every expression column here comes out as a WideMemo.
        if (!declared[i]) DescribeValue(SQLITE_NULL, columns[i]);
    }
    return columns;
}

std::int64_t SqliteConnection::Execute(const AnsiString& sql) {
    Statement statement(db_, jet::TranslateStatement(Utf8(sql)), path_);
    // The result is how much the connection's total change count grew across all the steps, so a
    // statement that changes nothing answers 0.
    sqlite3_int64 before = sqlite3_total_changes64(db_);
    // Stepping to the end runs the whole statement, and any rows it returns are dropped.
    while (statement.Step()) {
    }
    return sqlite3_total_changes64(db_) - before;
}

// sqlite3_interrupt may be called from another thread, and the step that is running then fails as
// interrupted.
void SqliteConnection::Cancel() { sqlite3_interrupt(db_); }

std::vector<TableEntry> SqliteConnection::Tables() {
    Statement statement(db_,
                        "SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') "
                        "ORDER BY name COLLATE NOCASE",
                        path_);
    std::vector<TableEntry> user, system;
    while (statement.Step()) {
        std::string name = statement.Utf8(0);
        bool is_view = statement.Utf8(1) == "view";
        // A name that starts with "sqlite_" in any case, and is longer than that prefix, counts as
        // a system table.
        bool internal = name.size() > 7 && LowerCase(name.substr(0, 7)) == "sqlite_";
        TableEntry entry{cp936::FromUtf8(name), is_view    ? "VIEW"
                                                : internal ? "SYSTEM TABLE"
                                                           : "TABLE"};
        (internal ? system : user).push_back(std::move(entry));
    }
    // The catalog itself is queryable under both of its names but lists neither.
    system.insert(system.begin(),
                  {{"sqlite_master", "SYSTEM TABLE"}, {"sqlite_schema", "SYSTEM TABLE"}});
    // User tables and views come first in name order, followed by the system tables, with the two
    // catalog names at their head.
    user.insert(user.end(), system.begin(), system.end());
    return user;
}

std::vector<AnsiString> SqliteConnection::KeyColumns(const AnsiString& table) {
    // Ordering by pk lists a composite key in key order, and a table without a declared key gives
    // an empty list.
    Statement statement(db_, "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk",
                        path_);
    statement.BindUtf8(1, jet::Unquote(Utf8(table)));
    std::vector<AnsiString> keys;
    while (statement.Step()) keys.push_back(cp936::FromUtf8(statement.Utf8(0)));
    return keys;
}

std::vector<RowStore::Cell> SqliteConnection::InsertRow(const AnsiString& table,
                                                        const std::vector<AnsiString>& columns,
                                                        const std::vector<RowStore::Cell>& values) {
    if (columns.size() != values.size())
        throw EDatabaseError("InsertRow: columns and values differ");
    std::string quoted_table = jet::QuoteName(Utf8(table));
    std::string plain_table = jet::Unquote(Utf8(table));
    // Unset values are left out, so counters and defaults fill them as Jet does.
    std::string names, marks;
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!values[i]) continue;
        if (!sent.empty()) names += ", ", marks += ", ";
        names += jet::QuoteName(Utf8(columns[i]));
        marks += "?";
        sent.push_back(i);
    }
    // When every value is unset, DEFAULT VALUES still inserts one row of defaults.
    std::string sql =
        "INSERT INTO " + quoted_table +
        (sent.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
    {
        Statement insert(db_, sql, path_);
        for (std::size_t p = 0; p < sent.size(); ++p) {
            std::size_t i = sent[p];
            const char* decl = nullptr;
            // The declared type decides whether the value is bound as a blob. If the lookup fails,
            // decl stays null and the value is bound with blob false.
            sqlite3_table_column_metadata(db_, nullptr, plain_table.c_str(),
                                          jet::Unquote(Utf8(columns[i])).c_str(), &decl, nullptr,
                                          nullptr, nullptr, nullptr);
            bool blob = decl && Contains(decl, "BLOB");
            insert.Bind(static_cast<int>(p + 1), values[i], blob);
        }
        insert.Step();
    }
    // With no columns asked for, there is nothing to read back.
    if (columns.empty()) return {};

    // Read the row back by its rowid so generated values come back as stored.
    std::string select;
    for (const AnsiString& c : columns) {
        select += (select.empty() ? "" : ", ") + jet::QuoteName(Utf8(c));
    }
    // This is the rowid of the connection's latest insert, which is the statement run just above.
    sqlite3_int64 rowid = sqlite3_last_insert_rowid(db_);
    try {
        Statement back(db_, "SELECT " + select + " FROM " + quoted_table + " WHERE rowid = ?",
                       path_);
        back.BindInt(1, rowid);
        // If no row comes back, the values that were sent are returned as well.
        if (back.Step()) {
            std::vector<RowStore::Cell> stored;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                stored.push_back(back.Cell(static_cast<int>(i)));
            }
            return stored;
        }
    } catch (const EDatabaseError&) {
        // A table without rowid: the values sent are all that is known.
    }
    // Unset values come back here as NULL rather than as the defaults the database filled in.
    return values;
}

// Not read back: the caller keeps the values it sent.
std::optional<std::vector<RowStore::Cell>> SqliteConnection::UpdateRow(
    const RowLocator& where, const std::vector<AnsiString>& columns,
    const std::vector<RowStore::Cell>& values, const std::vector<AnsiString>&) {
    if (columns.size() != values.size())
        throw EDatabaseError("UpdateRow: columns and values differ");
    // When there is nothing to set, no statement runs and the row is never checked to exist.
    if (columns.empty()) return std::nullopt;
    std::string sql = "UPDATE " + jet::QuoteName(Utf8(where.table)) + " SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + jet::QuoteName(Utf8(columns[i])) + " = ?";
    }
    // The SET values are bound first and the locator's values after them, matching the order of
    // the ? marks in the text.
    std::vector<RowStore::Cell> params = values;
    params.insert(params.end(), where.values.begin(), where.values.end());
    RunLocated(sql + WhereClause(where), params);
    return std::nullopt;
}

void SqliteConnection::DeleteRow(const RowLocator& where) {
    RunLocated("DELETE FROM " + jet::QuoteName(Utf8(where.table)) + WhereClause(where),
               where.values);
}

void SqliteConnection::RunLocated(const std::string& sql,
                                  const std::vector<RowStore::Cell>& params) {
    // In a savepoint, so an edit that would touch several rows is undone whole.
    sqlite::Run(db_, "SAVEPOINT veskal_locate", path_);
    try {
        Statement statement(db_, sql, path_);
        for (std::size_t i = 0; i < params.size(); ++i) {
            statement.Bind(static_cast<int>(i + 1), params[i]);
        }
        statement.Step();
        // sqlite3_changes counts this statement's rows alone. Zero means the locator matched
        // nothing, and more than one means it is not unique; both cases throw, and the catch
        // undoes the change.
        int changed = sqlite3_changes(db_);
        if (changed == 0) {
            throw EDatabaseError(kRowNotLocatedText);
        }
        if (changed > 1) {
            throw EDatabaseError(kTooManyRowsText);
        }
    } catch (...) {
        // The result of sqlite3_exec is ignored, so a failing rollback cannot replace the error
        // being rethrown. The RELEASE then closes the savepoint.
        sqlite3_exec(db_, "ROLLBACK TO veskal_locate; RELEASE veskal_locate", nullptr, nullptr,
                     nullptr);
        throw;
    }
    // Releasing after success keeps the one changed row.
    sqlite::Run(db_, "RELEASE veskal_locate", path_);
}

}  // namespace db
