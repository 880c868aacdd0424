// A query's results and cancels when another thread changes, closes or stops
// it while it works: late results are dropped, field objects stay valid, a
// cancel holds for the whole operation.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "db/ADODB.h"
#include "odbc_fixture.h"
#include "win/ComObj.h"
#include "win/Threads.h"

namespace {

using Clock = std::chrono::steady_clock;

// 100,000 rows that begin to arrive after about 300 ms.
const char* const kSlowFetch =
    "SELECT g AS \"N\" FROM (SELECT pg_sleep(0.3)) s, generate_series(1, 100000) g";

class LateResults : public OdbcFixture {
  protected:
    void SetUp() override {
        OdbcFixture::SetUp();
        CoInitialize();
        query_.SetName("qry4");
        query_.SetConnectionString(LoginString(server_.user, server_.password, server_.sid));
    }
    void TearDown() override {
        CoUninitialize();
        OdbcFixture::TearDown();
    }
    // Opens the query on a thread of its own; the text it gives is the failure.
    std::thread OpenElsewhere(std::string& failure, std::atomic<bool>& started) {
        return std::thread([this, &failure, &started] {
            CoInitialize();
            started = true;
            try {
                query_.Open();
            } catch (const Exception& e) {
                failure = e.Message();
            }
            CoUninitialize();
        });
    }

    TADOQuery query_;
};

}  // namespace

