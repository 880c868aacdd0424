/*
 * Implements the ADO components over db connections. TADOConnection holds one connection for its
 * string under its own mutex and opens it on demand. TADOQuery keeps its text, row limit and
 * connection string under Lock(). For each open, statement or edit it leases a connection from its
 * QueryConnections pool, and is refused when the worker was asked to stop or when the open's
 * generation no longer stands. An open that meets a lost link runs once more; a statement does
 * not. BaseTableOfSelect takes from the text the table that edits write to.
 */
#include "ADODB.h"

#include <algorithm>
#include <cctype>

#include "db/OpenConnection.h"
#include "rtl/Classes.h"
#include "rtl/Streaming.h"
#include "rtl/SysUtils.h"
#include "win/ComObj.h"
#include "win/Threads.h"

namespace {

const char* const kObjectOpen = "Operation is not allowed when the object is open.";

// ADO objects need COM on the calling thread.
void CheckComInitialized() {
    // Every path that reaches the server checks this before any connecting, so a thread that has
    // not called CoInitialize fails with a database error.
    if (!IsComInitialized()) throw EDatabaseError("CoInitialize has not been called.");
}

}  // namespace

// ---- TADOConnection

TADOConnection::~TADOConnection() = default;

void TADOConnection::SetConnectionString(const AnsiString& text) {
    std::lock_guard lock(mutex_);
    // The same text is accepted even while connected, so assigning the current string again never
    // throws.
    if (text == connection_string_) return;
    if (connection_) throw EDatabaseError(kObjectOpen);
    connection_string_ = text;
}

bool TADOConnection::Connected() const {
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

void TADOConnection::Open() {
    std::lock_guard lock(mutex_);
    // A second Open keeps the existing connection.
    if (connection_) return;
    CheckComInitialized();
    connection_ = db::OpenConnection(connection_string_);
}

void TADOConnection::Close() {
    std::lock_guard lock(mutex_);
    connection_.reset();
}

void TADOConnection::GetTableNames(TStringList* list, bool system_tables) {
    // Open runs before the mutex is taken because Open takes it itself; taking it first would
    // deadlock on a non-recursive std::mutex.
    Open();
    std::lock_guard lock(mutex_);
    list->Clear();
    for (const db::TableEntry& entry : connection_->Tables()) {
        // Any other entry type, and system tables unless asked for, is left out of the list.
        const bool listed = entry.type == "TABLE" || entry.type == "VIEW" ||
                            (system_tables && entry.type == "SYSTEM TABLE");
        if (listed) list->Add(entry.name);
    }
}

bool TADOConnection::SetProperty(const std::string& name, const TPropValue& value,
                                 TReader& reader) {
    // Only LoginPrompt is handled here; every other property name goes on to TComponent.
    if (name == "LoginPrompt") {
        SetLoginPrompt(value.AsBoolean());
        return true;
    }
    return TComponent::SetProperty(name, value, reader);
}

// ---- TADOQuery

bool TADOQuery::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "CursorType") {
        // Maps the names stored in the form description to the enum values.
        SetCursorType(value.AsEnum<TCursorType>({{"ctUnspecified", ctUnspecified},
                                                 {"ctOpenForwardOnly", ctOpenForwardOnly},
                                                 {"ctKeyset", ctKeyset},
                                                 {"ctDynamic", ctDynamic},
                                                 {"ctStatic", ctStatic}}));
        return true;
    }
    return TDataSet::SetProperty(name, value, reader);
}

TADOQuery::~TADOQuery() = default;

AnsiString TADOQuery::SQL() const {
    std::lock_guard lock(Lock());
    return sql_;
}

void TADOQuery::SetSQL(const AnsiString& text) {
    std::lock_guard lock(Lock());
    // Close advances the generation even when the text is unchanged, so an open still fetching for
    // the old text cannot install its rows.
    Close();
    sql_ = text;
}

AnsiString TADOQuery::ConnectionString() const {
    std::lock_guard lock(Lock());
    return connection_string_;
}

void TADOQuery::SetConnectionString(const AnsiString& text) {
    std::lock_guard lock(Lock());
    if (text == connection_string_) return;
    if (Active()) throw EDatabaseError(kObjectOpen);
    connection_string_ = text;
    // The pool takes the new string as well, so the next lease connects with it.
    connections_.SetConnectionString(text);
}

std::shared_ptr<db::Connection> TADOQuery::Connection(int max_records,
                                                      std::optional<std::uint64_t> generation) {
    // Asked as the operation begins, before any connecting: a stop sets its
    // flag, and a close advances the generation, before they cancel what runs.
    TWorkerThread* worker = TWorkerThread::Current();
    // The pool asks this before it hands out or connects; it is false once the current worker has
    // a stop request, or when a generation was given and no longer stands. ExecSQL and
    // EditConnection pass no generation, so only a stop refuses them.
    auto wanted = [this, worker, generation] {
        return !(worker && worker->StopRequested()) &&
               (!generation || GenerationStands(*generation));
    };
    // A query with a row limit needs no more rows a round trip.
    return connections_.Lease(
        [max_records](const AnsiString& text) {
            return db::OpenConnection(text, static_cast<std::size_t>(max_records));
        },
        wanted);
}

