// SQL*Plus beside the program: started after the windows switch, for the
// SYSTEM account of the trimmed SID, with the password on its input only.
#include <sys/stat.h>

#include <chrono>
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

class SqlPlus : public LoginRoad {
protected:
    void InstallRecorder() {
        WriteFile(folder_ + "sqlplus.exe", kRecorder);
        chmod((folder_ + "sqlplus.exe").c_str(), 0755);
    }
    // The recorder's lines, once it has run.
    std::vector<std::string> Record() {
        const std::string file = folder_ + "sqlplus.record";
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
};

}  // namespace

TEST_F(SqlPlus, StartsForSystemWithThePasswordOnItsInputOnly) {
    InstallRecorder();
    setenv("VESKAL_SYSTEM_PASSWORD", "manager7", 1);
    frmmain->ipsid->SetText("  " + server_.sid + " \t");
    frmmain->upass->SetText("wrong");  // the log-in's own password plays no part
    LogIn();
    const std::vector<std::string> record = Record();
    ASSERT_FALSE(record.empty());
    std::vector<std::string> args;
    for (const std::string& line : record) {
        if (line.rfind("arg:", 0) == 0) args.push_back(line.substr(4));
        EXPECT_EQ(line.find("manager7"), line.rfind("input:", 0) == 0 ? 6u : std::string::npos) << line;
    }
    EXPECT_EQ(args, (std::vector<std::string>{"system@" + server_.sid}));
    EXPECT_TRUE(Has(record, "input:manager7"));
    // The client's environment as the registry now holds it.
    const std::string home = folder_.substr(0, folder_.size() - 1);
    EXPECT_TRUE(Has(record, "env:TNS_ADMIN=" + home));
    EXPECT_TRUE(Has(record, "env:ORACLE_HOME=" + home));
    EXPECT_TRUE(Has(record, "env:NLS_LANG=SIMPLIFIED CHINESE_CHINA.ZHS16GBK"));
    EXPECT_TRUE(MainVisible());
}

TEST_F(SqlPlus, WithoutThePasswordSettingItAsksForItself) {
    InstallRecorder();
    LogIn();
    const std::vector<std::string> record = Record();
    ASSERT_FALSE(record.empty());
    EXPECT_TRUE(Has(record, "arg:system@" + server_.sid));
    for (const std::string& line : record) EXPECT_NE(line.rfind("input:", 0), 0u) << line;
}

TEST_F(SqlPlus, NothingStartsWithoutIt) {
    LogIn();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(FileExists(folder_ + "sqlplus.record"));
    EXPECT_TRUE(MainVisible());
}
