// The whole road: registry data source -> tnsnames.ora -> psqlODBC -> server.
#include <chrono>
#include <thread>

#include "db/ConnectionString.h"
#include "db/OdbcHandle.h"
#include "db/OpenConnection.h"
#include "db/OracleClient.h"
#include "odbc_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The alias is two characters held in four bytes, two per character, so the column name arrives in
// the narrow two-byte encoding and not as UTF-8, which would take six.
TEST_F(OdbcFixture, CatalogQueryThroughTheDataSourceKeepsTheChineseAlias) {
    auto connection = Open();
    auto rows = connection->Query("SELECT username as 用户 FROM ALL_USERS  order by 用户"_a);
    ASSERT_EQ(rows->ColumnCount(), 1);
    EXPECT_EQ(rows->Column(0).name, "用户"_a);
    EXPECT_EQ(rows->Column(0).name.size(), 4u);
    EXPECT_GT(rows->RowCount(), 0u);
}

// One connection attempt that must be refused: a label for the trace, the login string, the
// SQLSTATE expected and a fragment its message must contain.
struct Refusal {
    const char* what;
    std::string connection_string;
    std::string state;
    std::string text_part;
};

// Each refusal must raise EProviderError with the expected state and text, end without a newline,
// never echo the password, and come back within five seconds.
TEST_F(OdbcFixture, FailuresAreClearAndQuick) {
    // A data source whose net service name points at port 1 on the loopback address, where the
    // connection is expected to be refused.
    WriteTnsNames("closedport", "127.0.0.1", "1", /*append=*/true);
    RegisterDataSource("closedport", server_.user);
    const Refusal cases[] = {
        {"unknown data source", LoginString(server_.user, server_.password, "nosuchdsn"), "IM002",
         "[ODBC Driver Manager] Data source name not found and no default driver specified"},
        {"unknown net service name",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=" + server_.sid + ";UID=" + server_.user +
             ";PWD=" + server_.password + ";SERVER=nosuch;\"",
         "08001", "ORA-12154: TNS:could not resolve the connect identifier specified"},
        {"wrong password", LoginString(server_.user, "wrong" + server_.password, server_.sid),
         "08001", "password authentication failed"},
        {"closed port", LoginString(server_.user, server_.password, "closedport"), "08001",
         "Connection refused"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = Clock::now();
        try {
            // Connecting must throw; returning normally is reported as a failure, and the elapsed
            // time is still checked below.
            db::OpenConnection(c.connection_string);
            ADD_FAILURE() << "connected";
        } catch (const EProviderError& e) {
            EXPECT_EQ(e.State(), c.state);
            EXPECT_NE(e.Message().find(c.text_part), std::string::npos)
                << c.what << ": " << e.Message();
            // A trailing newline from the driver's diagnostic must be trimmed before the message
            // reaches the caller.
            EXPECT_NE(e.Message().back(), '\n');
            // The password is part of every login string here, so finding it in the message means
            // the connection string leaked into the error.
            EXPECT_EQ(e.Message().find(server_.password), std::string::npos);
        }
        // Includes the closed port, so a refused connection must not wait out a long connect
        // time-out.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
}

TEST_F(OdbcFixture, LongStatementCancelledFromAnotherThread) {
    auto connection = Open();
    std::string state;
    auto start = Clock::now();
    // The worker writes state by reference; join() comes before the read, so the main thread sees
    // the value without a race.
    std::thread worker([&] {
        try {
            connection->Query("SELECT pg_sleep(20)");
        } catch (const EProviderError& e) {
            state = e.State();
        }
    });
    // Gives the twenty-second statement time to reach the server before it is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    connection->Cancel();
    worker.join();
    // 57014 is PostgreSQL's query-cancelled state, so the statement was stopped on the server
    // rather than failing some other way.
    EXPECT_EQ(state, "57014");
    // Well under the twenty seconds the statement asked for, which shows the cancel cut it short.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // The cancel holds until it is reset; then the connection is usable again.
    EXPECT_THROW(connection->Query("SELECT 1 AS one"), EProviderError);
    // Only after this reset does the next query run; without it the earlier check shows the query
    // is refused.
    connection->ResetCancel();
    EXPECT_EQ(connection->Query("SELECT 1 AS one")->Bytes(0, 0), "1");
}

TEST_F(OdbcFixture, CommandTimeOutEndsEveryStatementOfTheSession) {
    // A one-second time-out set in the options applies to every statement the connection runs, not
    // just the first.
    db::ConnectOptions options;
    options.command_timeout_seconds = 1;
    auto connection = db::OpenOdbcConnection(
        db::ConnectionString::ParseOleDb(LoginString(server_.user, server_.password, server_.sid)),
        options);
    // A query, an edit and a statement after a failed one: each ends at the time-out.
    for (const char* sql :
         {"SELECT pg_sleep(5)", "DO $$ BEGIN PERFORM pg_sleep(5); END $$", "SELECT pg_sleep(5)"}) {
        SCOPED_TRACE(sql);
        auto start = Clock::now();
        try {
            // rfind with position 0 is a prefix test: the DO block goes through Execute, the two
            // SELECTs through Query.
            if (std::string(sql).rfind("DO", 0) == 0)
                connection->Execute(sql);
            else
                connection->Query(sql);
            ADD_FAILURE() << "no time-out";
        } catch (const EProviderError& e) {
            EXPECT_EQ(e.State(), "57014");
        }
        // Four seconds is below the five-second sleep, so only the time-out can end the statement
        // this soon.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    }
    // A 0.2-second statement stays under the one-second limit, so the session is still usable
    // after three time-outs.
    EXPECT_EQ(connection->Query("SELECT pg_sleep(0.2), 1 AS one")->Bytes(0, 1), "1");
}

TEST_F(OdbcFixture, TablesAndKeysOfTheCatalog) {
    auto connection = Open();
    bool found = false;
    // The short-circuit keeps found true once any table of that name is seen.
    for (const auto& t : connection->Tables()) found = found || t.name == "all_users";
    EXPECT_TRUE(found);
    // Unquoted names are found as the server folds them.
    EXPECT_EQ(connection->KeyColumns("KPLWE6620370008452.T_RUDATASOURCETYPE"),
              std::vector<AnsiString>{"ID"});
    // A table without a primary key yields an empty list rather than an error.
    EXPECT_EQ(connection->KeyColumns("ZHDEMO.ZH_T07"), std::vector<AnsiString>{});
}

TEST_F(OdbcFixture, SingleRowEditsFindTheirRowOrRefuse) {
    auto connection = Open();
    // Quoted upper-case names keep the case used in cols; unquoted ones would be folded to lower
    // case.
    connection->Execute(
        "CREATE TEMP TABLE edits (\"ID\" integer, \"TXT\" varchar(20), \"AMOUNT\" numeric(10,2))");
    using Cell = db::RowStore::Cell;
    const std::vector<AnsiString> cols = {"ID", "TXT", "AMOUNT"};
    connection->InsertRow("edits", cols, {Cell("1"), Cell("一"_a), Cell("2.50")});
    // Two identical rows with a NULL text; the twins locator below matches both of them.
    connection->InsertRow("edits", cols, {Cell("2"), std::nullopt, Cell("3")});
    connection->InsertRow("edits", cols, {Cell("2"), std::nullopt, Cell("3")});

    // The row comes back as the server stores it.
    db::RowLocator first{"edits", {"ID"}, {Cell("1")}};
    // The row read back over cols shows the server's rounding: 7.125 stored as numeric(10,2) comes
    // back as 7.13.
    EXPECT_EQ(
        connection->UpdateRow(first, {"TXT", "AMOUNT"}, {Cell("二;'\"x"_a), Cell("7.125")}, cols),
        (std::vector<Cell>{Cell("1"), Cell("二;'\"x"_a), Cell("7.13")}));
    auto rows = connection->Query("SELECT \"TXT\" FROM edits WHERE \"ID\" = 1");
    EXPECT_EQ(rows->Bytes(0, 0), "二;'\"x"_a);
    // With no columns to read back, the update still runs but returns no row.
    EXPECT_EQ(connection->UpdateRow(first, {"AMOUNT"}, {Cell("2.5")}, {}), std::nullopt);

    // With the row read back and without; two identical rows: editing "the"
    // row must not touch both.
    db::RowLocator gone{"edits", {"ID"}, {Cell("99")}};
    // AMOUNT is given as 3.00, the form numeric(10,2) stores for 3, and the NULL cell must match
    // the stored NULLs for both twins to be reached.
    db::RowLocator twins{"edits", cols, {Cell("2"), std::nullopt, Cell("3.00")}};
    // Returns the EDatabaseError text, or "no failure" when UpdateRow returned normally.
    auto failure = [&](const db::RowLocator& where, const std::vector<AnsiString>& row_columns) {
        try {
            connection->UpdateRow(where, {"TXT"}, {Cell("x")}, row_columns);
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        return AnsiString("no failure");
    };
    // Each refusal is checked both without a read-back and with all three columns read back.
    for (const std::vector<AnsiString>& row_columns : {std::vector<AnsiString>{}, cols}) {
        EXPECT_EQ(failure(gone, row_columns),
                  "Row cannot be located for updating. Some values may have been changed since it "
                  "was last read.");
        EXPECT_EQ(failure(twins, row_columns),
                  "Key column information is insufficient or incorrect. Too many rows were "
                  "affected by update.");
    }
    EXPECT_THROW(connection->DeleteRow(gone), EDatabaseError);
    // Both twins still have a NULL text, so the refused update left neither row changed.
    rows = connection->Query("SELECT count(*) FROM edits WHERE \"TXT\" IS NULL");
    EXPECT_EQ(rows->Bytes(0, 0), "2");
    connection->DeleteRow(first);
    // Three rows inserted, one deleted; the failed delete of row 99 removed nothing.
    EXPECT_EQ(connection->Query("SELECT count(*) FROM edits")->Bytes(0, 0), "2");
}

}  // namespace

namespace {

TEST_F(OdbcFixture, ErrorsJoinTheStatementsConnectionsAndEnvironmentsDiagnostics) {
    using db::odbc::Handle;
    Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // The environment is built by hand so that diagnostic records can be left on it and on the
    // connection.
    db::odbc::Check(SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION,
                                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                    env);
    Handle dbc(SQL_HANDLE_DBC, env);
    // The password is wrapped in braces so characters such as ';' inside it cannot split the
    // connection string.
    const db::odbc::WString in = db::odbc::Wide(
        "DRIVER={" + std::string(db::oracle::kDriverName) + "};Servername=" + server_.host +
        ";Port=" + server_.port + ";Database=" + server_.sid + ";UID=" + server_.user + ";PWD={" +
        server_.password + "};");
    db::odbc::Check(SQLDriverConnectW(dbc.Get(), nullptr, const_cast<SQLWCHAR*>(in.data()),
                                      static_cast<SQLSMALLINT>(in.size()), nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT),
                    dbc);
    Handle stmt(SQL_HANDLE_STMT, dbc);
    // A record left on the connection (a cut text) and one on the environment (an unknown
    // attribute), then a statement that fails.
    SQLWCHAR name[2];
    // A buffer of two wide characters is too small for the DBMS name, so the call truncates and
    // leaves a warning record on the connection.
    ASSERT_EQ(SQLGetInfoW(dbc.Get(), SQL_DBMS_NAME, name, sizeof name, nullptr),
              SQL_SUCCESS_WITH_INFO);
    // An unknown attribute number fails and leaves an error record on the environment.
    ASSERT_EQ(SQLSetEnvAttr(env.Get(), 12345, nullptr, 0), SQL_ERROR);
    db::odbc::WString sql = db::odbc::Wide("SELECT * FROM no_such_table");
    try {
        db::odbc::Check(SQLExecDirectW(stmt.Get(), sql.data(), static_cast<SQLINTEGER>(sql.size())),
                        stmt);
        FAIL() << "the statement ran";
    } catch (const EProviderError& e) {
        // 42P01 is PostgreSQL's undefined-table state; the statement's own state wins over the
        // other records.
        EXPECT_EQ(e.State(), "42P01");  // the statement's own
        const AnsiString& m = e.Message();
        const std::size_t statement = m.find("no_such_table");
        const std::size_t connection = m.find("The buffer was too small");
        const std::size_t environment = m.find("[unixODBC][Driver Manager]Invalid attribute");
        ASSERT_NE(statement, std::string::npos) << m;
        ASSERT_NE(connection, std::string::npos) << m;
        ASSERT_NE(environment, std::string::npos) << m;
        // The message lists the statement's record first, then the connection's, then the
        // environment's.
        EXPECT_LT(statement, connection);
        EXPECT_LT(connection, environment);
    }
}

}  // namespace
