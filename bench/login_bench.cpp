// The log-in from the click to the main window on screen with its four queries
// open and their grids filled, against the same five statements run raw: the
// catalog check and the favourites query straight on the SQLite store, the
// user list, table list and data queries through a raw ODBC loop over the same
// driver. Cold: the first log-in of a fresh process (the driver, the code page
// table and the windows' first showing paid on the way) against the statements
// run raw in a fresh process of their own, the driver loaded on the way.
// First ever: the same in a folder with no hive and no store, so the log-in
// writes the client's registry values and creates and seeds the store, against
// the raw side creating and seeding a store of its own.
// Warm: runs alternate in one process, each log-in with fresh windows.
// Usage: login_bench [RUNS]   (the stand-in server's variables in the environment)
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoginTexts.h"
#include "Unit1.h"
#include "Unit3.h"
#include "db/DataClasses.h"
#include "db/JetSql.h"
#include "db/OracleClient.h"
#include "grid/DBGridEh.h"
#include "main.h"
#include "raw_fetch.h"
#include "rtl/SysUtils.h"
#include "standin_road.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

namespace {

// The settings the Oracle client stand-in gives the driver.
const char* const kDriverSettings = db::oracle::kFetchSettings;
constexpr std::size_t kRowArray = 1000;

// The private folder of the run, removed also when the run fails.
std::string private_folder;

[[noreturn]] void Die(const std::string& text) {
    std::fprintf(stderr, "login_bench: %s\n", text.c_str());
    std::error_code ignored;
    if (!private_folder.empty()) std::filesystem::remove_all(private_folder, ignored);
    std::exit(1);
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Rows of the four queries, to check that both sides did the same work.
struct Counts {
    long users = 0, tables = 0, favourites = 0, data = 0;
    bool operator==(const Counts&) const = default;
};

void CreateWindows() {
    Application->CreateForm(frmmain);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
}

void DestroyWindows() {
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    delete frmmain;
    frmmain = nullptr;
    Application->ResetForTesting();
}

int GridRows(TDBGridEh* grid) {
    auto* view = qobject_cast<QTableView*>(vcl::WidgetOf(grid));
    return view && view->model() ? view->model()->rowCount() : -1;
}

// The texts of the three catalog and data queries, as the log-in built them.
struct Statements {
    std::string users, tables, data;
};

// One log-in with fresh windows; answers its time and what the grids show,
// and the statements it ran when asked.
double LogIn(const StandInRoad& road, Counts& counts, Statements* statements = nullptr) {
    CreateWindows();
    frmmain->ipadd->SetText(road.host);
    frmmain->ipport->SetText(road.port);
    frmmain->ipsid->SetText(road.sid);
    frmmain->uname->SetText(road.user);
    frmmain->upass->SetText(road.password);
    Application->ProcessMessages();

    auto start = std::chrono::steady_clock::now();
    try {
        frmmain->btn1Click(frmmain->btn1);
    } catch (const Exception& e) {
        Die("the log-in failed: " + cp936::ToUtf8(e.Message()));
    }
    Application->ProcessMessages();
    const double seconds = Since(start);

    if (!Form1->Visible()) Die("the main window is not shown");
    for (TADOQuery* q : {Form1->qry1, Form1->qry2, Form1->qry3, Form1->qry4})
        if (!q->Active()) Die(q->Name() + " is not open");
    counts = {GridRows(Form1->dbgrdh1), GridRows(Form1->dbgrdh2), GridRows(Form1->dbgrdh3),
              GridRows(Form1->dbgrdh4)};
    const Counts records = {Form1->qry1->RecordCount(), Form1->qry2->RecordCount(),
                            Form1->qry3->RecordCount(), Form1->qry4->RecordCount()};
    if (!(counts == records) || counts.users <= 0 || counts.tables <= 0 || counts.favourites <= 0 ||
        counts.data <= 0)
        Die("the grids are not filled after the click");
    if (statements) {
        statements->users = cp936::ToUtf8(Form1->qry1->SQL());
        statements->tables = cp936::ToUtf8(Form1->qry2->SQL());
        statements->data = cp936::ToUtf8(Form1->qry4->SQL());
    }
    DestroyWindows();
    return seconds;
}

class Sqlite {
  public:
    explicit Sqlite(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            Die("cannot open " + file);
    }
    ~Sqlite() { sqlite3_close(db_); }
    // Every row's first column, as text.
    std::vector<std::string> Column(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            Die(sql + ": " + sqlite3_errmsg(db_));
        std::vector<std::string> values;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(stmt);
        return values;
    }

    void Run(const std::string& sql, const std::string& bound = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            Die(sql + ": " + sqlite3_errmsg(db_));
        if (!bound.empty()) sqlite3_bind_text(stmt, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Die(sql + ": " + sqlite3_errmsg(db_));
    }

  private:
    sqlite3* db_ = nullptr;
};

// Makes the store file, marked as a store in its header as the catalog's
// Create does it.
void CreateStore(const std::string& store) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA application_id = 1448299340", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        Die("cannot create " + store);
    sqlite3_close(db);
}

enum class Start { kWarm, kCold, kFirstEver };

// The same five statements, each on a connection of its own as the log-in has
// them, the three ODBC ones left open as the log-in leaves its queries; cold and
// first ever: loading the driver is part of the time, as it is of a first
// log-in; first ever: so are making the store and seeding it.
double Raw(const StandInRoad& road, const Statements& statements, Counts& counts,
           Start how = Start::kWarm, const std::string& folder = {}) {
    const std::string driver = road.DriverString(kDriverSettings);
    const std::string store = (folder.empty() ? road.dir : folder) + "/table.mdb";
    const std::string create =
        db::jet::TranslateStatement(cp936::ToUtf8(FavouritesCreateStatement()));
    const std::string seed =
        "INSERT INTO tablecy (" + cp936::ToUtf8("常用数据表"_a) + ") VALUES (?1)";
    // Warm: a connection held open around the statements, so that the driver
    // manager keeps the driver loaded as the log-in's open queries do.
    std::unique_ptr<RawRows> keeper;
    if (how == Start::kWarm) keeper.reset(RawFetch(driver, "SELECT 1", kRowArray, true));
    auto start = std::chrono::steady_clock::now();
    if (how == Start::kFirstEver) CreateStore(store);
    bool found = false;
    {
        Sqlite catalog(store);
        for (std::string& name :
             catalog.Column("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')")) {
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            found = found || name == "TABLECY";
        }
    }
    Sqlite favourites(store);
    if (!found && how == Start::kFirstEver) {
        favourites.Run(create);
        for (const AnsiString& text : FavouritesSeeds()) favourites.Run(seed, cp936::ToUtf8(text));
    } else if (!found) {
        Die("the raw catalog check does not find tablecy");
    }
    counts.favourites =
        static_cast<long>(favourites.Column(cp936::ToUtf8(FavouritesQuery())).size());
    std::unique_ptr<RawRows> users(RawFetch(driver, statements.users, kRowArray, true));
    std::unique_ptr<RawRows> tables(RawFetch(driver, statements.tables, kRowArray, true));
    std::unique_ptr<RawRows> data(RawFetch(driver, statements.data, kRowArray, true));
    const double seconds = Since(start);
    counts.users = static_cast<long>(users->rows);
    counts.tables = static_cast<long>(tables->rows);
    counts.data = static_cast<long>(data->rows);
    return seconds;
}

int saved_argc = 0;
char** saved_argv = nullptr;

// The application as the program sets it up, around body.
template <typename Body>
void WithApplication(Body body) {
    TApplication application(saved_argc, saved_argv);
    RegisterDataClasses();
    RegisterGridClasses();
    Application->Initialize();
    Application->SetTitle("Kestrivo Dunmarel　编写：Tovanek"_a);
    Application->SetMessageBoxHook([](TMsgDlgType, const AnsiString&, const AnsiString& text) {
        Die("a message box came up: " + cp936::ToUtf8(text));
    });
    body();
}

// Runs measure in a fresh child process and reads its figure back.
double InChild(double (*measure)(const StandInRoad&, const Statements&), const StandInRoad& road,
               const Statements& statements) {
    int fds[2];
    if (pipe(fds) != 0) Die("cannot make a pipe");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double seconds = measure(road, statements);
        const bool written = write(fds[1], &seconds, sizeof seconds) == sizeof seconds;
        std::fflush(nullptr);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    double seconds = 0;
    const bool got = read(fds[0], &seconds, sizeof seconds) == sizeof seconds;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("a cold run failed");
    return seconds;
}

// The first log-in of a returning user: creates and seeds the store, and leaves
// the statements it ran in the private folder for the raw side.
double FirstEver(const StandInRoad& road, const Statements&) {
    WithApplication([&] {
        Counts counts;
        Statements ran;
        LogIn(road, counts, &ran);
        std::ofstream f(road.dir + "/statements", std::ios::binary);
        f << ran.users << '\0' << ran.tables << '\0' << ran.data << '\0';
        if (!f) Die("cannot keep the statements");
    });
    return 0;
}

Statements KeptStatements(const StandInRoad& road) {
    std::ifstream f(road.dir + "/statements", std::ios::binary);
    Statements s;
    std::getline(f, s.users, '\0');
    std::getline(f, s.tables, '\0');
    std::getline(f, s.data, '\0');
    if (!f) Die("the statements were not kept");
    return s;
}

double ColdLogIn(const StandInRoad& road, const Statements&) {
    double seconds = 0;
    WithApplication([&] {
        Counts counts;
        seconds = LogIn(road, counts);
    });
    return seconds;
}

double ColdRaw(const StandInRoad& road, const Statements& statements) {
    Counts counts;
    return Raw(road, statements, counts, Start::kCold);
}

// A folder of its own for each first log-in ever, inside the private one.
std::string NewFolder(const StandInRoad& road) {
    static int made = 0;
    const std::string folder =
        road.dir + "/first" + std::to_string(getpid()) + "_" + std::to_string(++made);
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error)) Die("cannot make " + folder);
    return folder;
}