int TADOQuery::MaxRecords() const {
    std::lock_guard lock(Lock());
    return max_records_;
}

void TADOQuery::SetMaxRecords(int value) {
    std::lock_guard lock(Lock());
    // A negative limit clamps to 0, meaning no limit: SetMaxRecords(-5) stores 0.
    max_records_ = std::max(0, value);
}

std::unique_ptr<db::RowStore> TADOQuery::OpenResult(std::uint64_t generation) {
    AnsiString sql;
    int max_records = 0;
    {
        std::lock_guard lock(Lock());
        // The generation check and the copies of text and limit share one lock, so the fetch works
        // on one consistent snapshot; a later SetSQL closes the query and the result is discarded.
        CheckGeneration(generation);
        sql = sql_;
        max_records = max_records_;
    }
    CheckComInitialized();
    if (Trim(sql).empty()) throw EDatabaseError("Command text was not set for the command object.");
    // An idle connection whose session the server ended fails at its first
    // statement: a query runs once more, on a new connection.
    for (int attempt = 1;; ++attempt) {
        std::shared_ptr<db::Connection> connection = Connection(max_records, generation);
        try {
            connection->SetMaxRows(static_cast<std::size_t>(max_records));
            return connection->Query(sql);
        } catch (const EProviderError& e) {
            // Other provider errors propagate at once. A lost link drops that connection: on
            // attempt 1 the loop leases again, and on attempt 2 the error propagates.
            if (!db::IsLostLink(e.State())) throw;
            connections_.Discard(connection);
            if (attempt == 2) throw;
        }
    }
}

void TADOQuery::ExecSQL() {
    const AnsiString sql = SQL();
    CheckComInitialized();
    if (Trim(sql).empty()) throw EDatabaseError("Command text was not set for the command object.");
    // A statement is never run twice: after a lost link the next one connects again.
    std::shared_ptr<db::Connection> connection = Connection(MaxRecords());
    try {
        connection->Execute(sql);
    } catch (const EProviderError& e) {
        // Every error is rethrown; a lost link also drops the connection from the pool.
        if (db::IsLostLink(e.State())) connections_.Discard(connection);
        throw;
    }
}

void TADOQuery::CancelRunning() { connections_.CancelRunning(); }

// On a connection of its own: the query's own may be running an open for
// another thread, and a connection runs one statement at a time.
std::vector<db::ColumnDesc> TADOQuery::DescribeResult() const {
    AnsiString sql, connection_string;
    {
        std::lock_guard lock(Lock());
        sql = sql_;
        connection_string = connection_string_;
    }
    CheckComInitialized();
    // Blank text describes as no columns, where an open fails on it.
    if (Trim(sql).empty()) return {};
    return db::OpenConnection(connection_string)->Describe(sql);
}

// Close calls this after advancing the generation, so an open fetching for the old text is stopped
// as well as discarded.
void TADOQuery::CancelSuperseded() { connections_.CancelRunning(); }

// Edits lease with no generation, so only a stop request refuses them.
std::shared_ptr<db::Connection> TADOQuery::EditConnection() { return Connection(max_records_); }

AnsiString TADOQuery::BaseTable() const { return BaseTableOfSelect(SQL()); }

AnsiString BaseTableOfSelect(const AnsiString& sql) {
    const AnsiString upper = UpperCase(sql);
    std::size_t at = 0;
    for (;;) {
        // The search runs on the upper-cased copy so that "from" matches, and the positions found
        // are used in the original text, so the name keeps its case.
        at = upper.find("FROM", at);
        if (at == AnsiString::npos) return AnsiString();
        // A match counts only as a whole word bounded by whitespace or the text's ends: in "SELECT
        // FROMAGE FROM T1" the first FROM is skipped.
        const bool word_start = at == 0 || std::isspace(static_cast<unsigned char>(upper[at - 1]));
        const bool word_end =
            at + 4 >= upper.size() || std::isspace(static_cast<unsigned char>(upper[at + 4]));
        if (word_start && word_end) break;
        at += 4;
    }
    std::size_t begin = at + 4;
    while (begin < sql.size() && std::isspace(static_cast<unsigned char>(sql[begin]))) ++begin;
    std::size_t end = begin;
    // The name ends at whitespace, ";", "," or ")": "SELECT * FROM OWNER.T1 WHERE X=1" gives
    // "OWNER.T1", and "SELECT * FROM" gives empty text.
    while (end < sql.size() && !std::isspace(static_cast<unsigned char>(sql[end])) &&
           sql[end] != ';' && sql[end] != ',' && sql[end] != ')') {
        ++end;
    }
    return sql.substr(begin, end - begin);
}
