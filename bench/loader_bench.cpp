// The loaders on the logged-in main window against the stand-in server:
// - the main thread's share of a pick: the wall time of the event loop's busy
//   stretches from the pick until the grids have caught up (the data grid's
//   resync for the close and for the open, the caption, the repaints), for a
//   one-row table, and for a 1,000-row table against a 1,000,000-row one;
// - auto-browse at a 1 ms interval through 1,000 one-row tables, the main
//   thread's CPU per table, and the whole browse against a raw ODBC loop that
//   runs the same SELECTs on one open connection with a 1 ms wait before each.
// Rounds alternate the program and its baseline; figures are medians with the
// range of the rounds.
// Usage: loader_bench [PICKS] [ROUNDS] [BIG_PICKS]   (0 skips a part; the stand-in server's
// variables in the environment)
#include <sql.h>
#include <sqlext.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LoginTexts.h"
#include "Unit1.h"
#include "Unit3.h"
#include "db/DataClasses.h"
#include "db/OdbcConnection.h"
#include "db/OracleClient.h"
#include "main.h"
#include "rtl/SysUtils.h"
#include "standin_road.h"
#include "vcl/Dispatch.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

namespace {

// The settings the log-in's connection string gives the driver, on both sides.
const char* const kDriverSettings = db::oracle::kFetchSettings;
constexpr int kTables = 1000;
std::string private_folder;

[[noreturn]] void Die(const std::string& text) {
    std::fprintf(stderr, "loader_bench: %s\n", text.c_str());
    std::error_code ignored;
    if (!private_folder.empty()) std::filesystem::remove_all(private_folder, ignored);
    std::exit(1);
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// "median (min-max)" of a set of figures.
std::string Spread(const std::vector<double>& v, const char* format = "%.3f") {
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    char text[96];
    std::string f = std::string(format) + " (" + format + "-" + format + ")";
    std::snprintf(text, sizeof text, f.c_str(), Percentile(v, 0.5), *low, *high);
    return text;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Adds up the wall time the main thread's event loop spends between waking
// and going to sleep again.
class BusyStretches {
  public:
    BusyStretches() {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        QObject::connect(d, &QAbstractEventDispatcher::awake, [this] {
            if (busy_) return;
            busy_ = true;
            since_ = Clock::now();
        });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (busy_) total_ += Clock::now() - since_;
            busy_ = false;
            if (on_block) on_block();
        });
    }
    void Start() {
        total_ = {};
        busy_ = true;
        since_ = Clock::now();
    }
    double TotalMs() const { return Ms(total_); }
    std::function<void()> on_block;

  private:
    bool busy_ = false;
    Clock::time_point since_;
    Clock::duration total_{};
};

// Runs the event loop until nothing is left to do: no events queued and the
// loop about to sleep.
void Drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1); }

void WaitIdle() {
    while (LoaderBusy) {
        Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

std::string TableName(int k) {
    char name[8];
    std::snprintf(name, sizeof name, "T%04d", k);
    return name;
}

// Every table's SELECT * in turn on one open connection, each after one
// interval; answers the rows read.
long RawLoop(const std::string& driver, const std::string& owner) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string in = driver;
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        Die("the raw side cannot connect");
    long rows = 0;
    char buffer[256];
    for (int k = 1; k <= kTables; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SQLHSTMT stmt;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        std::string sql = "SELECT * FROM " + owner + "." + TableName(k);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
            Die("raw: " + sql);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            // The name only: asking for a type makes the driver query the catalog.
            SQLCHAR name[64];
            SQLSMALLINT length;
            SQLColAttribute(stmt, c, SQL_DESC_NAME, name, sizeof name, &length, nullptr);
        }
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                SQLLEN indicator;
                SQLGetData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            }
            ++rows;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

// Makes owner's table list the one shown, with the owner the selected user.
void ShowOwner(const std::string& owner, int tables) {
    SharedGuard guard(Form1->Shared());
    for (Form1->qry1->First(); !Form1->qry1->Eof(); Form1->qry1->Next())
        if (Form1->qry1->FieldByName("用户"_a)->AsString() == owner) break;
    Form1->qry2->SetSQL(TableListQuery(owner));
    Form1->qry2->Open();
    if (Form1->qry2->RecordCount() != tables) Die("the tables of " + owner + " are not listed");
}

struct Pick {
    double busy_ms;     // all busy stretches from the pick until caught up
    double longest_ms;  // the longest of them
};

// Picks table `recno` of the list and runs the event loop until the loader has
// ended and the main thread has nothing left to do for it.
Pick MeasurePick(BusyStretches& busy, int recno) {
    WaitIdle();
    {
        SharedGuard guard(Form1->Shared());
        Form1->qry2->SetRecNo(recno);
    }
    Drain();
    std::atomic<bool> loader_done{false};
    QEventLoop loop;
    QObject context;
    double longest = 0, before = 0;
    busy.on_block = [&] {
        longest = std::max(longest, busy.TotalMs() - before);
        before = busy.TotalMs();
        if (!loader_done) return;
        busy.on_block = nullptr;
        loop.quit();
        QAbstractEventDispatcher::instance()->wakeUp();
    };
    busy.Start();
    vcl::Dispatch([] { Form1->dbgrdh2CellClick(nullptr); });
    std::thread watcher([&] {
        while (LoaderBusy) std::this_thread::sleep_for(std::chrono::microseconds(100));
        QMetaObject::invokeMethod(
            &context, [&] { loader_done = true; }, Qt::QueuedConnection);
    });
    loop.exec();
    watcher.join();
    return {busy.TotalMs(), longest};
}

}  // namespace

