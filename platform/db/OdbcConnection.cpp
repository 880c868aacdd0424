/*
 * Runs the system's database work over one ODBC connection through the wide-character API. The
 * constructor connects, then records what the driver reports: the identifier quote, identifier
 * case, block reads of long values and whether the server is PostgreSQL. Those facts later steer
 * quoting, name folding, fetching and INSERT ... RETURNING. Each operation takes a reusable
 * statement handle through TakeStatement and registers it with a Running guard, so Cancel from
 * another thread can reach it while it runs. When the operation ends, the guard lets go first and
 * the handle goes back cleaned. Single-row edits build parameterized INSERT, UPDATE and DELETE
 * text here and run it through RunEdit or RunReturning.
 */
#include "db/OdbcConnection.h"

#include <functional>

#include "db/OdbcFetch.h"
#include "rtl/SysUtils.h"

namespace db {

using odbc::Check;
using odbc::Handle;
using odbc::Narrow;
using odbc::Wide;
using odbc::WString;

namespace {

// Reads a text answer of SQLGetInfoW and returns empty on failure. The driver reports the length
// in bytes, so it is turned into UTF-16 units and capped at 63, one unit below the buffer, in case
// the answer was cut.
AnsiString InfoText(const Handle& dbc, SQLUSMALLINT what) {
    SQLWCHAR buffer[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc.Get(), what, buffer, sizeof buffer, &length))) return {};
    return Narrow(buffer, std::min<std::size_t>(length / sizeof(SQLWCHAR), 63));
}

// A connection string's length travels as an SQLSMALLINT, and a driver that
// works in UTF-8 counts its bytes in one too: a longer string would reach it
// cut, and log in with another text than the one given.
constexpr std::size_t kMaxConnectLength = 32767;

// Counts the UTF-8 bytes the UTF-16 text would need. Each half of a surrogate pair counts 2, so a
// full 4-byte character counts 4. For example, "aé€" gives 1 + 2 + 3 = 6.
std::size_t Utf8Length(const WString& text) {
    std::size_t bytes = 0;
    for (SQLWCHAR unit : text) {
        bool surrogate = unit >= 0xD800 && unit < 0xE000;  // half of a 4-byte character
        bytes += unit < 0x80 ? 1 : unit < 0x800 || surrogate ? 2 : 3;
    }
    return bytes;
}

}  // namespace

OdbcConnection::OdbcConnection(const AnsiString& driver_string, const ConnectOptions& options)
    : env_(SQL_HANDLE_ENV, SQL_NULL_HANDLE), options_(options) {
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it, hence this order.
    Check(SQLSetEnvAttr(env_.Get(), SQL_ATTR_ODBC_VERSION,
                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          env_);
    dbc_ = Handle(SQL_HANDLE_DBC, env_);
    // The login time-out only takes effect when set before SQLDriverConnectW is called.
    Check(
        SQLSetConnectAttrW(
            dbc_.Get(), SQL_ATTR_LOGIN_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.connect_timeout_seconds)), 0),
        dbc_);
    if (options.read_only)
        Check(SQLSetConnectAttrW(dbc_.Get(), SQL_ATTR_ACCESS_MODE,
                                 reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0),
              dbc_);
    WString in = Wide(driver_string);
    // Checked in UTF-8 bytes, not units: 12000 characters of 3 bytes each stay under the limit in
    // UTF-16 but come to 36000 bytes in UTF-8. The copy is cleared before the throw so the
    // password does not stay in freed memory.
    if (Utf8Length(in) > kMaxConnectLength) {
        std::fill(in.begin(), in.end(), SQLWCHAR(0));
        throw EProviderError("[ODBC Driver Manager] Invalid string or buffer length", "HY090");
    }
    SQLWCHAR out[1024];
    SQLSMALLINT out_length = 0;
    SQLRETURN rc = SQLDriverConnectW(dbc_.Get(), nullptr, in.data(), SQL_NTS, out, 1024,
                                     &out_length, SQL_DRIVER_NOPROMPT);
    // Don't keep the completed string: it holds the password.
    std::fill(std::begin(out), std::end(out), SQLWCHAR(0));
    std::fill(in.begin(), in.end(), SQLWCHAR(0));
    // Checked only after both buffers are cleared, so a failed login that throws still leaves no
    // copy of the password behind.
    Check(rc, dbc_);
    // A driver without identifier quoting answers a blank. Trimmed, it leaves quote_ empty, and
    // QuoteName then returns names as given.
    quote_ = Trim(InfoText(dbc_, SQL_IDENTIFIER_QUOTE_CHAR));
    SQLUSMALLINT ic = 0;
    // When the driver cannot answer, identifier_case_ keeps its default of upper case, which
    // FoldName applies to unquoted names.
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.Get(), SQL_IDENTIFIER_CASE, &ic, sizeof ic, nullptr)))
        identifier_case_ = ic;
    SQLUINTEGER extensions = 0;
    // Both bits are needed because FetchBlocks reads a too-long value with SQLGetData, on a row
    // positioned inside a block, from a column that stays bound.
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.Get(), SQL_GETDATA_EXTENSIONS, &extensions,
                                  sizeof extensions, nullptr)))
        get_data_in_blocks_ = (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);
    // Only an exact DBMS name of PostgreSQL turns on INSERT ... RETURNING.
    returning_ = InfoText(dbc_, SQL_DBMS_NAME) == "PostgreSQL";
    // Its driver carries a statement's time-out as a SET before and after every
    // statement; the session's own setting ends a statement with the same error
    // for one round trip here.
    if (returning_ && options_.command_timeout_seconds > 0) {
        // Kept without a statement time-out of its own, which the session's replaces.
        KeptStatement stmt(*this, Handle(SQL_HANDLE_STMT, dbc_));
        // The setting is in milliseconds: a command time-out of 30 seconds sends SET
        // statement_timeout = 30000.
        WString set = Wide("SET statement_timeout = " +
                           std::to_string(options_.command_timeout_seconds * 1000));
        Check(SQLExecDirectW(stmt.Get(), set.data(), static_cast<SQLINTEGER>(set.size())), stmt);
        // Set only after the SET succeeded; from here on NewStatement leaves the per-statement
        // time-out unset.
        session_timeout_ = true;
    }
}

