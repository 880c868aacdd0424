// Fetching a table of 1,000,000 rows x 6 columns: TADOQuery.Open through the
// log-in's data source, registry and tnsnames.ora road, against a raw ODBC
// block-fetch loop over the same driver that keeps the rows in one arena.
// Both sides give the driver the settings the log-in's connection string gives it
// (db::oracle::kFetchSettings, printed with the figures) and fetch blocks of 1,000
// rows; each measurement runs in a fresh child process; runs alternate.
// Usage: fetch_bench [RUNS]; fetch_bench --picks N opens the table N + 1 times on
// a thread each and prints the heap in use after each close   (the stand-in server's variables in
// the environment)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/ADODB.h"
#include "db/OracleClient.h"
#include "raw_fetch.h"
#include "standin_road.h"
#include "win/ComObj.h"

namespace {

const char kTable[] = "BENCH.T1M";
// The program's own driver settings, so both sides stream the result alike.
const char* const kBaselineSettings = db::oracle::kFetchSettings;
constexpr std::size_t kRowArray = 1000;
const char kSmallWhere[] = " WHERE \"ID\" <= 10";

struct Sample {
    double seconds = 0;
    double cpu_seconds = 0;  // this process's user and system time: less noisy on a busy machine
    long rss_kib = 0;        // resident memory the kept rows add
    long peak_kib = 0;       // peak resident memory above the start
    unsigned long long rows = 0;
    unsigned long long text_bytes = 0;  // non-NULL values' text lengths
    long minor_faults = 0;
    // Closing the big result and opening a small one: resident memory before the
    // big one, and after.
    long before_big_kib = 0, after_small_kib = 0;
};

long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loads the driver's libraries once, so that neither side pays for them in memory.
void WarmDriver(const StandInRoad& road) {
    delete RawFetch(road.DriverString(kBaselineSettings), "SELECT 1", 1);
}

Sample Baseline(const StandInRoad& road) {
    WarmDriver(road);
    malloc_trim(0);
    Sample s;
    long before = StatusKib("VmRSS");
    double cpu = CpuSeconds();
    const long faults = MinorFaults();
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<RawRows> rows(RawFetch(road.DriverString(kBaselineSettings),
                                           std::string("SELECT * FROM ") + kTable, kRowArray));
    s.seconds = Since(start);
    s.cpu_seconds = CpuSeconds() - cpu;
    s.minor_faults = MinorFaults() - faults;
    s.rss_kib = StatusKib("VmRSS") - before;
    s.peak_kib = StatusKib("VmHWM") - before;
    s.rows = rows->rows;
    s.text_bytes = rows->arena_bytes;
    return s;
}

Sample Measured(const StandInRoad& road) {
    WarmDriver(road);
    CoInitialize();
    TADOQuery query;
    query.SetName("qry1");
    query.SetConnectionString(road.LoginString());
    query.SetCursorType(ctStatic);
    // A small result first, so that the connection and the dataset are set up.
    query.SetSQL(std::string("SELECT * FROM ") + kTable + kSmallWhere);
    query.Open();
    query.SetSQL(std::string("SELECT * FROM ") + kTable);
    malloc_trim(0);
    Sample s;
    long before = StatusKib("VmRSS");
    s.before_big_kib = before;
    double cpu = CpuSeconds();
    const long faults = MinorFaults();
    auto start = std::chrono::steady_clock::now();
    query.Open();
    s.seconds = Since(start);
    s.cpu_seconds = CpuSeconds() - cpu;
    s.minor_faults = MinorFaults() - faults;
    s.rss_kib = StatusKib("VmRSS") - before;
    s.peak_kib = StatusKib("VmHWM") - before;
    s.rows = static_cast<unsigned long long>(query.RecordCount());
    std::lock_guard lock(query.Lock());
    for (query.First(); !query.Eof(); query.Next())
        for (int f = 0; f < query.FieldCount(); ++f)
            if (!query.Fields(f)->IsNull()) s.text_bytes += query.Fields(f)->AsString().size();
    query.SetSQL(std::string("SELECT * FROM ") + kTable + kSmallWhere);
    query.Open();
    s.after_small_kib = StatusKib("VmRSS");
    return s;
}

// Runs one measurement in a child process of its own and reads its sample back.
Sample InChild(Sample (*measure)(const StandInRoad&), const StandInRoad& road) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Sample s = measure(road);
        ssize_t written = write(fds[1], &s, sizeof s);
        _exit(written == static_cast<ssize_t>(sizeof s) ? 0 : 1);
    }
    close(fds[1]);
    Sample s;
    ssize_t got = read(fds[0], &s, sizeof s);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof s) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fetch_bench: a measurement failed (status %d)\n", status);
        std::exit(1);
    }
    return s;
}

