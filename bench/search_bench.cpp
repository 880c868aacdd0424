// The keyword search over 1,000 tables of 10,000 rows each, the value in the
// last table's first row, against a raw ODBC loop over the same driver that
// reads one row of each table on one connection, with the search query's
// driver settings (one row a round trip); its peak memory with tables
// of 10 and of 10,000 rows; and adding and removing a favourite against the
// SQLite store. Each search runs in a fresh child process; runs alternate.
// Usage: search_bench [RUNS [FAVOURITE_REPEATS]]   (the stand-in server's variables in the
// environment); search_bench --one raw|search runs one search in this process,
// for valgrind --tool=callgrind --instr-atstart=no (only the timed part counts).
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "db/OracleClient.h"
#include "db/SqliteConnection.h"
#include "grid/DBGridEh.h"
#include "main.h"
#include "rtl/SysUtils.h"
#include "standin_road.h"
#include "vcl/Forms.h"

namespace {

// The settings the Oracle client stand-in gives the driver; the raw loop gets
// those of the search query, which asks for one row of each table.
const char* const kDriverSettings = db::oracle::kFetchSettings;
// Passed to FetchSettings for the raw loop's connection and printed with the results, so both
// sides run with the same driver settings.
constexpr std::size_t kSearchRows = 1;  // the search query's MaxRecords
// EnsureTables makes this many tables, and a search that finds the value must report table
// kTables.
constexpr int kTables = 1000;
// Stored as the CODE of the last table's first row; the absent runs look for "ABSENT" instead.
const char kNeedle[] = "NEEDLE";

std::string private_folder;

// The error_code overload keeps remove_all from throwing on the way out; status 1 is what InChild
// treats as a failed child.
[[noreturn]] void Die(const std::string& text) {
    std::fprintf(stderr, "search_bench: %s\n", text.c_str());
    std::error_code ignored;
    if (!private_folder.empty()) std::filesystem::remove_all(private_folder, ignored);
    std::exit(1);
}

// Seconds elapsed on the monotonic clock since start.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads a field such as "VmRSS:    12345 kB" from /proc/self/status and answers 12345, because
// atol skips the blanks and stops at " kB". The ':' check stops a name from matching a longer
// field with the same prefix, and a field that is not found answers 0.
long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// User plus system time of this process alone, so in a child it leaves out the parent and the
// other runs.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Sorts a copy and takes the element at size / 2, the upper middle for an even count: of four
// values, the third smallest. The vector must not be empty.
template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "median (min-max)" of ratios a[i] / b[i], each pair measured side by side.
std::string RatioText(const std::vector<double>& a, const std::vector<double>& b) {
    // Each ratio pairs values from the same round, and a zero divisor gives 0; a must not be empty
    // and b must be at least as long. Example: 1.2 and 1.0 over 1.0 and 1.0 give ratios 1.2 and
    // 1.0, printed "1.20 (1.00-1.20)" by the upper median.
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(r),
                  *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()));
    return text;
}

// Widens each char to one UTF-16 unit with no decoding.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// SQL_NO_DATA passes; any other failure reports the first diagnostic record through Die.
void Check(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
    SQLCHAR state[6] = {}, text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    Die(std::string(what) + ": [" + reinterpret_cast<char*>(state) + "] " +
        reinterpret_cast<char*>(text));
}