TEST_F(LateResults, AResultForAnOlderTextOrAClosedQueryIsDropped) {
    struct Case {
        const char* what;
        std::function<void(TADOQuery&)> meanwhile;
        bool reopens;  // the query is then opened with the new text
    } cases[] = {
        {"text set", [](TADOQuery& q) { q.SetSQL("SELECT 1 AS \"X\""); }, true},
        {"closed", [](TADOQuery& q) { q.Close(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query_.SetSQL(kSlowFetch);
        std::string failure;
        std::atomic<bool> started{false};
        std::thread opener = OpenElsewhere(failure, started);
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        c.meanwhile(query_);
        opener.join();
        EXPECT_EQ(failure, "qry4: Operation cancelled");
        EXPECT_FALSE(query_.Active());
        if (!c.reopens) continue;
        query_.Open();
        EXPECT_EQ(query_.RecordCount(), 1);
        ASSERT_EQ(query_.FieldCount(), 1);
        EXPECT_EQ(query_.Fields(0)->FieldName(), "X");
        EXPECT_EQ(query_.Fields(0)->AsString(), "1");
    }
}

TEST_F(LateResults, ANewTextOrACloseEndsAnOpenInFlightAtOnce) {
    struct Case {
        const char* what;
        std::function<void(TADOQuery&)> meanwhile;
    } cases[] = {
        // The new text opens on a connection of its own: it does not wait
        // behind the statement that is being cancelled.
        {"text set and opened",
         [](TADOQuery& q) {
             q.SetSQL("SELECT 7 AS \"X\"");
             q.Open();
             EXPECT_EQ(q.Fields(0)->AsString(), "7");
         }},
        {"closed", [](TADOQuery& q) { q.Close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query_.SetSQL("SELECT pg_sleep(20) AS \"S\"");
        std::string failure;
        std::atomic<bool> started{false};
        std::thread opener = OpenElsewhere(failure, started);
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        c.meanwhile(query_);
        opener.join();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(failure, "qry4: Operation cancelled");
    }
    // The query goes on working.
    query_.SetSQL("SELECT 8 AS \"X\"");
    query_.Open();
    EXPECT_EQ(query_.Fields(0)->AsString(), "8");
}

TEST_F(LateResults, AnOpenForATextThatWasReplacedFails) {
    query_.SetSQL("SELECT 1 AS \"X\"");
    const std::uint64_t first = query_.Generation();
    query_.SetSQL("SELECT 2 AS \"X\"");
    query_.Open();
    try {
        query_.OpenIn(first);
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "qry4: Operation cancelled");
    }
    EXPECT_EQ(query_.SQL(), "SELECT 2 AS \"X\"");
    EXPECT_EQ(query_.Fields(0)->AsString(), "2");
    // Under its own generation it opens as Open does.
    query_.SetSQL("SELECT 3 AS \"X\"");
    query_.OpenIn(query_.Generation());
    EXPECT_EQ(query_.Fields(0)->AsString(), "3");
}

TEST_F(LateResults, AQueryWhoseSessionWasEndedConnectsAgain) {
    auto admin = Open();
    auto end_session = [&] {
        query_.SetSQL("SELECT pg_backend_pid() AS \"P\"");
        query_.Open();
        const AnsiString pid = query_.Fields(0)->AsString();
        admin->Execute("SELECT pg_terminate_backend(" + pid + ")");
    };
    // An open runs again on a new connection.
    end_session();
    query_.SetSQL("SELECT 1 AS \"X\"");
    query_.Open();
    EXPECT_EQ(query_.Fields(0)->AsString(), "1");
    // A statement is not run twice: it fails, and the next one connects again.
    end_session();
    query_.SetSQL("SELECT 1");
    EXPECT_THROW(query_.ExecSQL(), EDatabaseError);
    query_.ExecSQL();
}

TEST_F(LateResults, QueriesOnSeveralThreadsConnectAtOnce) {
    // As a loader and an export do: each thread its own query and connection,
    // the first connects of the process at the same moment.
    constexpr int kThreads = 4;
    std::atomic<int> ready{0};
    std::vector<std::string> values(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            CoInitialize();
            TADOQuery query;
            query.SetConnectionString(LoginString(server_.user, server_.password, server_.sid));
            query.SetSQL("SELECT " + std::to_string(i) + " AS \"X\"");
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            try {
                query.Open();
                values[i] = query.Fields(0)->AsString();
            } catch (const Exception& e) {
                values[i] = e.Message();
            }
            CoUninitialize();
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(values[i], std::to_string(i));
}

TEST_F(LateResults, FieldObjectsOutliveTheResultsTheyCameWith) {
    query_.SetSQL("SELECT 1 AS \"X\", 2 AS \"Y\"");
    query_.Open();
    TField* x = query_.FieldByName("X");
    TField* y = query_.FieldByName("Y");
    query_.SetSQL("SELECT 3 AS \"Y\", 4 AS \"Z\"");
    query_.Open();
    // A name that came back is the same object, at its new place.
    EXPECT_EQ(query_.FieldByName("Y"), y);
    EXPECT_EQ(y->Index(), 0);
    EXPECT_EQ(y->AsString(), "3");
    // One that did not fails as an unknown field, without touching freed memory.
    EXPECT_THROW(x->AsString(), EDatabaseError);
    EXPECT_THROW(x->IsNull(), EDatabaseError);
    query_.Close();
    EXPECT_THROW(y->AsString(), EDatabaseError);
    query_.SetSQL("SELECT 5 AS \"X\"");
    query_.Open();
    EXPECT_EQ(x->AsString(), "5");
    // A name that stands twice keeps both objects, each taken back once.
    query_.SetSQL("SELECT 6 AS \"X\", 7 AS \"X\"");
    query_.Open();
    const std::set<TField*> twins = {query_.Fields(0), query_.Fields(1)};
    EXPECT_EQ(twins.size(), 2u);
    EXPECT_TRUE(twins.count(x));
    query_.SetSQL("SELECT 8 AS \"X\", 9 AS \"X\"");
    query_.Open();
    EXPECT_EQ((std::set<TField*>{query_.Fields(0), query_.Fields(1)}), twins);
    EXPECT_EQ(query_.Fields(0)->AsString() + query_.Fields(1)->AsString(), "89");
}

TEST_F(LateResults, ACancelHoldsForTheWholeOperation) {
    // On the connection: a cancel between two statements ends the second one.
    auto connection = Open();
    connection->Cancel();
    auto start = Clock::now();
    EXPECT_THROW(connection->Query("SELECT pg_sleep(3)"), EProviderError);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    connection->ResetCancel();
    EXPECT_EQ(connection->Query("SELECT 1 AS one")->Bytes(0, 0), "1");

    // A cancel while no operation runs leaves the next one alone.
    query_.SetSQL("SELECT 1 AS \"X\"");
    query_.Open();
    query_.CancelRunning();
    query_.SetSQL("SELECT 2 AS \"X\"");
    query_.Open();
    EXPECT_EQ(query_.Fields(0)->AsString(), "2");
}

TEST_F(LateResults, AStoppedWorkerIsCancelledAndStartsNoStatement) {
    // The worker is between two steps when the stop comes; its next open would
    // wait three seconds.
    query_.SetSQL("SELECT pg_sleep(3) AS \"S\"");
    std::atomic<bool> go{false};
    std::string failure;
    auto worker = TWorkerThread::Start([&] {
        CoInitialize();
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try {
            query_.Open();
        } catch (const Exception& e) {
            failure = e.Message();
        }
        CoUninitialize();
        return 0;
    });
    int cancels = 0;
    auto start = Clock::now();
    worker->Stop([&] {
        ++cancels;
        query_.CancelRunning();
        go = true;
    });
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_GE(cancels, 1);  // again only while the worker still runs
    EXPECT_EQ(failure, "Operation cancelled");
    EXPECT_FALSE(query_.Active());
}

TEST_F(LateResults, AStopDuringAStatementEndsIt) {
    query_.SetSQL("SELECT pg_sleep(20) AS \"S\"");
    std::atomic<bool> started{false};
    std::string failure;
    auto worker = TWorkerThread::Start([&] {
        CoInitialize();
        started = true;
        try {
            query_.Open();
        } catch (const Exception& e) {
            failure = e.Message();
        }
        CoUninitialize();
        return 0;
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int cancels = 0;
    auto start = Clock::now();
    worker->Stop([&] {
        ++cancels;
        query_.CancelRunning();
    });
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_GE(cancels, 1);  // again only while the worker still runs
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(query_.Active());
}
