// Starting programs: which file a name finds, and that the argument vector
// reaches the program unchanged.
#include "win/Process.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "TempHive.h"
#include "rtl/SysUtils.h"

namespace {

// Records its arguments beside itself, one per line.
const char* const kRecorder = R"(#!/bin/sh
record="$(dirname "$0")/$(basename "$0").record"
for a in "$@"; do printf 'arg:%s\n' "$a"; done > "$record.part"
mv "$record.part" "$record"
)";

class Process : public TempHive {
  protected:
    void SetUp() override {
        TempHive::SetUp();
        for (const char* folder : {"app", "cwd", "path1", "path2", "cwd/sub"}) {
            std::filesystem::create_directories(dir_ + "/" + folder);
        }
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        saved_cwd_ = GetCurrentDir();
        setenv("PATH", (dir_ + "/path1:" + dir_ + "/path2:" + saved_path_).c_str(), 1);
        SetProgramFileNameForTesting(dir_ + "/app/Veskal");
        SetCurrentDir(dir_ + "/cwd");
    }
    void TearDown() override {
        SetCurrentDir(saved_cwd_);
        SetProgramFileNameForTesting("");
        setenv("PATH", saved_path_.c_str(), 1);
        TempHive::TearDown();
    }
    // A recorder at folder/name, executable or not.
    void Place(const std::string& file, bool executable = true) {
        WriteFile(dir_ + "/" + file, kRecorder);
        chmod((dir_ + "/" + file).c_str(), executable ? 0755 : 0644);
    }
    std::vector<std::string> WaitForRecord(const std::string& file) {
        const std::string record = dir_ + "/" + file + ".record";
        for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(record));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string saved_path_;
    AnsiString saved_cwd_;
};

}  // namespace

TEST_F(Process, FindsTheNameAsWindowsDoes) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> files;  // placed, executable
        const char* found;                                // "" for none
    } cases[] = {
        // The program's folder, then the current folder, then PATH in its order.
        {"tool",
         {{"app/tool.exe", true}, {"cwd/tool.exe", true}, {"path1/tool.exe", true}},
         "app/tool.exe"},
        {"tool", {{"cwd/tool.exe", true}, {"path1/tool.exe", true}}, "cwd/tool.exe"},
        {"tool", {{"path2/tool.exe", true}, {"path1/tool.exe", true}}, "path1/tool.exe"},
        // ".exe" is appended to a name without an extension, so a bare name never matches.
        {"tool", {{"app/tool", true}, {"path1/tool", true}}, ""},
        {"tool.exe", {{"cwd/tool.exe", true}}, "cwd/tool.exe"},
        {"tool.sh", {{"path1/tool.sh", true}, {"path1/tool.sh.exe", true}}, "path1/tool.sh"},
        // The first file of that name is the one, executable or not.
        {"tool", {{"app/tool.exe", false}, {"path1/tool.exe", true}}, "app/tool.exe"},
        // A folder of that name is no program.
        {"sub", {{"path1/sub.exe", true}}, "path1/sub.exe"},
        // A name with a folder is taken from the current folder only.
        {"sub/tool", {{"cwd/sub/tool.exe", true}, {"app/tool.exe", true}}, "sub/tool.exe"},
        {"sub/tool", {{"app/sub/tool.exe", true}}, ""},
    };
    std::filesystem::create_directories(dir_ + "/cwd/sub.exe");
    for (const Case& c : cases) {
        for (const auto& [file, executable] : c.files) {
            std::filesystem::create_directories(
                std::filesystem::path(dir_ + "/" + file).parent_path());
            Place(file, executable);
        }
        // A name with a folder finds a relative file; the others a file below dir_.
        const std::string name = c.name;
        const std::string expected =
            *c.found == 0 || name.find('/') != std::string::npos ? c.found : dir_ + "/" + c.found;
        EXPECT_EQ(FindProgram(c.name), AnsiString(expected)) << c.name << " -> " << c.found;
        for (const auto& [file, executable] : c.files) std::filesystem::remove(dir_ + "/" + file);
    }
}

TEST_F(Process, TheFileFoundRunsWithItsArgumentsUnchanged) {
    Place("app/tool.exe");
    Place("path1/tool.exe");
    const std::vector<AnsiString> args = {
        "tool",  "system@tx52744 @/some/path/evil.sql", "a \"quoted\" \\\" word", "", "; rm -rf x",
        "数据"_a};
    ASSERT_GT(WinExec(args, SW_HIDE), 31u);
    EXPECT_EQ(WaitForRecord("app/tool.exe"),
              (std::vector<std::string>{"arg:system@tx52744 @/some/path/evil.sql",
                                        "arg:a \"quoted\" \\\" word", "arg:", "arg:; rm -rf x",
                                        "arg:数据"}));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/path1/tool.exe.record"));
}

TEST_F(Process, AFileThatCannotRunStartsNothingElse) {
    Place("app/tool.exe", false);
    Place("path1/tool.exe");
    Place("path1/tool");
    EXPECT_EQ(WinExec({"tool", "x"}, SW_HIDE), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WinExecWithInput({"tool"}, SW_HIDE, "secret\n"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WinExec({"missing"}, SW_HIDE), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(WinExec({}, SW_HIDE), ERROR_FILE_NOT_FOUND);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/path1/tool.exe.record"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/path1/tool.record"));
}
