// Start-up to the first window on screen: the program against a minimal Qt
// program that shows the login window's labelled edits and buttons in its CJK
// font (the least the login window needs), alternating runs in the same session.
// Usage: startup_bench PROGRAM BASELINE [RUNS]; PROGRAM is the program built
// with the hook that ends it at its first paint (startup_probe).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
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
    // A registry and runtime folder of the benchmark's own.
    char dir[] = "/tmp/startup_benchXXXXXX";
    if (!mkdtemp(dir)) return 1;
    setenv("VESKAL_REGISTRY", (std::string(dir) + "/registry.hive").c_str(), 1);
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
    std::printf("  memory ratio %.2f (target <= 1.10)\n", static_cast<double>(m) / mb);
    return 0;
}
