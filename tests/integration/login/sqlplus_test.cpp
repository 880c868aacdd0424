// SQL*Plus beside the program: started after the windows switch, for the
// SYSTEM account of the trimmed SID, with the password on its input only; in a
// terminal window of its own when a display is present.
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "LoginRoad.h"

namespace {

// Stands in for SQL*Plus: records its arguments, environment and first line
// of input beside itself.
const char* const kRecorder = R"(#!/bin/sh
record="$(dirname "$0")/sqlplus.record"
{
  for a in "$@"; do printf 'arg:%s\n' "$a"; done
  env | sed 's/^/env:/'
  if IFS= read -r line; then printf 'input:%s\n' "$line"; fi
} > "$record.part"
mv "$record.part" "$record"
)";

// Stands in for the terminal emulator: records its arguments, then runs the
// command after -e as a terminal would.
const char* const kTerminalRecorder = R"(#!/bin/sh
record="$(dirname "$0")/terminal.record"
for a in "$@"; do printf 'arg:%s\n' "$a"; done > "$record.part"
mv "$record.part" "$record"
while [ $# -gt 0 ] && [ "$1" != -e ]; do shift; done
shift
exec "$@" </dev/null
)";

// Fixture that saves PATH, DISPLAY and WAYLAND_DISPLAY, puts a recording x-terminal-emulator first
// on PATH and clears both display variables, so each test runs without a display unless it sets
// one; TearDown puts the saved values back.
class SqlPlus : public LoginRoad {
  protected:
    void SetUp() override {
        LoginRoad::SetUp();
        // An unset variable is saved as nullopt, so TearDown unsets it again instead of setting it
        // to an empty string.
        for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
            saved_[name] =
                std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
        }
        // A terminal that would be used if a display were present.
        bin_ = dir_ + "/bin/";
        std::filesystem::create_directory(bin_);
        // The terminal recorder is only reached when a test sets a display; otherwise its record
        // must never appear.
        Install(bin_ + "x-terminal-emulator", kTerminalRecorder);
        // When PATH was unset, /usr/bin:/bin follows bin_, so the recorder scripts still find
        // dirname, sed and mv.
        setenv("PATH", (bin_ + ":" + saved_["PATH"].value_or("/usr/bin:/bin")).c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        // Every saved name is restored, including TMPDIR, which the display test adds to saved_;
        // this runs before LoginRoad::TearDown.
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        LoginRoad::TearDown();
    }
    // The script is made executable by default; passing 0644 gives a file that exists but cannot
    // run.
    static void Install(const std::string& file, const char* script, mode_t mode = 0755) {
        WriteFile(file, script);
        chmod(file.c_str(), mode);
    }
    // The recorder goes beside the program as sqlplus.exe, the one place the program is expected
    // to look.
    void InstallRecorder() { Install(folder_ + "sqlplus.exe", kRecorder); }
    // The recorder's lines, once it has run.
    std::vector<std::string> Record(const std::string& name = "sqlplus.record") {
        // Each recorder writes beside itself, so terminal.record is in bin_ and sqlplus.record is
        // in folder_.
        const std::string file = (name == "terminal.record" ? bin_ : folder_) + name;
        // Polls for up to 500 × 10 ms = 5 s; the recorders write a .part file and rename it, so
        // once the file exists it is complete.
        for (int i = 0; i < 500 && !FileExists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // rfind with position 0 only matches at the start, so this keeps the lines that begin with
    // "arg:" and strips those 4 characters.
    static std::vector<std::string> Args(const std::vector<std::string>& record) {
        std::vector<std::string> args;
        for (const std::string& line : record) {
            if (line.rfind("arg:", 0) == 0) args.push_back(line.substr(4));
        }
        return args;
    }

    std::string bin_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST_F(SqlPlus, StartsForSystemWithThePasswordOnItsInputOnly) {
    InstallRecorder();
    setenv("VESKAL_SYSTEM_PASSWORD", "manager7", 1);
    // Spaces and a tab around the SID check that it is trimmed before it goes into the connect
    // string.
    frmmain->ipsid->SetText("  " + server_.sid + " \t");
    frmmain->upass->SetText("wrong");  // the log-in's own password plays no part
    LogIn();
    const std::vector<std::string> record = Record();
    ASSERT_FALSE(record.empty());
    std::vector<std::string> args;
    for (const std::string& line : record) {
        if (line.rfind("arg:", 0) == 0) args.push_back(line.substr(4));
        // "input:" is 6 characters, so the password may appear only right after that prefix on the
        // input line, and never in an argument or in the environment.
        EXPECT_EQ(line.find("manager7"), line.rfind("input:", 0) == 0 ? 6u : std::string::npos)
            << line;
    }
    // Exactly one argument: the account and the trimmed SID, with no password.
    EXPECT_EQ(args, (std::vector<std::string>{"system@" + server_.sid}));
    EXPECT_TRUE(Has(record, "input:manager7"));
    // The client's environment as the registry now holds it.
    const std::string home = folder_.substr(0, folder_.size() - 1);
    EXPECT_TRUE(Has(record, "env:TNS_ADMIN=" + home));
    EXPECT_TRUE(Has(record, "env:ORACLE_HOME=" + home));
    EXPECT_TRUE(Has(record, "env:NLS_LANG=SIMPLIFIED CHINESE_CHINA.ZHS16GBK"));
    EXPECT_TRUE(MainVisible());
    // SetUp cleared both display variables, so the program must start the client directly.
    EXPECT_FALSE(FileExists(bin_ + "terminal.record"));  // no display, no terminal window
}

TEST_F(SqlPlus, WithoutThePasswordSettingItAsksForItself) {
    InstallRecorder();
    LogIn();
    const std::vector<std::string> record = Record();
    ASSERT_FALSE(record.empty());
    EXPECT_TRUE(Has(record, "arg:system@" + server_.sid));
    // With no password setting, nothing is written to the client's input, so the recorder never
    // writes an input line.
    for (const std::string& line : record) EXPECT_NE(line.rfind("input:", 0), 0u) << line;
}

TEST_F(SqlPlus, NothingStartsWithoutIt) {
    LogIn();
    // Nothing is installed, so a fixed wait stands in for polling for a record that must not
    // appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(FileExists(folder_ + "sqlplus.record"));
    EXPECT_TRUE(MainVisible());
}

TEST_F(SqlPlus, TheConnectStringIsOneArgumentWhateverTheSidHolds) {
    InstallRecorder();
    frmmain->ipsid->SetText("tx52744 @/some/path/evil.sql");
    LogIn();
    // A space and an @ path in the SID stay inside one argument; nothing splits them into a script
    // to run.
    EXPECT_EQ(Args(Record()), (std::vector<std::string>{"system@tx52744 @/some/path/evil.sql"}));
}

// The file beside the program decides; one that cannot run is not replaced
// by a program of that name on PATH.
TEST_F(SqlPlus, ASqlPlusBesideTheProgramThatCannotRunStartsNothingElse) {
    // The file beside the program is not executable, while both names on PATH are.
    Install(folder_ + "sqlplus.exe", kRecorder, 0644);
    Install(bin_ + "sqlplus", kRecorder);
    Install(bin_ + "sqlplus.exe", kRecorder);
    LogIn();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(FileExists(bin_ + "sqlplus.record"));
    EXPECT_FALSE(FileExists(folder_ + "sqlplus.record"));
    EXPECT_TRUE(MainVisible());
}

// Runs with X11, with Wayland, and with X11 but no password; with a password, the terminal runs
// bash instead of the client itself.
TEST_F(SqlPlus, WithADisplayItRunsInATerminalWindow) {
    struct Case {
        const char* display;
        const char* password;
    } cases[] = {{"DISPLAY", "manager7"}, {"WAYLAND_DISPLAY", "manager7"}, {"DISPLAY", nullptr}};
    const std::string tmp = dir_ + "/tmp";
    std::filesystem::create_directory(tmp);
    // TMPDIR points into the test's directory so that the check below can see whether anything is
    // left there; saving it first lets TearDown restore it.
    saved_["TMPDIR"] =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    setenv("TMPDIR", tmp.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display) +
                     (c.password ? " with a password" : " without a password"));
        // The first letter picks the value: ":99" for DISPLAY and "wayland-9" for WAYLAND_DISPLAY.
        setenv(c.display, c.display[0] == 'D' ? ":99" : "wayland-9", 1);
        if (c.password) setenv("VESKAL_SYSTEM_PASSWORD", c.password, 1);
        InstallRecorder();
        frmmain->ipsid->SetText(server_.sid + " @/some/path/evil.sql");
        LogIn();

        const std::vector<std::string> terminal = Args(Record("terminal.record"));
        ASSERT_GE(terminal.size(), 4u);
        // The terminal gets the client's path as its title after -T, then -e and the command:
        // /bin/bash when a password has to be passed, otherwise the client.
        EXPECT_EQ(std::vector<std::string>(terminal.begin(), terminal.begin() + 4),
                  (std::vector<std::string>{"-T", folder_ + "sqlplus.exe", "-e",
                                            c.password ? "/bin/bash" : folder_ + "sqlplus.exe"}));
        for (const std::string& arg : terminal)
            EXPECT_EQ(arg.find("manager7"), std::string::npos) << arg;

        const std::vector<std::string> record = Record();
        // The SID with an @ path is still a single argument after going through the terminal and,
        // with a password, through bash.
        EXPECT_EQ(Args(record),
                  (std::vector<std::string>{"system@" + server_.sid + " @/some/path/evil.sql"}));
        EXPECT_EQ(Has(record, "input:manager7"), c.password != nullptr);
        EXPECT_FALSE(Has(record, "env:VESKAL_SYSTEM_PASSWORD=manager7"));

        // The pipe that handed the password over is gone.
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        // The records are removed so that the next case's Record waits for fresh ones rather than
        // reading these.
        std::filesystem::remove(bin_ + "terminal.record");
        std::filesystem::remove(folder_ + "sqlplus.record");
        unsetenv(c.display);
        unsetenv("VESKAL_SYSTEM_PASSWORD");
        // The windows are rebuilt and the server typed in again so that the next case can log in
        // from the start.
        DestroyWindows();
        CreateLoginWindow();
        TypeServer();
    }
}