// The dataset's part of repeated picks of the table: each open on a thread of
// its own, as the loader does, the result installed and closed again; heap in
// use after each (all of the allocator's arenas).
void Picks(const StandInRoad& road, int picks) {
    WarmDriver(road);
    CoInitialize();
    TADOQuery query;
    query.SetName("qry4");
    query.SetConnectionString(road.LoginString());
    query.SetCursorType(ctStatic);
    std::vector<double> in_use;
    for (int i = 0; i <= picks; ++i) {
        query.SetSQL(std::string("SELECT * FROM ") + kTable);
        std::thread loader([&query] {
            CoInitialize();
            query.Open();
            CoUninitialize();
        });
        loader.join();
        const auto start = std::chrono::steady_clock::now();
        query.Close();  // on the thread that shows the rows, as a pick's close
        const double close_ms = Since(start) * 1e3;
        malloc_trim(0);
        in_use.push_back(static_cast<double>(mallinfo2().uordblks) / 1024);
        std::printf("  pick %2d: heap in use %8.0f KiB, resident %7ld KiB, close %5.1f ms\n", i,
                    in_use.back(), StatusKib("VmRSS"), close_ms);
        std::fflush(stdout);
    }
    std::printf("  heap growth over %d picks after the first: %.0f KiB\n", picks,
                in_use.back() - in_use.front());
}

Sample CreateTable(const StandInRoad& road) {
    EnsureBenchTable(road.DriverString(kBaselineSettings), kTable);
    return {};
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Medians {
    double seconds, cpu_seconds;
    long rss_kib, peak_kib, minor_faults;
};

Medians Summarise(const std::vector<Sample>& samples) {
    std::vector<double> t, cpu;
    std::vector<long> rss, peak, faults;
    for (const Sample& s : samples) {
        t.push_back(s.seconds);
        cpu.push_back(s.cpu_seconds);
        rss.push_back(s.rss_kib);
        peak.push_back(s.peak_kib);
        faults.push_back(s.minor_faults);
    }
    return {Median(t), Median(cpu), Median(rss), Median(peak), Median(faults)};
}

// "median (min-max)" of the values.
std::string Spread(std::vector<double> v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    StandInRoad road = StandInRoad::FromEnvironment();
    road.Install();
    InChild(CreateTable, road);
    if (argc > 2 && std::strcmp(argv[1], "--picks") == 0) {
        Picks(road, std::max(1, std::atoi(argv[2])));
        road.Remove();
        return 0;
    }

    std::vector<Sample> baseline, measured;
    for (int i = 0; i < runs; ++i) {
        baseline.push_back(InChild(Baseline, road));
        measured.push_back(InChild(Measured, road));
    }
    road.Remove();
    for (const Sample& s : measured) {
        if (s.rows != baseline.front().rows || s.text_bytes != measured.front().text_bytes) {
            std::fprintf(stderr, "fetch_bench: the runs disagree about the result\n");
            return 1;
        }
    }
    Medians m = Summarise(measured), b = Summarise(baseline);
    const double text_kib = static_cast<double>(measured.front().text_bytes) / 1024;
    std::printf("fetch of %s (%llu rows, %.1f MB as text), median of %d runs\n", kTable,
                measured.front().rows, measured.front().text_bytes / 1e6, runs);
    std::printf("  TADOQuery.Open: %7.0f ms (cpu %5.0f ms)  %7ld KiB resident  %7ld KiB peak\n",
                m.seconds * 1e3, m.cpu_seconds * 1e3, m.rss_kib, m.peak_kib);
    std::printf("  raw ODBC arena: %7.0f ms (cpu %5.0f ms)  %7ld KiB resident  %7ld KiB peak\n",
                b.seconds * 1e3, b.cpu_seconds * 1e3, b.rss_kib, b.peak_kib);
    std::printf("  driver settings: %s row array %zu on both sides\n", kBaselineSettings,
                kRowArray);
    std::vector<double> time_ratio, cpu_ratio, fault_ratio, released;
    for (int i = 0; i < runs; ++i) {
        time_ratio.push_back(measured[i].seconds / baseline[i].seconds);
        cpu_ratio.push_back(measured[i].cpu_seconds / baseline[i].cpu_seconds);
        fault_ratio.push_back(static_cast<double>(measured[i].minor_faults) /
                              std::max(1L, baseline[i].minor_faults));
        released.push_back(static_cast<double>(measured[i].after_small_kib) /
                           std::max(1L, measured[i].before_big_kib));
    }
    std::printf("  time ratio            %s (target <= 1.00; cpu %s)\n", Spread(time_ratio).c_str(),
                Spread(cpu_ratio).c_str());
    std::printf("  minor page faults     %ld against %ld: %s\n", m.minor_faults, b.minor_faults,
                Spread(fault_ratio).c_str());
    std::printf(
        "  resident after closing it and opening 10 rows / before it: %s (target <= 1.30)\n",
        Spread(released).c_str());
    std::printf("  resident / text size  %.2f (target <= 1.50)\n", m.rss_kib / text_kib);
    return 0;
}