int main(int argc, char** argv) {
    const int picks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    const int big_picks = argc > 3 ? std::max(0, std::atoi(argv[3])) : 5;
    StandInRoad road = StandInRoad::FromEnvironment();
    road.Install();
    private_folder = road.dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's GLib event loop does not report its wake-ups; its own one does.
    setenv("QT_NO_GLIB", "1", 1);
    const std::string runtime = road.dir + "/runtime";
    std::error_code error;
    if (!std::filesystem::create_directory(runtime, error)) Die("cannot make " + runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SetProgramFileNameForTesting(road.dir + "/Veskal");

    const std::string owner = "ZZBENCH" + std::to_string(getpid());
    const std::string big_owner = owner + "B";
    db::OdbcConnection admin(road.DriverString(""), db::ConnectOptions{});
    admin.Execute("CREATE SCHEMA " + owner);
    admin.Execute("DO $$ BEGIN FOR k IN 1.." + std::to_string(kTables) +
                  " LOOP EXECUTE format('CREATE TABLE " + owner +
                  ".t%s (\"ID\" integer, \"NAME\" varchar(20))', lpad(k::text, 4, '0')); "
                  "EXECUTE format('INSERT INTO " +
                  owner +
                  ".t%s VALUES (%s, ''row'')', lpad(k::text, 4, '0'), k); END LOOP; END $$");
    // A 1,000-row and a 1,000,000-row table of the same columns.
    admin.Execute("CREATE SCHEMA " + big_owner);
    for (const char* table : {"k1", "m1"}) {
        admin.Execute("CREATE TABLE " + big_owner + "." + table +
                      " (\"ID\" integer, \"NAME\" varchar(20))");
    }
    admin.Execute("INSERT INTO " + big_owner +
                  ".k1 SELECT i, 'row ' || i FROM generate_series(1, 1000) i");
    admin.Execute("INSERT INTO " + big_owner +
                  ".m1 SELECT i, 'row ' || i FROM generate_series(1, 1000000) i");
    {
        TApplication application(argc, argv);
        RegisterDataClasses();
        RegisterGridClasses();
        Application->Initialize();
        Application->SetMessageBoxHook([](TMsgDlgType, const AnsiString&, const AnsiString& text) {
            Die("a message box came up: " + cp936::ToUtf8(text));
        });
        Application->CreateForm(frmmain);
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        frmmain->ipadd->SetText(road.host);
        frmmain->ipport->SetText(road.port);
        frmmain->ipsid->SetText(road.sid);
        frmmain->uname->SetText(road.user);
        frmmain->upass->SetText(road.password);
        frmmain->btn1Click(frmmain->btn1);
        Application->ProcessMessages();
        BusyStretches busy;

        // Picks of one-row tables, with a bare thread's start beside them.
        ShowOwner(owner, kTables);
        std::vector<double> pick, bare;
        for (int i = 0; i < picks; ++i) {
            pick.push_back(MeasurePick(busy, 1 + i % kTables).busy_ms);
            const auto bare_start = Clock::now();
            std::thread([] {}).detach();
            bare.push_back(Ms(Clock::now() - bare_start));
        }
        std::printf(
            "pick of a one-row table, main thread busy until the grids caught up, %d picks\n",
            picks);
        std::printf("  median %.3f ms (target < 0.5), p99 %.3f ms (target < 2), max %.3f ms\n",
                    Percentile(pick, 0.5), Percentile(pick, 0.99), Percentile(pick, 1.0));
        std::printf("  bare thread start: median %.3f ms, p99 %.3f ms\n", Percentile(bare, 0.5),
                    Percentile(bare, 0.99));

        // Picks of a 1,000-row and a 1,000,000-row table, alternately.
        if (big_picks > 0) {
            ShowOwner(big_owner, 2);
            std::vector<double> small_busy, big_busy, small_longest, big_longest;
            for (int i = 0; i < big_picks; ++i) {
                const Pick small = MeasurePick(busy, 1);
                const Pick big = MeasurePick(busy, 2);
                if (Form1->qry4->RecordCount() != 1000000) Die("the big table was not loaded");
                small_busy.push_back(small.busy_ms);
                small_longest.push_back(small.longest_ms);
                big_busy.push_back(big.busy_ms);
                big_longest.push_back(big.longest_ms);
            }
            std::printf(
                "pick of a 1,000-row / 1,000,000-row table, main thread busy, %d picks each\n",
                big_picks);
            std::printf("  1,000 rows:     %s ms, longest stretch %s ms\n",
                        Spread(small_busy).c_str(), Spread(small_longest).c_str());
            std::printf("  1,000,000 rows: %s ms, longest stretch %s ms\n",
                        Spread(big_busy).c_str(), Spread(big_longest).c_str());
            std::printf("  1,000,000 rows p99 %.3f ms (target < 5)\n", Percentile(big_busy, 0.99));
            std::printf("  ratio 1,000,000 / 1,000 rows %.2f (target <= 1.20)\n",
                        Percentile(big_busy, 0.5) / Percentile(small_busy, 0.5));
            {
                SharedGuard guard(Form1->Shared());
                Form1->qry4->Close();
            }
            ShowOwner(owner, kTables);
            Drain();
        }

        // Auto-browse through every table at 1 ms, alternating with the raw loop.
        Form1->lbledt6->SetText("1");
        Form1->lbledt6Exit(Form1->lbledt6);
        std::vector<double> browse, raw, ratio, cpu_per_table;
        for (int round = 0; round < rounds; ++round) {
            WaitIdle();
            Drain();
            const double cpu_start = ThreadCpuMs();
            const auto browse_start = Clock::now();
            Form1->btn1Click(Form1->btn1);
            {
                // The program's own event loop, which sleeps until something comes.
                QEventLoop loop;
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, [&] {
                    if (!Form1->tmr1->Enabled() && !LoaderBusy) loop.quit();
                });
                check.start(5);
                loop.exec();
            }
            Drain();
            browse.push_back(Ms(Clock::now() - browse_start));
            cpu_per_table.push_back((ThreadCpuMs() - cpu_start) / kTables);
            if (Form1->qry2->RecNo() != kTables || !Form1->qry4->Active())
                Die("auto-browse did not reach the end");

            const auto raw_start = Clock::now();
            const long rows = RawLoop(road.DriverString(kDriverSettings), owner);
            raw.push_back(Ms(Clock::now() - raw_start));
            if (rows != kTables) Die("the raw loop read other rows");
            ratio.push_back(browse.back() / raw.back());
        }
        if (rounds > 0) {
            std::printf("auto-browse through %d one-row tables at 1 ms, %d rounds\n", kTables,
                        rounds);
            std::printf("  browse %s ms; raw ODBC loop with a 1 ms wait a table %s ms\n",
                        Spread(browse, "%.0f").c_str(), Spread(raw, "%.0f").c_str());
            std::printf("  main-thread cpu per table %s ms (target < 0.3)\n",
                        Spread(cpu_per_table).c_str());
            std::printf("  time ratio %s (target <= 1.20); driver settings %s on both sides\n",
                        Spread(ratio, "%.2f").c_str(), kDriverSettings);
        }

        TCloseAction action = caHide;
        Form1->FormClose(Form1, action);
        delete Form2;
        delete Form1;
        delete frmmain;
        Form2 = nullptr;
        Form1 = nullptr;
        frmmain = nullptr;
    }
    admin.Execute("DROP SCHEMA " + owner + " CASCADE");
    admin.Execute("DROP SCHEMA " + big_owner + " CASCADE");
    SetProgramFileNameForTesting("");
    road.Remove();
    return 0;
}
