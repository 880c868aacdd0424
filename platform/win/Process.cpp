#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <map>

#include "rtl/SysUtils.h"
#include "win/Registry.h"

extern char** environ;

namespace {

const char* const kSystemEnvironment =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return items;
        start = end + 1;
    }
}

// %NAME% references replaced by the variables of our environment.
std::string Expand(const std::string& text, const std::map<std::string, std::string>& env) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find('%', i);
        std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, open - i);
        auto it = env.find(text.substr(open + 1, close - open - 1));
        out += it != env.end() ? it->second : text.substr(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

// Copies our standard input into the program's until either side ends.
void Relay(int to_child) {
    char buffer[4096];
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {to_child, 0, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & (POLLERR | POLLHUP)) return;
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return;
        if (::write(to_child, buffer, n) != n) return;
    }
}

UINT Start(const AnsiString& command_line, const AnsiString* input,
           const std::vector<std::string>& hidden) {
    const std::vector<AnsiString> args = SplitCommandLine(command_line);
    if (args.empty()) return ERROR_FILE_NOT_FOUND;
    const AnsiString program = FindProgram(args[0]);
    if (program.empty()) return ERROR_FILE_NOT_FOUND;

    // Everything the children need is made before fork: after it only system
    // calls are safe in a program with threads.
    const std::string path = cp936::ToUtf8(program);
    std::vector<std::string> arg_texts;
    for (const AnsiString& a : args) arg_texts.push_back(cp936::ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& a : arg_texts) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_texts = ChildEnvironment(hidden);
    std::vector<char*> envp;
    for (std::string& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    if (input && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return 0;

    pid_t first = ::fork();
    if (first < 0) {
        if (input) ::close(pipe_fds[0]), ::close(pipe_fds[1]);
        return 0;
    }
    if (first == 0) {
        // The first child only detaches the rest from us and ends at once.
        ::setsid();
        pid_t second = ::fork();
        if (second != 0) ::_exit(second < 0 ? 1 : 0);
        if (input) {
            pid_t program_pid = ::fork();
            if (program_pid == 0) {
                ::dup2(pipe_fds[0], STDIN_FILENO);
                ::execve(path.c_str(), argv.data(), envp.data());
                ::_exit(127);
            }
            ::signal(SIGPIPE, SIG_IGN);
            ::close(pipe_fds[0]);
            const char* data = input->data();
            std::size_t left = input->size();
            while (left > 0) {
                ssize_t n = ::write(pipe_fds[1], data, left);
                if (n <= 0) ::_exit(0);
                data += n;
                left -= n;
            }
            if (program_pid > 0) Relay(pipe_fds[1]);
            ::_exit(0);
        }
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (input) ::close(pipe_fds[0]), ::close(pipe_fds[1]);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 33 : 0;
}

}  // namespace

std::vector<AnsiString> SplitCommandLine(const AnsiString& line) {
    std::vector<AnsiString> args;
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return args;
    // The program name: quotes group, backslashes are plain.
    AnsiString name;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else {
            name.push_back(line[i]);
        }
    }
    args.push_back(name);
    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) return args;
        AnsiString arg;
        quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') ++slashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg.push_back('"');
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg.push_back('"');  // "" inside quotes is a quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                if (i < line.size() && (quoted || !IsBlank(line[i]))) arg.push_back(line[i++]);
            }
        }
        args.push_back(arg);
    }
}

AnsiString FindProgram(const AnsiString& name) {
    if (name.empty()) return AnsiString();
    const std::string utf8 = cp936::ToUtf8(name);
    std::vector<std::string> folders;
    if (utf8.find('/') != std::string::npos) {
        folders.push_back("");
    } else {
        folders.push_back(cp936::ToUtf8(ExtractFilePath(ProgramFileName())));
        folders.push_back(cp936::ToUtf8(GetCurrentDir()) + "/");
        const char* path = std::getenv("PATH");
        for (const std::string& dir : SplitList(path ? path : "", ':')) {
            if (!dir.empty()) folders.push_back(dir + "/");
        }
    }
    for (const std::string& folder : folders) {
        for (const char* suffix : {"", ".exe"}) {
            const std::string candidate = folder + utf8 + suffix;
            if (IsExecutableFile(candidate)) return cp936::FromUtf8(candidate);
        }
    }
    return AnsiString();
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& hidden) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    try {
        if (reg.OpenKey(kSystemEnvironment, false)) {
            const std::map<std::string, std::string> ours = env;
            for (const AnsiString& name : reg.GetValueNames()) {
                const TRegDataType type = reg.GetDataType(name);
                if (type != TRegDataType::REG_SZ && type != TRegDataType::REG_EXPAND_SZ) continue;
                std::string value = cp936::ToUtf8(reg.ReadString(name));
                if (type == TRegDataType::REG_EXPAND_SZ) value = Expand(value, ours);
                if (UpperCase(name) == "PATH") {
                    // The hive's path holds what the system added: append what PATH lacks.
                    std::string& path = env["PATH"];
                    std::vector<std::string> have = SplitList(path, ':');
                    for (const std::string& entry : SplitList(value, ';')) {
                        if (entry.empty() || std::find(have.begin(), have.end(), entry) != have.end()) continue;
                        path += (path.empty() ? "" : ":") + entry;
                        have.push_back(entry);
                    }
                } else if (!name.empty()) {
                    env[cp936::ToUtf8(name)] = value;
                }
            }
        }
    } catch (const Exception&) {
        // A hive that cannot be read leaves our own environment as it is.
    }
    for (const std::string& name : hidden) env.erase(name);
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

UINT WinExec(const AnsiString& command_line, UINT show) { return Start(command_line, nullptr, {}); }

UINT WinExecWithInput(const AnsiString& command_line, UINT show, const AnsiString& input,
                      const std::vector<std::string>& hidden) {
    return Start(command_line, &input, hidden);
}