OdbcConnection::~OdbcConnection() = default;

Handle OdbcConnection::NewStatement() {
    Handle stmt(SQL_HANDLE_STMT, dbc_);
    if (session_timeout_) return stmt;
    // A command time-out of 0 sets SQL_ATTR_QUERY_TIMEOUT to 0, which ODBC reads as no time-out.
    Check(SQLSetStmtAttrW(
              stmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.command_timeout_seconds)),
              0),
          stmt);
    return stmt;
}

OdbcConnection::KeptStatement OdbcConnection::TakeStatement() {
    {
        std::lock_guard lock(kept_mutex_);
        // The lock covers only the hand-over of kept_. An operation that finds it empty gets a
        // fresh handle, made outside the lock, so two operations never hold one handle.
        if (kept_) return KeptStatement(*this, std::move(kept_));
    }
    return KeptStatement(*this, NewStatement());
}

OdbcConnection::KeptStatement::~KeptStatement() {
    // Stops at the first failing step. Closing ends any unread result, and unbinding drops column
    // buffers that died with the fetch. The rows-fetched pointer is reset because it pointed at a
    // local of that fetch, and the row limit is reset only if Limit set it.
    const SQLHSTMT h = handle_.Get();
    // Every fetch sets its row array size; nothing binds parameters on a kept statement.
    const bool clean =
        SQL_SUCCEEDED(SQLFreeStmt(h, SQL_CLOSE)) && SQL_SUCCEEDED(SQLFreeStmt(h, SQL_UNBIND)) &&
        SQL_SUCCEEDED(SQLSetStmtAttrW(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0)) &&
        (!limited_ ||
         SQL_SUCCEEDED(SQLSetStmtAttrW(h, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(0), 0)));
    if (!clean) return;  // the handle is freed
    std::lock_guard lock(owner_.kept_mutex_);
    // Only one handle is kept; when another operation already returned one, this handle is freed
    // along with this object.
    if (!owner_.kept_) owner_.kept_ = std::move(handle_);
}

void OdbcConnection::KeptStatement::Limit(std::size_t rows) {
    SQLSetStmtAttrW(handle_.Get(), SQL_ATTR_MAX_ROWS,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0);
    limited_ = true;
}

// The flag is set under the lock Running uses. A statement that has not started sees it in
// Running's constructor, a live one is cancelled, and with no live statement only the flag is set.
void OdbcConnection::Cancel() {
    std::lock_guard lock(live_mutex_);
    cancel_requested_ = true;
    if (live_ != SQL_NULL_HSTMT) SQLCancel(live_);
}

// Until this is called, every operation throws HY008 at its start, since Running checks the flag.
void OdbcConnection::ResetCancel() {
    std::lock_guard lock(live_mutex_);
    cancel_requested_ = false;
}

