// The loaders on the logged-in main window against the stand-in server:
// - the main thread's share of a pick (the busy flag's test and the thread's
//   start), as the time the pick's handler blocks the event loop, against
//   starting and joining a bare thread;
// - auto-browse at a 1 ms interval through 1,000 small tables, against a raw
//   ODBC loop that runs each table's SELECT * in turn on one open connection.
// Usage: loader_bench [PICKS]   (the stand-in server's variables in the environment)
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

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

// Every table's SELECT * in turn on one open connection; answers the rows read.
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
        SQLHSTMT stmt;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        std::string sql = "SELECT * FROM " + owner + "." + TableName(k);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
            Die("raw: " + sql);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLCHAR name[64];
            SQLSMALLINT length, type, digits, nullable;
            SQLULEN size;
            SQLDescribeCol(stmt, c, name, sizeof name, &length, &type, &size, &digits, &nullable);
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

}  // namespace

int main(int argc, char** argv) {
    const int picks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    StandInRoad road = StandInRoad::FromEnvironment();
    road.Install();
    private_folder = road.dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtime = road.dir + "/runtime";
    std::error_code error;
    if (!std::filesystem::create_directory(runtime, error)) Die("cannot make " + runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SetProgramFileNameForTesting(road.dir + "/Veskal");

    const std::string owner = "ZZBENCH" + std::to_string(getpid());
    db::OdbcConnection admin(road.DriverString(""), db::ConnectOptions{});
    admin.Execute("CREATE SCHEMA " + owner);
    admin.Execute("DO $$ BEGIN FOR k IN 1.." + std::to_string(kTables) +
                  " LOOP EXECUTE format('CREATE TABLE " + owner +
                  ".t%s (\"ID\" integer, \"NAME\" varchar(20))', lpad(k::text, 4, '0')); "
                  "EXECUTE format('INSERT INTO " +
                  owner +
                  ".t%s VALUES (%s, ''row'')', lpad(k::text, 4, '0'), k); END LOOP; END $$");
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
        {
            SharedGuard guard(Form1->Shared());
            for (Form1->qry1->First(); !Form1->qry1->Eof(); Form1->qry1->Next())
                if (Form1->qry1->FieldByName("用户"_a)->AsString() == owner) break;
            Form1->qry2->SetSQL(TableListQuery(owner));
            Form1->qry2->Open();
            if (Form1->qry2->RecordCount() != kTables) Die("the owner's tables are not listed");
        }

        // Picks: the handler's time on the main thread.
        std::vector<double> pick, bare;
        for (int i = 0; i < picks; ++i) {
            WaitIdle();
            {
                SharedGuard guard(Form1->Shared());
                Form1->qry2->SetRecNo(1 + i % kTables);
            }
            const auto start = Clock::now();
            vcl::Dispatch([] { Form1->dbgrdh2CellClick(nullptr); });
            pick.push_back(Ms(Clock::now() - start));
            WaitIdle();
            const auto bare_start = Clock::now();
            std::thread([] {}).detach();
            bare.push_back(Ms(Clock::now() - bare_start));
        }
        WaitIdle();
        std::printf("pick on the main thread, %d picks\n", picks);
        std::printf("  median %.3f ms (target < 1), p99 %.3f ms (target < 5)\n",
                    Percentile(pick, 0.5), Percentile(pick, 0.99));
        std::printf("  bare thread start: median %.3f ms, p99 %.3f ms; median ratio %.2f\n",
                    Percentile(bare, 0.5), Percentile(bare, 0.99),
                    Percentile(pick, 0.5) / Percentile(bare, 0.5));

        // Auto-browse through every table at 1 ms.
        Form1->lbledt6->SetText("1");
        Form1->lbledt6Exit(Form1->lbledt6);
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
        const double browse = Ms(Clock::now() - browse_start);
        if (Form1->qry2->RecNo() != kTables || !Form1->qry4->Active())
            Die("auto-browse did not reach the end");

        const auto raw_start = Clock::now();
        const long rows = RawLoop(road.DriverString(kDriverSettings), owner);
        const double raw = Ms(Clock::now() - raw_start);
        if (rows != kTables) Die("the raw loop read other rows");
        std::printf("auto-browse through %d tables at 1 ms: %.0f ms; raw ODBC loop: %.0f ms\n",
                    kTables, browse, raw);
        std::printf("  time ratio %.2f (target <= 1.50); driver settings %s on both sides\n",
                    browse / raw, kDriverSettings);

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
    SetProgramFileNameForTesting("");
    road.Remove();
    return 0;
}