// Owns one ODBC 3 environment and connection, connected on construction and disconnected on
// destruction; only the connect result is checked.
struct Odbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    explicit Odbc(const std::string& driver_string) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::u16string in = Utf16(driver_string);
        Check(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(in.data()),
                                static_cast<SQLSMALLINT>(in.size()), nullptr, 0, nullptr,
                                SQL_DRIVER_NOPROMPT),
              "connect", SQL_HANDLE_DBC, dbc);
    }
    ~Odbc() {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // Runs a statement; answers the first column of its first row, if any.
    std::string Run(const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        std::u16string text = Utf16(sql);
        Check(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()),
                             static_cast<SQLINTEGER>(text.size())),
              sql.c_str(), SQL_HANDLE_STMT, stmt);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        std::string first;
        char buffer[256] = {};
        SQLLEN ind = 0;
        // The first value is kept only when a row comes back with plain SQL_SUCCESS and is not
        // NULL; in every other case, including a statement with no result set, the answer is an
        // empty string. A value longer than 255 bytes comes back cut to fit the buffer.
        if (columns > 0 && SQLFetch(stmt) == SQL_SUCCESS &&
            SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &ind)) && ind >= 0)
            first = buffer;
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return first;
    }
};

// Example: 10,000 rows give BSEARCH10000, so each table size has a schema of its own.
std::string Owner(int rows) { return "BSEARCH" + std::to_string(rows); }

// Zero-padded to four digits, T0001 to T1000, which fits the 8-byte buffer with its terminator.
std::string TableName(int k) {
    char name[8];
    std::snprintf(name, sizeof name, "T%04d", k);
    return name;
}

// The owner's tables, made once: one statement per table; the last one's
// first row holds the value.
void EnsureTables(const StandInRoad& road, int rows) {
    Odbc odbc(road.DriverString(kDriverSettings));
    const std::string owner = Owner(rows);
    std::string lower = owner;
    // The catalog keeps the unquoted schema name folded to lower case, so the lookup uses
    // bsearch10000.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only a count equal to kTables, compared as text, skips the build; a partial set is dropped
    // with CASCADE and made again.
    if (odbc.Run("SELECT count(*) FROM pg_tables WHERE schemaname = '" + lower + "'") ==
        std::to_string(kTables))
        return;
    std::fprintf(stderr, "search_bench: creating %d tables of %d rows under %s...\n", kTables, rows,
                 owner.c_str());
    odbc.Run("DROP SCHEMA IF EXISTS " + owner + " CASCADE");
    odbc.Run("CREATE SCHEMA " + owner);
    for (int k = 1; k <= kTables; ++k) {
        // Every table's first row has CODE 'C1' except the last one's, which holds kNeedle, so
        // only table kTables can match.
        const std::string first = k == kTables ? std::string("'") + kNeedle + "'" : "'C1'";
        odbc.Run(
            "CREATE TABLE " + owner + "." + TableName(k) +
            " AS SELECT i AS \"ID\", CASE WHEN i = 1 THEN " + first +
            " ELSE 'C' || i END::varchar(30) AS \"CODE\", ('名称' || i)::varchar(60) AS \"NAME\", "
            "(i * 1.5)::numeric(38, 10) AS \"QTY\" FROM generate_series(1, " +
            std::to_string(rows) + ") AS i");
    }
    // ANALYZE with no table named refreshes the statistics of the whole database after the loads.
    odbc.Run("ANALYZE");
}

// InChild writes this byte for byte through a pipe, so it has to stay trivially copyable and free
// of pointers.
struct Sample {
    double seconds = 0;
    double cpu_seconds = 0;  // this process's user and system time: less noisy on a busy machine
    long peak_kib = 0;
    // RawLoop and Search set -1 when every table was read without a match; 0 is left for a state
    // neither recognises.
    int found = 0;  // the table number found, 0 for none
};

