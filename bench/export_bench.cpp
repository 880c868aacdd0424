// Exporting 65,000 rows x 10 columns from the data grid's table to a workbook,
// against python3-xlwt writing the same cells and a raw ODBC loop that only
// fetches the rows. Also: the export's peak memory above the program's
// baseline against the file's size, the main thread's longest stall while the
// export runs, and the file read back with python3-xlrd against xlwt's file.
// Usage: export_bench [RUNS]   (the stand-in server's variables in the environment)
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Unit1.h"
#include "db/DataClasses.h"
#include "db/OracleClient.h"
#include "grid/DBGridEh.h"
#include "main.h"
#include "raw_fetch.h"
#include "rtl/SysUtils.h"
#include "standin_road.h"
#include "vcl/QtBridge.h"

namespace {

// The table is made by kCreate with generate_series, so its 65,000 rows exist only after the setup
// query in main has run.
const char kTable[] = "BENCH.X65K";
// The raw fetch uses the program's own driver settings.
const char* const kBaselineSettings = db::oracle::kFetchSettings;

// Ten short texts a row (varchar columns, as tables usually declare them), every value following
// from the row number; python builds the same ones for xlwt.
const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS BENCH.X65K AS SELECT g::varchar(40) AS \"C1\", "
    "('name' || g)::varchar(40) AS \"C2\", substr(md5(g::text), 1, 8)::varchar(40) AS \"C3\", "
    "('k' || (g % 1000))::varchar(40) AS \"C4\", (g * 3)::varchar(40) AS \"C5\", "
    "('x' || (g % 10))::varchar(40) AS \"C6\", ('row-' || g || '-7')::varchar(40) AS \"C7\", "
    "(g % 97)::varchar(40) AS \"C8\", ('t' || (g * 7 % 65000))::varchar(40) AS \"C9\", "
    "('end' || g)::varchar(40) AS \"C10\" FROM generate_series(1, 65000) g";
// Writes the title from argv[2] in the first cell, the headers C1..C10 in row 1 and row g in sheet
// row g + 1, then saves to argv[1]. It prints only its own elapsed seconds, so interpreter
// start-up is left out of the xlwt figure. Calling flush_row_data every 1,000 rows keeps xlwt from
// holding all rows at once.
const char kPython[] = R"py(
import hashlib, sys, time, xlwt
start = time.perf_counter()
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
sheet.write(0, 0, sys.argv[2])
for c in range(10):
    sheet.write(1, c, "C%d" % (c + 1))
for g in range(1, 65001):
    row = sheet.row(g + 1)
    values = (str(g), "name%d" % g, hashlib.md5(str(g).encode()).hexdigest()[:8], "k%d" % (g % 1000),
              str(g * 3), "x%d" % (g % 10), "row-%d-7" % g, str(g % 97), "t%d" % (g * 7 % 65000),
              "end%d" % g)
    for c, v in enumerate(values):
        row.write(c, v)
    if g % 1000 == 0:
        sheet.flush_row_data()
book.save(sys.argv[1])
print(time.perf_counter() - start)
)py";
// Exits 0 only if both files' first sheets hold the same values row by row; empty cells (ctype 0)
// are dropped, so blank padding cells in either file do not count as a difference.
const char kCompare[] = R"py(
import sys, xlrd
a = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
b = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
rows = lambda s: [[c.value for c in s.row(r) if c.ctype != 0] for r in range(s.nrows)]
sys.exit(0 if rows(a) == rows(b) else 1)
)py";

[[noreturn]] void Die(const std::string& why) {
    std::fprintf(stderr, "export_bench: %s\n", why.c_str());
    std::exit(1);
}

// Seconds elapsed on the monotonic clock, so wall-clock changes cannot skew a timing.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads a line such as "VmRSS:   1234 kB"; atol skips the spaces and stops at " kB", so the result
// is in KiB. Returns 0 if the field is absent.
long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    // Checking for ':' right after the name keeps one field name from matching a longer name that
    // starts with it.
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// Writing 5 to clear_refs resets VmHWM to the current resident size, so the next VmHWM reading
// covers only what follows.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The exit status comes back through status from pclose, and 0 means success. Everything the
// script prints is returned as one string.
std::string RunPython(const std::string& script, const std::string& args, int& status) {
    std::string command = "/usr/bin/python3 -c '" + script + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) Die("cannot run python3");
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    status = pclose(pipe);
    return out;
}

struct Sample {
    double seconds = 0;
    long peak_kib = 0;
    double stall_ms = 0;
    std::uintmax_t file_bytes = 0;
};