// The first start of the program on a workstation: no hive, no store and no net
// service names file in its folder. The windows' creation makes the hive and the
// empty data source key, as at every start; the click does the rest.
double FirstLogIn(const StandInRoad& road, const Statements&) {
    const std::string folder = NewFolder(road);
    setenv("VESKAL_REGISTRY", (folder + "/registry.hive").c_str(), 1);
    SetProgramFileNameForTesting(folder + "/Veskal");
    double seconds = 0;
    WithApplication([&] {
        Counts counts;
        seconds = LogIn(road, counts);
        if (counts.favourites != static_cast<long>(FavouritesSeeds().size()))
            Die("the first log-in did not seed the store");
    });
    return seconds;
}

double FirstRaw(const StandInRoad& road, const Statements& statements) {
    Counts counts;
    const double seconds = Raw(road, statements, counts, Start::kFirstEver, NewFolder(road));
    if (counts.favourites != static_cast<long>(FavouritesSeeds().size()))
        Die("the raw side did not seed the store");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    saved_argc = argc;
    saved_argv = argv;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    StandInRoad road = StandInRoad::FromEnvironment();
    road.Install();  // a private hive; the log-in writes its keys and files there
    private_folder = road.dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtime = road.dir + "/runtime";
    std::error_code error;
    if (!std::filesystem::create_directory(runtime, error)) Die("cannot make " + runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The program's folder, where the log-in puts tnsnames.ora and table.mdb.
    SetProgramFileNameForTesting(road.dir + "/Veskal");

    // Cold runs first, each in a process of its own forked before this one has
    // an application or a driver.
    InChild(FirstEver, road, {});
    const Statements kept = KeptStatements(road);
    std::vector<double> cold_program, cold_raw, first_program, first_raw;
    for (int i = 0; i < runs; ++i) {
        cold_program.push_back(InChild(ColdLogIn, road, kept));
        cold_raw.push_back(InChild(ColdRaw, road, kept));
        first_program.push_back(InChild(FirstLogIn, road, kept));
        first_raw.push_back(InChild(FirstRaw, road, kept));
    }

    WithApplication([&] {
        // An untimed log-in creates and seeds the store and loads the driver, so
        // every timed one finds what a returning user has.
        Counts program_counts, raw_counts;
        Statements statements;
        LogIn(road, program_counts, &statements);
        Raw(road, statements, raw_counts);

        std::vector<double> program, raw;
        for (int i = 0; i < runs; ++i) {
            Counts p, r;
            program.push_back(LogIn(road, p));
            raw.push_back(Raw(road, statements, r));
            if (!(p == program_counts) || !(r == raw_counts)) Die("the runs disagree");
        }
        if (!(program_counts == raw_counts)) Die("the log-in and the raw statements disagree");

        const double t = Median(program), tb = Median(raw);
        std::printf(
            "log-in to the filled main window (%ld users, %ld tables, %ld favourites, "
            "%ld rows), median of %d runs\n",
            program_counts.users, program_counts.tables, program_counts.favourites,
            program_counts.data, runs);
        std::printf("  btn1Click to shown: %7.1f ms\n", t * 1e3);
        std::printf("  raw statements    : %7.1f ms\n", tb * 1e3);
        std::printf("  time ratio          %.2f (target <= 1.50)\n", t / tb);
        const double c = Median(cold_program), cb = Median(cold_raw);
        std::printf("cold first log-in of a process, median of %d runs\n", runs);
        std::printf("  btn1Click to shown: %7.1f ms\n", c * 1e3);
        std::printf("  raw statements    : %7.1f ms\n", cb * 1e3);
        std::printf("  time ratio          %.2f (target <= 1.30)\n", c / cb);
        const double f = Median(first_program), fb = Median(first_raw);
        std::printf("first log-in ever (no hive, no store), median of %d runs\n", runs);
        std::printf("  btn1Click to shown: %7.1f ms\n", f * 1e3);
        std::printf("  raw statements    : %7.1f ms\n", fb * 1e3);
        std::printf("  time ratio          %.2f (target <= 1.15)\n", f / fb);
    });
    SetProgramFileNameForTesting("");
    road.Remove();
    return 0;
}