// The raw loop: one connection, for each table the data query, one row
// fetched, its columns read as text and compared; with describe, the
// columns' types are asked for too, as any layer that keeps typed fields must
// (the driver then reads the table's column catalog once per result).
Sample RawLoop(const StandInRoad& road, int rows, bool describe, const char* text) {
    // The query texts and the needle are built before the clock starts, so the timed part covers
    // only driver work and the comparison.
    std::vector<std::u16string> queries;
    for (int k = 1; k <= kTables; ++k)
        queries.push_back(Utf16("SELECT * FROM " + Owner(rows) + "." + TableName(k)));
    const std::u16string needle = Utf16(text);
    // The driver loaded and a connection open, as the log-in leaves the program.
    Odbc warm(road.DriverString(kDriverSettings));
    // Handing freed heap back first lowers the resident baseline; the peak is VmHWM, the highest
    // resident size of the process, minus that baseline.
    malloc_trim(0);
    const long before = StatusKib("VmRSS");
    Sample s;
    const double cpu = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    // Under callgrind with --instr-atstart=no, only code between this macro and the stop macro is
    // counted; outside valgrind both do nothing.
    CALLGRIND_START_INSTRUMENTATION;
    {
        // The measured connection is opened inside the timed block, so its connect is counted too,
        // and one statement handle serves every table.
        Odbc odbc(road.DriverString(db::oracle::FetchSettings(kSearchRows)));
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &stmt);
        SQLWCHAR buffer[512];
        // The loop stops at the first table that matches.
        for (int k = 1; k <= kTables && !s.found; ++k) {
            std::u16string& q = queries[k - 1];
            Check(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(q.data()),
                                 static_cast<SQLINTEGER>(q.size())),
                  "query", SQL_HANDLE_STMT, stmt);
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            // The names and types are thrown away; the calls are made only for the work they cost
            // the driver.
            for (SQLUSMALLINT c = 1; describe && c <= columns; ++c) {
                SQLWCHAR name[128];
                SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                SQLDescribeColW(stmt, c, name, 128, &name_length, &type, &size, &digits, &nullable);
            }
            // Only the first row of each result is read.
            if (SQLFetch(stmt) == SQL_SUCCESS) {
                for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                    SQLLEN ind = 0;
                    // ind gives the value's full length in bytes, so halving it gives units, and a
                    // NULL's negative indicator leaves units at 0. Example: "NEEDLE" reports 12
                    // bytes, so 6 units, and matches when all six are equal. A value longer than
                    // the 512-unit buffer has a different length and cannot match.
                    SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
                    const std::size_t units =
                        ind > 0 ? static_cast<std::size_t>(ind) / sizeof(SQLWCHAR) : 0;
                    if (ind != SQL_NULL_DATA && units == needle.size() &&
                        std::equal(needle.begin(), needle.end(), buffer))
                        s.found = k;
                }
            }
            // Closing the cursor keeps the statement handle for the next table's SQLExecDirectW,
            // which an open cursor would refuse.
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    s.seconds = Since(start);
    s.cpu_seconds = CpuSeconds() - cpu;
    s.peak_kib = StatusKib("VmHWM") - before;
    // A found table keeps its number; -1 is what InChild expects of the absent runs.
    if (!s.found) s.found = -1;  // read to the end
    return s;
}

// The raw variants differ only in the text they look for and in whether they describe the columns.
Sample Raw(const StandInRoad& road, int rows) { return RawLoop(road, rows, false, kNeedle); }
Sample RawAbsent(const StandInRoad& road, int rows) { return RawLoop(road, rows, false, "ABSENT"); }
Sample RawDescribed(const StandInRoad& road, int rows) {
    return RawLoop(road, rows, true, kNeedle);
}

// The main window's queries as the log-in leaves them, for the owner of the tables.
void PrepareWindows(const StandInRoad& road, int rows) {
    // Builds both forms and opens the queries for the owner. The table list must show all kTables
    // tables, or the run ends. qry4 left at "SELECT 1" is how Search later tells a search that
    // opened no table.
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    const std::string login = road.LoginString();
    for (TADOQuery* q : {Form1->qry1, Form1->qry2, Form1->qry4}) q->SetConnectionString(login);
    Form1->qry1->SetSQL("SELECT username as 用户 FROM ALL_USERS WHERE username = '"_a +
                        Owner(rows) + "'");
    Form1->qry1->Open();
    Form1->qry2->SetSQL("SELECT TABLE_NAME as 用户表 FROM SYS.ALL_TABLES WHERE OWNER = '"_a +
                        Owner(rows) + "' order by 用户表"_a);
    Form1->qry2->Open();
    if (Form1->qry2->RecordCount() != kTables) Die("the table list is incomplete");
    Form1->qry4->SetSQL("SELECT 1");
    Form1->qry4->Open();  // loads the driver, as the log-in has
}

