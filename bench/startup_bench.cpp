// Start-up to the first window on screen: the program against a minimal Qt
// program that shows the login window's labelled edits and buttons in its CJK
// font (the least the login window needs), alternating runs in the same session.
// Instructions, which load on the machine does not blur, are counted once each
// under callgrind when valgrind is installed.
// Usage: startup_bench PROGRAM BASELINE [RUNS]; PROGRAM is the program built
// with the hook that ends it at its first paint (startup_probe).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The benchmark's own registry and runtime folder, removed also when a run fails.
std::string bench_dir;

void RemoveFolder() {
    std::error_code ignored;
    if (!bench_dir.empty()) std::filesystem::remove_all(bench_dir, ignored);
}

struct Run {
    double seconds;
    long peak_kib;
};

Run RunOnce(const char* program) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", program, status);
        RemoveFolder();
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

// The instructions one run executes, counted by callgrind; 0 without valgrind.
long long Instructions(const char* program) {
    const std::string out = bench_dir + "/callgrind.out";
    pid_t pid = fork();
    if (pid == 0) {
        const std::string file = "--callgrind-out-file=" + out;
        if (!freopen("/dev/null", "w", stderr)) _exit(127);
        execlp("valgrind", "valgrind", "--tool=callgrind", file.c_str(), program,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long count = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream f(out);
        for (std::string line; std::getline(f, line);)
            if (line.rfind("summary: ", 0) == 0) count = std::atoll(line.c_str() + 9);
    }
    std::filesystem::remove(out);
    return count;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM BASELINE [RUNS]\n", argv[0]);
        return 2;
    }
    int runs = argc > 3 ? std::atoi(argv[3]) : 15;
    if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char dir[] = "/tmp/startup_benchXXXXXX";
    if (!mkdtemp(dir)) return 1;
    bench_dir = dir;
    setenv("VESKAL_REGISTRY", (bench_dir + "/registry.hive").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    std::vector<double> times[2];
    std::vector<long> peaks[2];
    RunOnce(argv[1]);  // warm the file cache for both
    RunOnce(argv[2]);
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            Run r = RunOnce(argv[1 + which]);
            times[which].push_back(r.seconds);
            peaks[which].push_back(r.peak_kib);
        }
    }
    double t = Median(times[0]), tb = Median(times[1]);
    long m = Median(peaks[0]), mb = Median(peaks[1]);
    std::printf("start-up to first window, median of %d runs\n", runs);
    std::printf("  program : %7.1f ms  %7ld KiB peak\n", t * 1e3, m);
    std::printf("  baseline: %7.1f ms  %7ld KiB peak\n", tb * 1e3, mb);
    std::printf("  time ratio   %.2f (target <= 1.10)\n", t / tb);
    std::printf("  memory ratio %.2f (target <= 1.08)\n", static_cast<double>(m) / mb);
    const long long n = Instructions(argv[1]), nb = Instructions(argv[2]);
    if (n > 0 && nb > 0) {
        std::printf("  instructions %.1f M against %.1f M: ratio %.3f (target <= 1.08)\n", n / 1e6,
                    nb / 1e6, static_cast<double>(n) / nb);
    } else {
        std::printf("  instructions not counted (valgrind missing or failed)\n");
    }
    RemoveFolder();
    return 0;
}
