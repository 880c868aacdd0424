// One connection runs statement after statement on the statement handle it
// keeps: nothing of one (a row limit, a fetch mode, an open cursor, a failure,
// a cancel) carries over into the next.
#include <thread>

#include "odbc_fixture.h"

namespace {

// The last of the 2500 rows is named 'row 2500'. Reading it shows the query was fetched to its
// end.
const char kSeries[] =
    "SELECT g AS id, ('row ' || g)::varchar(20) AS name FROM generate_series(1, 2500) g ORDER BY g";

void ExpectWholeSeries(db::Connection& connection) {
    auto rows = connection.Query(kSeries);
    ASSERT_EQ(rows->RowCount(), 2500u);
    // Row 2499 and column 1 are zero-based, so this is the name of the last row.
    EXPECT_EQ(rows->Bytes(2499, 1), "row 2500");
}

// Each step leaves something on the connection's kept handle. The whole series must still come
// back after it.
TEST_F(OdbcFixture, EachStatementStartsAfreshOnTheKeptHandle) {
    auto connection = Open();
    struct Step {
        const char* what;
        void (*run)(db::Connection&);
    };
    const Step before[] = {
        {"a row limit that leaves the cursor open",
         [](db::Connection& c) {
             // One row while 2500 match leaves the cursor open. Setting the limit back to 0 means
             // only the kept handle can affect the next query.
             c.SetMaxRows(1);
             EXPECT_EQ(c.Query(kSeries)->RowCount(), 1u);
             c.SetMaxRows(0);
         }},
        {"a failing query",
         [](db::Connection& c) {
             EXPECT_THROW(c.Query("SELECT * FROM NO_SUCH.TABLE_X"), EDatabaseError);
         }},
        {"a long value read row by row",
         [](db::Connection& c) {
             auto rows = c.Query("SELECT repeat('x', 9000)::text AS t FROM generate_series(1, 3)");
             ASSERT_EQ(rows->RowCount(), 3u);
             EXPECT_EQ(rows->Bytes(2, 0).size(), 9000u);
         }},
        {"an edit",
         [](db::Connection& c) {
             c.Execute("CREATE TEMP TABLE kept_rows (a integer)");
             EXPECT_EQ(c.Execute("INSERT INTO kept_rows VALUES (1), (2)"), 2);
         }},
        {"the catalog", [](db::Connection& c) { EXPECT_FALSE(c.Tables().empty()); }},
        {"a cancelled statement",
         [](db::Connection& c) {
             // Cancels after 300 ms, while pg_sleep(10) is still running.
             std::thread stop([&c] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
                 c.Cancel();
             });
             EXPECT_THROW(c.Query("SELECT pg_sleep(10)"), EDatabaseError);
             stop.join();
             // A cancel holds until it is reset. Without this, the next query would fail as well.
             c.ResetCancel();
         }},
    };
    for (const Step& step : before) {
        SCOPED_TRACE(step.what);
        step.run(*connection);
        ExpectWholeSeries(*connection);
    }
}

}  // namespace