Sample Search(const StandInRoad& road, int rows, const char* text) {
    int argc = 1;
    char name[] = "search_bench";
    char* argv[] = {name, nullptr};
    // Each search builds its own TApplication, which suits a child process that runs one
    // measurement and exits.
    TApplication application(argc, argv);
    RegisterGridClasses();
    Application->Initialize();
    // Any message box ends the process, so a dialog can neither block the run nor go unnoticed.
    Application->SetMessageBoxHook([](TMsgDlgType, const AnsiString&, const AnsiString& text) {
        Die("a message box came up: " + cp936::ToUtf8(text));
    });
    PrepareWindows(road, rows);
    // The search text is set before the clock starts; only btn1Click is timed.
    Form2->edt1->SetText(text);
    malloc_trim(0);
    const long before = StatusKib("VmRSS");
    Sample s;
    const double cpu = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    Form2->btn1Click(Form2->btn1);
    CALLGRIND_STOP_INSTRUMENTATION;
    s.seconds = Since(start);
    s.cpu_seconds = CpuSeconds() - cpu;
    s.peak_kib = StatusKib("VmHWM") - before;
    // The outcome is read from the queries' state. qry4 selecting from the last table means the
    // value was found there, and qry4 still at "SELECT 1" with qry2 at its end means every table
    // was read. Any other state leaves found at 0, which InChild rejects.
    if (Form1->qry4->SQL() == "SELECT * FROM " + Owner(rows) + "." + TableName(kTables))
        s.found = kTables;
    if (Form1->qry4->SQL() == "SELECT 1" && Form1->qry2->Eof())
        s.found = -1;  // searched to the end
    return s;
}

Sample Searched(const StandInRoad& road, int rows) { return Search(road, rows, kNeedle); }
// No table holds the text: every table is read, and no found table is opened
// in the data grid, whose rows would count in the peak.
Sample SearchedAbsent(const StandInRoad& road, int rows) { return Search(road, rows, "ABSENT"); }

