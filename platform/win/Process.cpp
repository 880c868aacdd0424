/*
 * Starts a program detached from us, from an argument vector, with its environment rebuilt from
 * ours and the registry. Start is the path that WinExec and WinExecWithInput share: FindProgram
 * resolves the file, FindTerminal picks a window for a shown program, Command holds the argument
 * vector, and ChildEnvironment builds the variables. Every string and pointer the children use is
 * prepared before the first fork. A double fork with setsid detaches the program. Input text
 * reaches it in one of two ways: through a private named pipe that a bash script inside the
 * terminal reads before the window's keyboard, or through an anonymous pipe that a helper process
 * fills with the text and then with our own standard input.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "rtl/SysUtils.h"
#include "win/Registry.h"

// Read by ChildEnvironment, which copies our variables from it.
extern char** environ;

namespace {

// Opened read-only under HKEY_LOCAL_MACHINE; the leading backslash makes TRegistry take it from
// the root, not from an open key.
const char* const kSystemEnvironment =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Runs inside the terminal window: the program reads the text waiting in the
// named pipe first, then what is typed into the window. It replaces the shell,
// so the window closes when the program ends.
const char* const kInputScript =
    "exec 3<\"$1\" || exit 1\n"
    "shift\n"
    "exec \"$@\" < <(cat <&3; exec 3<&-; exec cat) 3<&-\n";
// Runs kInputScript through -c, where the word after the script becomes $0 and the fifo becomes
// $1, which the script shifts off so that "$@" is the program and its arguments.
const char* const kShell = "/bin/bash";

// How long the text waits for the terminal's shell to open the pipe.
constexpr int kReaderWaitSteps = 600;
// 600 steps of 50,000,000 ns each make a longest wait of 30 seconds.
constexpr long kReaderWaitStepNs = 50'000'000;

// stat follows symbolic links, so a link to a regular file counts as a file, while folders and
// devices do not.
bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// access checks X_OK against the real user and group IDs.
bool IsExecutableFile(const std::string& path) {
    return IsFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// An unset variable and one set to empty text are treated alike.
bool HasText(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Empty items are kept: "a::b" gives {"a", "", "b"} and "" gives {""}; on the last item end is
// npos, so substr takes the rest of the text.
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

// Empty PATH entries are dropped, and each folder gets a trailing slash so that callers can append
// a file name directly; an unset PATH gives no folders.
std::vector<std::string> PathFolders() {
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    for (const std::string& dir : SplitList(path ? path : "", ':')) {
        if (!dir.empty()) folders.push_back(dir + "/");
    }
    return folders;
}

// %NAME% references replaced by the variables of our environment.
std::string Expand(const std::string& text, const std::map<std::string, std::string>& env) {
    // Example with A=x: for "%A%;%B", the first pair of percent signs gives "A", which becomes
    // "x"; the lone "%" before B has no closing mate, so the rest ";%B" is copied as it stands,
    // giving "x;%B". An unknown name such as "%Z%" is kept with its percent signs.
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
    // The write end asks for no events, yet poll always reports POLLERR and POLLHUP, so a program
    // that closes its input is noticed even while we wait on our standard input.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {to_child, 0, 0}};
    for (;;) {
        // The wait has no timeout; an interrupted poll is retried, and any other failure ends the
        // relay.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & (POLLERR | POLLHUP)) return;
        // POLLHUP is taken with POLLIN so that a closed standard input reaches read, returns 0,
        // and ends the loop.
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return;
        // A short or failed write ends the relay; SIGPIPE is ignored before this runs, so a closed
        // reader shows up here as a failed write.
        if (::write(to_child, buffer, n) != n) return;
    }
}

// Only system calls from here on: these run between fork and exec.
void WriteAll(int fd, const AnsiString& text) {
    // Partial writes are continued and interrupted ones retried; any other error, or a write of
    // zero bytes, drops the rest of the text without notice.
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        left -= n;
    }
}

// Waits until the terminal's shell opens the pipe for reading, or the terminal
// failed, or the time is up; then hands over the text once and removes the
// pipe.
void HandOverThroughPipe(const std::string& fifo, const std::string& folder, pid_t terminal,
                         const AnsiString& input) {
    int fd = -1;
    // Without a terminal PID to watch, the open below is tried only once.
    bool terminal_ended = terminal <= 0;
    for (int step = 0; step < kReaderWaitSteps; ++step) {
        // A nonblocking open for writing fails with ENXIO while no reader has the FIFO open, so
        // the loop can poll for the shell instead of blocking with no time limit.
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO) break;
        int status = 0;
        // A terminal that exited with status 0 may have handed the window to a server, so waiting
        // goes on; after that, terminal_ended stops further waitpid calls, and neither branch
        // breaks.
        if (!terminal_ended && ::waitpid(terminal, &status, WNOHANG) == terminal) {
            terminal_ended = true;
            // Some terminals hand the window to a server and end at once.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
        } else if (terminal <= 0) {
            // Reached only when terminal <= 0.
            break;
        }
        // 50 ms between attempts.
        const timespec pause{0, kReaderWaitStepNs};
        ::nanosleep(&pause, nullptr);
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
    // The name and folder are already gone on every path, so a timeout leaves nothing behind,
    // while an open descriptor keeps working after unlink.
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    ::signal(SIGPIPE, SIG_IGN);
    // Blocking mode was restored and SIGPIPE ignored above: a full pipe makes write wait instead
    // of failing with EAGAIN, and a reader that goes away makes write fail with EPIPE instead of
    // ending this process.
    WriteAll(fd, input);
    ::close(fd);
}

// What is executed: the file and its argument vector, with what they point
// into kept alive.
struct Command {
    // The path passed to execve.
    std::string file;
    std::vector<std::string> texts;
    // Points into texts, so texts must not change after Seal; growing it could move the strings.
    std::vector<char*> argv;

    // Call once, after texts is final; the closing null pointer is what execve expects.
    void Seal() {
        for (std::string& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
    }
};

// A private folder holding a named pipe that only we may open.
bool MakePipeFolder(std::string& folder, std::string& fifo) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/process-input-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) return false;
    folder = pattern;
    fifo = folder + "/input";
    // If mkfifo fails, the folder is removed, so a false return leaves nothing on disk.
    if (::mkfifo(fifo.c_str(), 0600) == 0) return true;
    ::rmdir(folder.c_str());
    return false;
}

// The result is ERROR_FILE_NOT_FOUND when there is no argument or no file, ERROR_ACCESS_DENIED
// when the file is not executable, 0 when a pipe, folder or fork fails, and 33 when the first
// child ended with status 0.
UINT Start(const std::vector<AnsiString>& args, UINT show, const AnsiString* input,
           const std::vector<std::string>& hidden) {
    if (args.empty()) return ERROR_FILE_NOT_FOUND;
    const AnsiString program = FindProgram(args[0]);
    if (program.empty()) return ERROR_FILE_NOT_FOUND;
    const std::string program_file = cp936::ToUtf8(program);
    if (!IsExecutableFile(program_file)) return ERROR_ACCESS_DENIED;

    // Everything the children need is made before fork: after it only system
    // calls are safe in a program with threads.
    const std::string terminal = show == SW_HIDE ? std::string() : cp936::ToUtf8(FindTerminal());
    // Both stay empty unless a terminal and input are both present.
    std::string pipe_folder, fifo;
    if (!terminal.empty() && input && !MakePipeFolder(pipe_folder, fifo)) return 0;
    // True only when a terminal was found, input was given, and the pipe folder was made.
    const bool through_pipe = !fifo.empty();

    Command command;
    if (terminal.empty()) {
        // argv[0] is args[0] as given, converted with cp936::ToUtf8, not the resolved path, which
        // only goes to execve.
        command.file = program_file;
        for (const AnsiString& a : args) command.texts.push_back(cp936::ToUtf8(a));
    } else {
        command.file = terminal;
        // -T sets the window title, and -e takes the remaining words as the command to run, as
        // xterm takes them.
        command.texts = {terminal, "-T", program_file, "-e"};
        if (through_pipe)
            command.texts.insert(command.texts.end(), {kShell, "-c", kInputScript, "bash", fifo});
        command.texts.push_back(program_file);
        for (std::size_t i = 1; i < args.size(); ++i)
            command.texts.push_back(cp936::ToUtf8(args[i]));
    }
    // Called after the last push, so the pointers stay valid.
    command.Seal();
    std::vector<std::string> env_texts = ChildEnvironment(hidden);
    std::vector<char*> envp;
    // envp points into env_texts, which lives in this frame until execve; fork gives each child
    // its own copy.
    for (std::string& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Relaying is used when input is given and no named pipe was made: hidden, no display, or no
    // terminal.
    const bool relay = input && !through_pipe;
    int pipe_fds[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of the executed program; dup2 gives its stdin a copy without
    // that flag, and since the program never holds the write end, it sees end of file once the
    // feeder ends.
    if (relay && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return 0;

    pid_t first = ::fork();
    if (first < 0) {
        // The parent's pipe ends and the pipe folder are released on a failed fork.
        if (relay) ::close(pipe_fds[0]), ::close(pipe_fds[1]);
        if (through_pipe) ::unlink(fifo.c_str()), ::rmdir(pipe_folder.c_str());
        return 0;
    }
    if (first == 0) {
        // The first child only detaches the rest from us and ends at once.
        ::setsid();
        pid_t second = ::fork();
        // The first child exits at once (status 1 if the second fork failed), so the grandchild is
        // no longer our child and leaves us no zombie to reap.
        if (second != 0) ::_exit(second < 0 ? 1 : 0);
        // Without input the grandchild itself becomes the program.
        if (!input) {
            ::execve(command.file.c_str(), command.argv.data(), envp.data());
            ::_exit(127);
        }
        // With input, the grandchild stays to feed it and a further child runs the program.
        pid_t started = ::fork();
        if (started == 0) {
            // The read end becomes the program's standard input only in the relay case; in the
            // terminal case the script reads the FIFO.
            if (relay) ::dup2(pipe_fds[0], STDIN_FILENO);
            ::execve(command.file.c_str(), command.argv.data(), envp.data());
            ::_exit(127);
        }
        if (through_pipe) {
            // started is the terminal's PID; if that fork failed it is negative, and the pipe is
            // tried only once.
            HandOverThroughPipe(fifo, pipe_folder, started, *input);
            ::_exit(0);
        }
        ::signal(SIGPIPE, SIG_IGN);
        ::close(pipe_fds[0]);
        // The read end was closed just above, so once the program ends no reader remains, and
        // writes fail instead of blocking.
        WriteAll(pipe_fds[1], *input);
        // After the text, our own standard input follows until either side ends.
        if (started > 0) Relay(pipe_fds[1]);
        ::_exit(0);
    }
    // The children hold their own copies; the parent needs neither end.
    if (relay) ::close(pipe_fds[0]), ::close(pipe_fds[1]);
    int status = 0;
    // Only the first child is waited for, and it ends at once; interrupted waits are retried.
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    // 33 is above 31, which the header counts as success; it shows only that the first child
    // detached, not that execve succeeded.
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 33 : 0;
}

}  // namespace

// ".exe" is appended only when the last path component has no dot: "tool" becomes "tool.exe" and
// "a.d/tool" becomes "a.d/tool.exe", while "tool.sh" is kept. A name with a slash is looked up
// only as given. The first regular file found wins, whether executable or not.
AnsiString FindProgram(const AnsiString& name) {
    if (name.empty()) return AnsiString();
    std::string file = cp936::ToUtf8(name);
    const std::size_t slash = file.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (file.find('.', base) == std::string::npos) file += ".exe";
    std::vector<std::string> folders;
    if (slash != std::string::npos) {
        folders.push_back("");
    } else {
        folders.push_back(cp936::ToUtf8(ExtractFilePath(ProgramFileName())));
        folders.push_back(cp936::ToUtf8(GetCurrentDir()) + "/");
        for (const std::string& dir : PathFolders()) folders.push_back(dir);
    }
    for (const std::string& folder : folders) {
        if (IsFile(folder + file)) return cp936::FromUtf8(folder + file);
    }
    return AnsiString();
}

AnsiString FindTerminal() {
    // Without DISPLAY or WAYLAND_DISPLAY, no search is made.
    if (!HasText("DISPLAY") && !HasText("WAYLAND_DISPLAY")) return AnsiString();
    // Every PATH folder is tried for x-terminal-emulator before xterm is looked for.
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        for (const std::string& dir : PathFolders()) {
            if (IsExecutableFile(dir + name)) return cp936::FromUtf8(dir + name);
        }
    }
    return AnsiString();
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& hidden) {
    std::map<std::string, std::string> env;
    // Entries without '=' are skipped; for a repeated name, the later entry wins.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    TRegistry reg;
    // The system block is read from HKEY_LOCAL_MACHINE, through a read-only open that never
    // creates the key.
    reg.RootKey(HKEY_LOCAL_MACHINE);
    try {
        if (reg.OpenKeyReadOnly(kSystemEnvironment)) {
            // Expansion reads this snapshot, so %NAME% sees our own variables, not values applied
            // earlier in this loop.
            const std::map<std::string, std::string> ours = env;
            for (const AnsiString& name : reg.GetValueNames()) {
                const TRegDataType type = reg.GetDataType(name);
                // Values of other types are skipped.
                if (type != TRegDataType::REG_SZ && type != TRegDataType::REG_EXPAND_SZ) continue;
                std::string value = cp936::ToUtf8(reg.ReadString(name));
                if (type == TRegDataType::REG_EXPAND_SZ) value = Expand(value, ours);
                // Matched without regard to case, so "Path" in the hive merges into env["PATH"]
                // under that exact name.
                if (UpperCase(name) == "PATH") {
                    // The hive's path holds what the system added: append what PATH lacks.
                    std::string& path = env["PATH"];
                    // Example: with PATH "/usr/bin" and a hive value "/usr/bin;/opt/x;;/opt/x",
                    // the result is "/usr/bin:/opt/x"; empty and repeated entries are skipped.
                    std::vector<std::string> have = SplitList(path, ':');
                    for (const std::string& entry : SplitList(value, ';')) {
                        if (entry.empty() ||
                            std::find(have.begin(), have.end(), entry) != have.end())
                            continue;
                        path += (path.empty() ? "" : ":") + entry;
                        have.push_back(entry);
                    }
                } else if (!name.empty()) {
                    // Other values replace ours of the same name.
                    env[cp936::ToUtf8(name)] = value;
                }
            }
        }
    } catch (const Exception&) {
        // A hive that cannot be read leaves our own environment as it is.
    }
    // Removed last, so a hive value cannot bring a hidden name back; names must match exactly,
    // case included.
    for (const std::string& name : hidden) env.erase(name);
    std::vector<std::string> out;
    // The map's order makes the output sorted by name.
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// No input and no hidden variables, so Start execs the program directly in the detached
// grandchild.
UINT WinExec(const std::vector<AnsiString>& args, UINT show) {
    return Start(args, show, nullptr, {});
}

UINT WinExecWithInput(const std::vector<AnsiString>& args, UINT show, const AnsiString& input,
                      const std::vector<std::string>& hidden) {
    // The address of input tells Start that text is to be handed over.
    return Start(args, show, &input, hidden);
}