std::unique_ptr<RowStore> OdbcConnection::Query(const AnsiString& sql) {
    KeptStatement stmt = TakeStatement();
    // Declared after the statement, Running is destroyed first, so live_ is cleared before the
    // handle goes back to kept_ where another operation could take it.
    Running running(*this, stmt);
    const std::size_t max_rows = MaxRows();
    // A max_rows of 0 sets no hint, and FetchAll then reads every row.
    if (max_rows) stmt.Limit(max_rows);  // a hint: the fetch stops there in any case
    WString text = Wide(sql);
    Check(SQLExecDirectW(stmt.Get(), text.data(), static_cast<SQLINTEGER>(text.size())), stmt);
    return odbc::FetchAll(
        stmt, [&running] { return running.CancelRequested(); }, get_data_in_blocks_, max_rows);
}

std::int64_t OdbcConnection::Execute(const AnsiString& sql) {
    KeptStatement stmt = TakeStatement();
    Running running(*this, stmt);
    WString text = Wide(sql);
    // Check passes the return code on, so SQL_NO_DATA can be told apart below.
    SQLRETURN rc =
        Check(SQLExecDirectW(stmt.Get(), text.data(), static_cast<SQLINTEGER>(text.size())), stmt);
    if (rc == SQL_NO_DATA) return 0;  // a searched UPDATE or DELETE that matched nothing
    SQLLEN count = -1;
    Check(SQLRowCount(stmt.Get(), &count), stmt);
    return count;
}

std::vector<TableEntry> OdbcConnection::Tables() {
    KeptStatement stmt = TakeStatement();
    Running running(*this, stmt);
    WString types = Wide("TABLE,VIEW,SYSTEM TABLE");
    Check(SQLTablesW(stmt.Get(), nullptr, 0, nullptr, 0, nullptr, 0, types.data(),
                     static_cast<SQLSMALLINT>(types.size())),
          stmt);
    auto rows = odbc::FetchAll(
        stmt, [&running] { return running.CancelRequested(); }, get_data_in_blocks_);
    std::vector<TableEntry> tables;
    // Columns 2 and 3 of the SQLTables result, counted from zero, are TABLE_NAME and TABLE_TYPE.
    for (std::size_t r = 0; r < rows->RowCount(); ++r)
        tables.push_back({AnsiString(rows->Bytes(r, 2)), AnsiString(rows->Bytes(r, 3))});
    return tables;
}

// An unquoted name part as the server stores it; a quoted one as written.
AnsiString OdbcConnection::FoldName(const AnsiString& part) {
    AnsiString p = Trim(part);
    // Inside quotes, a doubled quote stands for one: "a""b" yields a"b. The test i + 2 < p.size()
    // keeps the closing quote from being taken as the second of a pair.
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"') {
        AnsiString inner;
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            inner += p[i];
            if (p[i] == '"' && i + 2 < p.size() && p[i + 1] == '"') ++i;
        }
        return inner;
    }
    // With SQL_IC_UPPER, dbo and Orders are looked up as DBO and ORDERS; any other case setting
    // keeps them as written.
    if (identifier_case_ == SQL_IC_UPPER) return UpperCase(p);
    if (identifier_case_ == SQL_IC_LOWER) return LowerCase(p);
    return p;
}

std::vector<AnsiString> OdbcConnection::KeyColumns(const AnsiString& table) {
    // "owner.table": split at the last dot outside quotes.
    std::size_t dot = AnsiString::npos;
    bool quoted = false;
    // A dot inside quotes belongs to the name: dbo."a.b" splits after dbo, giving schema dbo and
    // table "a.b".
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == '"')
            quoted = !quoted;
        else if (table[i] == '.' && !quoted)
            dot = i;
    }
    AnsiString schema = dot == AnsiString::npos ? AnsiString() : FoldName(table.substr(0, dot));
    AnsiString name = FoldName(dot == AnsiString::npos ? table : table.substr(dot + 1));
    KeptStatement stmt = TakeStatement();
    Running running(*this, stmt);
    WString wschema = Wide(schema), wname = Wide(name);
    Check(SQLPrimaryKeysW(stmt.Get(), nullptr, 0, schema.empty() ? nullptr : wschema.data(),
                          static_cast<SQLSMALLINT>(wschema.size()), wname.data(),
                          static_cast<SQLSMALLINT>(wname.size())),
          stmt);
    auto rows = odbc::FetchAll(
        stmt, [&running] { return running.CancelRequested(); }, get_data_in_blocks_);
    std::vector<AnsiString> keys;
    // Column 3 of the SQLPrimaryKeys result, counted from zero, is COLUMN_NAME.
    for (std::size_t r = 0; r < rows->RowCount(); ++r) keys.emplace_back(rows->Bytes(r, 3));
    return keys;
}

