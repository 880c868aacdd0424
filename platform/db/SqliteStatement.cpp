/*
 * Wraps one prepared SQLite statement and turns SQLite failures into EProviderError. The
 * constructor prepares exactly one statement from UTF-8 SQL and refuses any further statement in
 * the text. Callers then bind parameters, call Step until it returns false, and read cells between
 * steps. Text crosses this edge as CP936 through Bind and Cell, and as UTF-8 through BindUtf8 and
 * Utf8. Every failing SQLite call goes through Fail, which gives fixed wording for the codes the
 * system meets and otherwise passes on SQLite's own message.
 */
#include "db/SqliteStatement.h"

#include "db/JetSql.h"
#include "rtl/SysUtils.h"

namespace db::sqlite {

void Fail(sqlite3* db, int rc, const AnsiString& path) {
    // With a handle, the extended code and message of its last failure are used. Without one, only
    // rc can say what went wrong.
    int code = db ? sqlite3_extended_errcode(db) : rc;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    AnsiString text;
    // Masking keeps the primary code: SQLITE_CONSTRAINT_CHECK is 275, and 275 & 0xFF is 19,
    // SQLITE_CONSTRAINT. Any other constraint failure leaves text empty.
    switch (code & 0xFF) {
        case SQLITE_CONSTRAINT:
            if (code == SQLITE_CONSTRAINT_CHECK &&
                message.find(jet::kTextSizeConstraint) != std::string::npos) {
                text =
                    "The field is too small to accept the amount of data you attempted to add. "
                    "Try inserting or pasting less data.";
            }
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            text = Format("Unrecognized database format '%s'.", {path});
            break;
        case SQLITE_READONLY:
            text = "Cannot update. Database or object is read-only.";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            text = Format("Could not use '%s'; file already in use.", {path});
            break;
        case SQLITE_INTERRUPT:
            text = "Operation was cancelled.";
            break;
        default:
            break;
    }
    // Any code not worded above keeps SQLite's message, converted from UTF-8 to CP936.
    if (text.empty()) text = cp936::FromUtf8(message);
    throw EProviderError(text, {}, code);
}

Statement::Statement(sqlite3* db, std::string_view utf8_sql, const AnsiString& path)
    : db_(db), path_(path) {
    const char* tail = nullptr;
    int rc =
        sqlite3_prepare_v2(db, utf8_sql.data(), static_cast<int>(utf8_sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) Fail(db, rc, path);
    // What follows may only be blanks, comments and semicolons: one statement a call.
    std::string_view rest(tail, utf8_sql.data() + utf8_sql.size() - tail);
    while (!rest.empty()) {
        sqlite3_stmt* extra = nullptr;
        const char* next = nullptr;
        rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &extra, &next);
        sqlite3_finalize(extra);
        // Text that fails to prepare or yields a further statement is refused. The destructor does
        // not run when a constructor throws, so the first statement is finalized here.
        if (rc != SQLITE_OK || extra != nullptr) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw EProviderError("Characters found after end of SQL statement.");
        }
        // When the prepare makes no progress there is nothing more to read; stopping here keeps
        // the loop from spinning forever.
        if (next == nullptr || next == rest.data()) break;
        rest = std::string_view(next, rest.data() + rest.size() - next);
    }
    // Empty text, or text of only comments and semicolons, prepares to a null statement.
    if (!stmt_) throw EProviderError("Invalid SQL statement; expected a statement, found none.");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Bind(int index, const RowStore::Cell& value, bool as_blob) {
    int rc;
    if (!value) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (as_blob) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the converted string may go away when
        // this returns.
        rc = sqlite3_bind_blob64(stmt_, index, value->data(), value->size(), SQLITE_TRANSIENT);
    } else {
        std::string utf8 = cp936::ToUtf8(*value);
        rc = sqlite3_bind_text64(stmt_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) Fail(db_, rc, path_);
}

void Statement::BindUtf8(int index, std::string_view utf8) {
    int rc =
        sqlite3_bind_text64(stmt_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) Fail(db_, rc, path_);
}

void Statement::BindInt(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) Fail(db_, rc, path_);
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, rc, path_);
}

RowStore::Cell Statement::Cell(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(stmt_, column);
            int size = sqlite3_column_bytes(stmt_, column);
            return std::string(static_cast<const char*>(data), size);
        }
        case SQLITE_TEXT:
            return cp936::FromUtf8(Utf8(column));
        default:  // numbers: their decimal text, which is ASCII in both encodings
            return Utf8(column);
    }
}

std::string Statement::Utf8(int column) const {
    // The text is fetched before its size, so sqlite3_column_bytes counts the UTF-8 form just
    // produced. A NULL cell gives an empty string.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

void Run(sqlite3* db, std::string_view utf8_sql, const AnsiString& path) {
    Statement statement(db, utf8_sql, path);
    // Any rows are stepped through and dropped; the statement is finalized when it leaves scope.
    while (statement.Step()) {
    }
}

}  // namespace db::sqlite
