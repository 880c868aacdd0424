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
    if (!IsComInitialized()) throw EDatabaseError("CoInitialize has not been called.");
}

}  // namespace

// ---- TADOConnection

TADOConnection::~TADOConnection() = default;

void TADOConnection::SetConnectionString(const AnsiString& text) {
    std::lock_guard lock(mutex_);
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
    if (connection_) return;
    CheckComInitialized();
    connection_ = db::OpenConnection(connection_string_);
}

void TADOConnection::Close() {
    std::lock_guard lock(mutex_);
    connection_.reset();
}

void TADOConnection::GetTableNames(TStringList* list, bool system_tables) {
    Open();
    std::lock_guard lock(mutex_);
    list->Clear();
    for (const db::TableEntry& entry : connection_->Tables()) {
        const bool listed = entry.type == "TABLE" || entry.type == "VIEW" ||
                            (system_tables && entry.type == "SYSTEM TABLE");
        if (listed) list->Add(entry.name);
    }
}

bool TADOConnection::SetProperty(const std::string& name, const TPropValue& value,
                                 TReader& reader) {
    if (name == "LoginPrompt") {
        SetLoginPrompt(value.AsBoolean());
        return true;
    }
    return TComponent::SetProperty(name, value, reader);
}

// ---- TADOQuery

bool TADOQuery::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "CursorType") {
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
    std::lock_guard connection_lock(connection_mutex_);
    connection_.reset();
}

db::Connection& TADOQuery::Connection() {
    {
        std::lock_guard lock(connection_mutex_);
        if (connection_) return *connection_;
    }
    // Connecting may take until the time-out: a cancel must not wait for it.
    // A query with a row limit needs no more rows a round trip.
    std::shared_ptr<db::Connection> made =
        db::OpenConnection(ConnectionString(), static_cast<std::size_t>(MaxRecords()));
    std::lock_guard lock(connection_mutex_);
    if (!connection_) {
        connection_ = std::move(made);
        // A cancel that came while connecting holds for the new connection.
        if (cancelled_) connection_->Cancel();
    }
    return *connection_;
}

int TADOQuery::MaxRecords() const {
    std::lock_guard lock(Lock());
    return max_records_;
}

void TADOQuery::SetMaxRecords(int value) {
    std::lock_guard lock(Lock());
    max_records_ = std::max(0, value);
}

class TADOQuery::Operation {
  public:
    explicit Operation(TADOQuery& query) : query_(query) { query_.BeginOperation(); }
    ~Operation() { query_.EndOperation(); }

  private:
    TADOQuery& query_;
};

void TADOQuery::BeginOperation() {
    {
        std::lock_guard lock(connection_mutex_);
        if (operations_++ == 0) {
            cancelled_ = false;
            if (connection_) connection_->ResetCancel();
        }
    }
    // Looked at after the reset: a stop requested before it is seen here, one
    // requested after it reaches the operation through CancelRunning.
    TWorkerThread* worker = TWorkerThread::Current();
    if (worker && worker->StopRequested()) {
        EndOperation();
        throw EDatabaseError("Operation cancelled");
    }
}

void TADOQuery::EndOperation() {
    std::lock_guard lock(connection_mutex_);
    if (--operations_ == 0 && cancelled_) {
        cancelled_ = false;
        if (connection_) connection_->ResetCancel();
    }
}

std::unique_ptr<db::RowStore> TADOQuery::OpenResult() {
    AnsiString sql;
    int max_records = 0;
    {
        std::lock_guard lock(Lock());
        sql = sql_;
        max_records = max_records_;
    }
    CheckComInitialized();
    if (Trim(sql).empty()) throw EDatabaseError("Command text was not set for the command object.");
    Operation operation(*this);
    // Keep the connection alive for the fetch even if the string changes meanwhile.
    std::shared_ptr<db::Connection> connection;
    Connection();
    {
        std::lock_guard lock(connection_mutex_);
        connection = connection_;
    }
    connection->SetMaxRows(static_cast<std::size_t>(max_records));
    return connection->Query(sql);
}

void TADOQuery::ExecSQL() {
    AnsiString sql = SQL();
    CheckComInitialized();
    if (Trim(sql).empty()) throw EDatabaseError("Command text was not set for the command object.");
    Operation operation(*this);
    Connection().Execute(sql);
}

void TADOQuery::CancelRunning() {
    std::lock_guard lock(connection_mutex_);
    if (operations_ == 0) return;
    cancelled_ = true;
    if (connection_) connection_->Cancel();
}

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
    if (Trim(sql).empty()) return {};
    return db::OpenConnection(connection_string)->Describe(sql);
}

db::Connection& TADOQuery::EditConnection() { return Connection(); }

AnsiString TADOQuery::BaseTable() const { return BaseTableOfSelect(SQL()); }

AnsiString BaseTableOfSelect(const AnsiString& sql) {
    const AnsiString upper = UpperCase(sql);
    std::size_t at = 0;
    for (;;) {
        at = upper.find("FROM", at);
        if (at == AnsiString::npos) return AnsiString();
        const bool word_start = at == 0 || std::isspace(static_cast<unsigned char>(upper[at - 1]));
        const bool word_end =
            at + 4 >= upper.size() || std::isspace(static_cast<unsigned char>(upper[at + 4]));
        if (word_start && word_end) break;
        at += 4;
    }
    std::size_t begin = at + 4;
    while (begin < sql.size() && std::isspace(static_cast<unsigned char>(sql[begin]))) ++begin;
    std::size_t end = begin;
    while (end < sql.size() && !std::isspace(static_cast<unsigned char>(sql[end])) &&
           sql[end] != ';' && sql[end] != ',' && sql[end] != ')') {
        ++end;
    }
    return sql.substr(begin, end - begin);
}