AnsiString OdbcConnection::QuoteName(const AnsiString& name) {
    if (quote_.empty()) return name;
    AnsiString out = quote_;
    for (char c : name) {
        out += c;
        // Only a single-character quote is doubled inside the name: a"b with quote " becomes
        // "a""b". A longer quote string is put around the name unchanged.
        if (quote_.size() == 1 && c == quote_[0]) out += c;
    }
    return out + quote_;
}

std::vector<RowStore::Cell> OdbcConnection::InsertRow(const AnsiString& table,
                                                      const std::vector<AnsiString>& columns,
                                                      const std::vector<RowStore::Cell>& values) {
    // Each value pairs with the column at the same index, so differing counts are refused before
    // any SQL is built.
    if (columns.size() != values.size())
        throw EDatabaseError("Parameter object is improperly defined.");
    // NULL values are left out: the table fills those columns (counters, defaults).
    AnsiString names, marks, all;
    std::vector<const RowStore::Cell*> params;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        all += (i ? ", " : "") + QuoteName(columns[i]);
        // A NULL column still appears in the RETURNING list, so the answer holds every column in
        // order.
        if (!values[i]) continue;
        names += (params.empty() ? "" : ", ") + QuoteName(columns[i]);
        marks += params.empty() ? "?" : ", ?";
        params.push_back(&values[i]);
    }
    // With every value NULL, the statement becomes INSERT INTO t DEFAULT VALUES with no
    // parameters.
    AnsiString sql =
        "INSERT INTO " + table +
        (params.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
    // Without RETURNING, the caller gets its own values back, so columns the server filled stay
    // NULL in the result.
    if (columns.empty() || !returning_) {
        RunEdit(sql, params, false);
        return values;
    }
    // The row as stored, with what the server filled in.
    auto stored = RunReturning(sql + " RETURNING " + all, params);
    if (stored->RowCount() != 1 || stored->ColumnCount() != static_cast<int>(columns.size()))
        return values;
    return stored->Row(0);
}

static AnsiString WhereClause(const RowLocator& where, std::vector<const RowStore::Cell*>& params,
                              const std::function<AnsiString(const AnsiString&)>& quote) {
    // An empty key would leave an UPDATE or DELETE without WHERE, touching every row, so it is
    // refused.
    if (where.columns.empty() || where.columns.size() != where.values.size())
        throw EDatabaseError("Insufficient key column information for updating or refreshing.");
    AnsiString clause;
    for (std::size_t i = 0; i < where.columns.size(); ++i) {
        clause += i ? " AND " : " WHERE ";
        // A NULL key value is matched with IS NULL, since "= ?" bound to NULL matches no row.
        if (where.values[i]) {
            clause += quote(where.columns[i]) + " = ?";
            params.push_back(&where.values[i]);
        } else {
            clause += quote(where.columns[i]) + " IS NULL";
        }
    }
    return clause;
}

void OdbcConnection::UpdateRow(const RowLocator& where, const std::vector<AnsiString>& columns,
                               const std::vector<RowStore::Cell>& values) {
    // Nothing to set means no statement at all, and no check that the row exists.
    if (columns.empty()) return;
    if (columns.size() != values.size())
        throw EDatabaseError("Parameter object is improperly defined.");
    std::vector<const RowStore::Cell*> params;
    AnsiString sql = "UPDATE " + where.table + " SET ";
    // The SET parameters are pushed before WhereClause adds the key parameters, matching the order
    // of the question marks in the text.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + QuoteName(columns[i]) + " = ?";
        params.push_back(&values[i]);
    }
    sql += WhereClause(where, params, [this](const AnsiString& n) { return QuoteName(n); });
    // With single_row true, exactly one row must change, or RunEdit throws and rolls back.
    RunEdit(sql, params, true);
}

void OdbcConnection::DeleteRow(const RowLocator& where) {
    std::vector<const RowStore::Cell*> params;
    AnsiString sql =
        "DELETE FROM " + where.table +
        WhereClause(where, params, [this](const AnsiString& n) { return QuoteName(n); });
    RunEdit(sql, params, true);
}

}  // namespace db