// Runs one measurement in a child process of its own and reads its sample back.
Sample InChild(Sample (*measure)(const StandInRoad&, int), const StandInRoad& road, int rows) {
    // Each measurement runs in a fresh fork, so its VmHWM and the program's globals start from the
    // parent's state and not from earlier runs.
    int fds[2];
    if (pipe(fds) != 0) Die("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Sample s = measure(road, rows);
        ssize_t written = write(fds[1], &s, sizeof s);
        // _exit skips the exit handlers and the stdio flushing that the child inherited from the
        // parent.
        _exit(written == static_cast<ssize_t>(sizeof s) ? 0 : 1);
    }
    close(fds[1]);
    Sample s;
    ssize_t got = read(fds[0], &s, sizeof s);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A read shorter than a Sample, a child that did not exit normally, or a nonzero status all
    // end the run.
    if (got != static_cast<ssize_t>(sizeof s) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die("a measurement failed");
    // The expected result follows from which function ran: the absent variants must read every
    // table (-1), and all others must find the last one.
    const bool absent = measure == SearchedAbsent || measure == RawAbsent;
    if (s.found != (absent ? -1 : kTables)) Die("the value was not found in the last table");
    return s;
}

// Adding and removing a favourite, each timed alone, with the store's own
// insert and delete of one row as the reference.
void Favourites(const StandInRoad& road, int repeats) {
    // Runs in the main process after every child, with its own TApplication and the windows
    // prepared for the 10-row owner.
    int argc = 1;
    char name[] = "search_bench";
    char* argv[] = {name, nullptr};
    TApplication application(argc, argv);
    RegisterGridClasses();
    Application->Initialize();
    PrepareWindows(road, 10);
    const AnsiString store = road.dir + "/table.mdb";
    db::CreateSqliteStore(store);
    {
        db::SqliteConnection c(store, false);
        c.Execute("Create table tablecy (ID  Counter,常用数据表 varchar(200),primary key (id))"_a);
        for (int i = 0; i < 50; ++i)
            c.Execute("insert into tablecy (常用数据表) values ('OWNER.T"_a + std::to_string(i) +
                      "')");
    }
    // qry3 reaches the same file through this connection string.
    Form1->qry3->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + store +
                                     ";Mode=ReadWrite;Persist Security Info=false;");
    Form1->qry3->SetSQL("select 常用数据表,id from tablecy  order by 常用数据表"_a);
    Form1->qry3->Open();
    std::vector<double> add, remove, raw_add, raw_remove;
    // A second connection serves as the reference, writing to the same table directly.
    db::SqliteConnection raw(store, false);
    // Each repeat times N2Click and N3Click in turn, then the store's own insert and delete of one
    // row; after the loop, qry3 must be back at 50 rows.
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        Form1->N2Click(Form1->N2);
        add.push_back(Since(start));
        start = std::chrono::steady_clock::now();
        Form1->N3Click(Form1->N3);
        remove.push_back(Since(start));
        start = std::chrono::steady_clock::now();
        raw.Execute("insert into tablecy (常用数据表) values ('OWNER.RAW')"_a);
        raw_add.push_back(Since(start));
        start = std::chrono::steady_clock::now();
        raw.Execute("delete from tablecy where 常用数据表 = 'OWNER.RAW'"_a);
        raw_remove.push_back(Since(start));
    }
    if (Form1->qry3->RecordCount() != 50) Die("the favourites did not come back to their count");
    std::printf("favourites against the SQLite store, median of %d\n", repeats);
    std::printf("  add (N2Click)   : %6.2f ms  (store's own insert %6.2f ms; target < 5 ms)\n",
                Median(add) * 1e3, Median(raw_add) * 1e3);
    std::printf("  remove (N3Click): %6.2f ms  (store's own delete %6.2f ms; target < 5 ms)\n",
                Median(remove) * 1e3, Median(raw_remove) * 1e3);
    // The forms are deleted and their globals cleared before the TApplication leaves scope.
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // "--one" needs a second argument that names the side; in that mode runs stays 0.
    const bool one = argc > 2 && std::strcmp(argv[1], "--one") == 0;
    // A non-numeric RUNS gives atoi 0 and so one run; with no argument there are 3.
    const int runs = one ? 0 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    StandInRoad road = StandInRoad::FromEnvironment();
    road.Install();
    private_folder = road.dir;
    // Qt's offscreen platform lets the forms run with no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtime = road.dir + "/runtime";
    std::error_code error;
    // The runtime directory is made inside the private folder with owner-only permissions;
    // failures are only recorded in error.
    std::filesystem::create_directory(runtime, error);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SetProgramFileNameForTesting(road.dir + "/Veskal");

    // Both table sets exist before any timing, so making them is never measured.
    EnsureTables(road, 10000);
    EnsureTables(road, 10);
    if (one) {
        const std::string side = argv[2];
        // Any side not listed runs the full search.
        Sample (*measure)(const StandInRoad&, int) = side == "raw"          ? Raw
                                                     : side == "absent-raw" ? RawAbsent
                                                     : side == "absent"     ? SearchedAbsent
                                                                            : Searched;
        Sample s = measure(road, 10000);
        std::printf("%s: %.0f ms, cpu %.0f ms, found table %d\n", side.c_str(), s.seconds * 1e3,
                    s.cpu_seconds * 1e3, s.found);
        // _Exit does not flush stdio, so the line is flushed first; it also skips destructors and
        // road.Remove.
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::vector<double> searched, raw, described, absent_time, absent_cpu, raw_absent,
        raw_absent_cpu;
    std::vector<long> peak_large, peak_small, raw_large, raw_small, absent_large, absent_small;
    // Each round measures every variant once in a fixed order, so the i-th entries of the vectors
    // come from the same round and RatioText can pair them.
    for (int i = 0; i < runs; ++i) {
        Sample r = InChild(Raw, road, 10000);
        described.push_back(InChild(RawDescribed, road, 10000).seconds);
        Sample s = InChild(Searched, road, 10000);
        Sample small = InChild(Searched, road, 10);
        raw.push_back(r.seconds);
        raw_large.push_back(r.peak_kib);
        raw_small.push_back(InChild(Raw, road, 10).peak_kib);
        const Sample ra = InChild(RawAbsent, road, 10000);
        const Sample a = InChild(SearchedAbsent, road, 10000);
        raw_absent.push_back(ra.seconds);
        raw_absent_cpu.push_back(ra.cpu_seconds);
        absent_time.push_back(a.seconds);
        absent_cpu.push_back(a.cpu_seconds);
        absent_large.push_back(a.peak_kib);
        absent_small.push_back(InChild(SearchedAbsent, road, 10).peak_kib);
        searched.push_back(s.seconds);
        peak_large.push_back(s.peak_kib);
        peak_small.push_back(small.peak_kib);
    }
    const double t = Median(searched), tb = Median(raw);
    const long large = Median(peak_large), small = Median(peak_small);
    std::printf("search of %d tables, the value in the last one's first row, median of %d runs\n",
                kTables, runs);
    std::printf("  btn1Click, 10,000 rows a table: %7.0f ms  %6ld KiB peak\n", t * 1e3, large);
    std::printf("  btn1Click, 10 rows a table    :            %6ld KiB peak\n", small);
    std::printf(
        "  raw ODBC, one row a table     : %7.0f ms  %6ld KiB peak (%ld KiB with 10 rows a "
        "table)\n",
        tb * 1e3, Median(raw_large), Median(raw_small));
    std::printf("  raw ODBC, columns described too: %7.0f ms\n", Median(described) * 1e3);
    std::printf("  driver settings of both: %s\n", db::oracle::FetchSettings(kSearchRows).c_str());
    // The ratio against the describing loop divides medians, not paired values.
    std::printf(
        "  time ratio                      %s (the search then opens the found table's "
        "10,000 rows; %.2f against the describing loop)\n",
        RatioText(searched, raw).c_str(), t / Median(described));
    std::printf(
        "  no match, every table read    : %7.0f ms (cpu %.0f ms); raw %7.0f ms (cpu %.0f "
        "ms)\n",
        Median(absent_time) * 1e3, Median(absent_cpu) * 1e3, Median(raw_absent) * 1e3,
        Median(raw_absent_cpu) * 1e3);
    std::printf("  time ratio, no match            %s (target <= 1.05; cpu %s)\n",
                RatioText(absent_time, raw_absent).c_str(),
                RatioText(absent_cpu, raw_absent_cpu).c_str());
    // A zero divisor prints 0 instead of a ratio.
    std::printf(
        "  peak 10,000 / 10 rows           %.2f (the found table's rows open in the data grid)\n",
        small > 0 ? static_cast<double>(large) / small : 0.0);
    const long absent = Median(absent_large), absent10 = Median(absent_small);
    std::printf("  no match, all tables read     : %6ld KiB peak, %6ld KiB with 10 rows a table\n",
                absent, absent10);
    std::printf("  peak 10,000 / 10 rows, no match %.2f (target within 10 %%)\n",
                absent10 > 0 ? static_cast<double>(absent) / absent10 : 0.0);

    // The second positional argument sets the favourite repeats; the default is 201.
    Favourites(road, argc > 2 ? std::max(1, std::atoi(argv[2])) : 201);
    SetProgramFileNameForTesting("");
    road.Remove();
    return 0;
}