// The file is removed first, so its size afterwards belongs to this run alone.
Sample Export(const std::string& file) {
    std::filesystem::remove(file);
    // The hook fills in the save dialog's file name and accepts it, so the export never waits for
    // a user.
    Application->SetSaveDialogHook([file](TSaveDialog& dialog) {
        dialog.SetFileName(file);
        return true;
    });
    QCoreApplication::processEvents();
    // Trimming the heap before taking the baseline keeps memory freed by earlier runs out of the
    // before figure.
    malloc_trim(0);
    const long before = StatusKib("VmRSS");
    ResetPeak();
    Sample s;
    auto start = std::chrono::steady_clock::now();
    // Starts the export and returns while it runs; ExportIdle tells the loop below when it is
    // done.
    Form1->S1Click(Form1->S1);
    // The main thread's loop meanwhile: the longest it spends in one round of
    // events is how long the window would not answer.
    while (!ExportIdle) {
        auto round = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        s.stall_ms = std::max(s.stall_ms, Since(round) * 1e3);
        // The short sleep keeps the polling loop from taking the CPU the export needs.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    s.seconds = Since(start);
    // VmHWM minus the trimmed baseline gives the export's peak growth in KiB, counted from
    // ResetPeak.
    s.peak_kib = StatusKib("VmHWM") - before;
    WaitForExport();
    // Only an export that ends with the completion text on the label counts as a sample.
    if (Form1->lbl1->Caption() != "导出完成！"_a) Die("the export did not complete");
    s.file_bytes = std::filesystem::file_size(file);
    return s;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    // With an even count this takes the upper of the two middle values; for example, four runs
    // give the third smallest.
    return v[v.size() / 2];
}

// "median (min-max)" of a list of figures, each scaled by scale.
std::string Spread(const std::vector<double>& v, double scale, const char* format) {
    auto [low, high] = std::minmax_element(v.begin(), v.end());
    char text[96];
    // A format such as "%.0f" becomes "%.0f (%.0f-%.0f)", which prints the median, the minimum and
    // the maximum.
    const std::string f = std::string(format) + " (" + format + "-" + format + ")";
    std::snprintf(text, sizeof text, f.c_str(), Median(v) * scale, *low * scale, *high * scale);
    return text;
}

// Each run's ratio of a to b.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    // a and b must hold one figure per run in the same order; entry i is run i's export time over
    // the other side's time.
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument there are 3 runs. A zero, negative or non-numeric argument still gives 1
    // run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    StandInRoad road = StandInRoad::FromEnvironment();
    road.Install();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtime = road.dir + "/runtime";
    std::filesystem::create_directory(runtime);
    // Qt expects its runtime folder to be accessible by the owner alone.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SetProgramFileNameForTesting(road.dir + "/Veskal");
    const std::string ours = road.dir + "/export.xls", theirs = road.dir + "/xlwt.xls";
    const AnsiString caption = "数据表：BENCH.X65K"_a;
    {
        TApplication application(argc, argv);
        RegisterDataClasses();
        RegisterGridClasses();
        Application->Initialize();
        Application->CreateForm(frmmain);
        Application->CreateForm(Form1);
        {
            TADOQuery setup;
            setup.SetConnectionString(road.LoginString());
            setup.SetSQL("CREATE SCHEMA IF NOT EXISTS BENCH");
            setup.ExecSQL();
            setup.SetSQL(kCreate);
            setup.ExecSQL();
        }
        Form1->qry4->SetConnectionString(road.LoginString());
        Form1->qry4->SetSQL(DataQuery(kTable));
        Form1->qry4->Open();
        Form1->grp1->SetCaption(caption);
        Form1->Show();
        // This warm-up export is not recorded.
        Export(ours);  // warms the driver and the allocator

        std::vector<double> export_s, raw_s, xlwt_s, stall;
        std::vector<long> peak;
        Sample last;
        // Each run measures the export, the raw fetch and xlwt one after another, so all three
        // sides see similar machine load.
        for (int i = 0; i < runs; ++i) {
            last = Export(ours);
            export_s.push_back(last.seconds);
            peak.push_back(last.peak_kib);
            stall.push_back(last.stall_ms);
            auto start = std::chrono::steady_clock::now();
            std::unique_ptr<RawRows> rows(RawFetch(road.DriverString(kBaselineSettings),
                                                   std::string("SELECT * FROM ") + kTable, 1000));
            raw_s.push_back(Since(start));
            if (rows->rows != 65000) Die("the raw fetch got another row count");
            int status = 0;
            std::string seconds =
                RunPython(kPython, theirs + " '" + cp936::ToUtf8(caption) + "导出之数据'", status);
            if (status != 0) Die("python3-xlwt failed");
            xlwt_s.push_back(std::atof(seconds.c_str()));
        }
        int same = 0;
        // Only the files of the last run are compared, because every run overwrites both of them.
        RunPython(kCompare, ours + " " + theirs, same);

        // The file size is taken from the last run; the peak ratio below divides the median peak
        // in KiB by it.
        const double file_kib = static_cast<double>(last.file_bytes) / 1024;
        std::printf(
            "export of %s (65,000 rows x 10 columns, %.1f MB file), median (min-max) of %d "
            "runs\n",
            kTable, last.file_bytes / 1e6, runs);
        std::printf("  export        : %s ms\n", Spread(export_s, 1e3, "%.0f").c_str());
        std::printf("  python3-xlwt  : %s ms   ratio %s (target <= 0.15)\n",
                    Spread(xlwt_s, 1e3, "%.0f").c_str(),
                    Spread(Ratios(export_s, xlwt_s), 1, "%.2f").c_str());
        std::printf("  raw ODBC fetch: %s ms   ratio %s (target <= 1.50)\n",
                    Spread(raw_s, 1e3, "%.0f").c_str(),
                    Spread(Ratios(export_s, raw_s), 1, "%.2f").c_str());
        std::printf("  peak above baseline / file size  %.2f (target <= 3.00)\n",
                    Median(peak) / file_kib);
        std::printf("  longest main-thread stall        %.1f ms (target < 20)\n", Median(stall));
        std::printf("  same cells as xlwt's file in xlrd: %s\n", same == 0 ? "yes" : "NO");
        // The forms are deleted and their pointers cleared while the application object still
        // exists, that is, before the block ends.
        delete Form1;
        Form1 = nullptr;
        delete frmmain;
        frmmain = nullptr;
        Application->ResetForTesting();
        if (same != 0) return 1;
    }
    SetProgramFileNameForTesting("");
    road.Remove();
    return 0;
}
