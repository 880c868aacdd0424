// Runs the built registry editor with arguments and stdin, collecting its output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// rc stays -1 when pipes cannot be made or the tool did not exit normally, for example when killed
// by a signal.
struct ToolResult {
    int rc = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or an error, then closes fd, so the caller must not use it again.
inline std::string ReadAll(int fd) {
    std::string s;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, n);
    close(fd);
    return s;
}

inline ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    std::string tool = std::string(VESKAL_BINARY_DIR) + "/veskal-reg";
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // After dup2 the child closes all six originals; its own copy of in[1] would otherwise
        // keep its stdin from ever reaching end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv{tool.data()};
        // execv needs non-const char pointers, and args is const, so the strings are copied.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        // 127 reports that execv failed.
        _exit(127);
    }
    // The parent drops the child's ends, or reads on out[0] and err[0] would never see end of
    // file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    // Closing the write end gives the tool end of file on stdin.
    close(in[1]);
    ToolResult r;
    r.out = ReadAll(out[0]);  // the outputs are small: no deadlock between the two pipes
    r.err = ReadAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
