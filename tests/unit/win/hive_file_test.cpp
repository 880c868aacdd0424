#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "TempHive.h"
#include "win/Hive.h"
#include "win/Registry.h"

using HiveFile = TempHive;

namespace {

AnsiString Payload(int i) { return "value " + std::to_string(i) + " " + AnsiString(i % 50, 'p'); }

void MakeSqliteFile(const std::string& name, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(name.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

TEST_F(HiveFile, EmptyFileBecomesAHive) {
    WriteFile(hive_, "");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("v", "1");
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\K", false));
    EXPECT_EQ(again.ReadString("v"), "1");
}

TEST_F(HiveFile, ForeignOrDamagedFileIsRefusedAndLeftUntouched) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\K", true));
        for (int i = 0; i < 200; ++i) reg.WriteString("v" + std::to_string(i), Payload(i));
    }
    const std::string good = ReadFile(hive_);
    ASSERT_GT(good.size(), 8192u);

    std::string header_smashed = good;
    for (int i = 16; i < 24; ++i) header_smashed[i] = '\xFF';  // page size and the like
    std::string body_smashed = good;
    for (std::size_t i = 4096; i < body_smashed.size(); i += 7) body_smashed[i] = '\xA5';

    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"text", [](const std::string& f) { WriteFile(f, "[HKEY_LOCAL_MACHINE]\nnot a hive\n"); }},
        {"other program's database",
         [](const std::string& f) {
             MakeSqliteFile(f, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
         }},
        {"empty database of another program",
         [](const std::string& f) { MakeSqliteFile(f, "PRAGMA user_version = 3;"); }},
        {"cut hive", [&](const std::string& f) { WriteFile(f, good.substr(0, good.size() / 2)); }},
        {"smashed header", [&](const std::string& f) { WriteFile(f, header_smashed); }},
        {"smashed pages", [&](const std::string& f) { WriteFile(f, body_smashed); }},
        {"unknown version",
         [&](const std::string& f) {
             WriteFile(f, good);
             MakeSqliteFile(f, "UPDATE meta SET value = '99' WHERE name = 'format';");
         }},
    };
    for (const Case& c : cases) {
        std::string file = dir_ + "/bad.hive";
        c.make(file);
        const std::string before = ReadFile(file);
        setenv("VESKAL_REGISTRY", file.c_str(), 1);
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        try {
            reg.OpenKey("\\SOFTWARE\\K", true);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const ERegistryException& e) {
            EXPECT_NE(e.Message().find("\"" + file + "\""), std::string::npos) << e.Message();
        }
        EXPECT_THROW(Hive{file}, ERegistryException) << c.what;
        EXPECT_EQ(ReadFile(file), before) << c.what;
        EXPECT_FALSE(std::filesystem::exists(file + "-journal")) << c.what;
        std::filesystem::remove(file);
    }
}

TEST_F(HiveFile, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 3, kWrites = 150;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // all start together, on a hive nobody made yet
            try {
                for (int i = 0; i < kWrites; ++i) {
                    TRegistry reg;
                    reg.RootKey(HKEY_LOCAL_MACHINE);
                    if (!reg.OpenKey("\\SOFTWARE\\Shared\\w" + std::to_string(i % 5), true))
                        _exit(2);
                    reg.WriteString("p" + std::to_string(w) + "_" + std::to_string(i), Payload(i));
                }
            } catch (const std::exception& e) {
                fprintf(stderr, "writer %d: %s\n", w, e.what());
                _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    int found = 0;
    for (int i = 0; i < kWrites; ++i) {
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Shared\\w" + std::to_string(i % 5), false));
        for (int w = 0; w < kWriters; ++w) {
            found +=
                reg.ReadString("p" + std::to_string(w) + "_" + std::to_string(i)) == Payload(i);
        }
    }
    EXPECT_EQ(found, kWriters * kWrites);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Shared", false));
    EXPECT_EQ(reg.GetKeyNames().size(), 5u);
}

TEST_F(HiveFile, WriterKilledMidwayLeavesEveryCompletedWrite) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\K", true));  // the hive exists before the child forks
    }
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(done[0]);
        try {
            TRegistry reg;
            if (!reg.OpenKey("\\K", false)) _exit(2);
            for (int i = 0;; ++i) {
                reg.WriteString("v" + std::to_string(i), Payload(i));
                if (write(done[1], &i, sizeof i) != sizeof i) _exit(0);
            }
        } catch (...) {
            _exit(3);
        }
    }
    close(done[1]);
    int last = -1, i = 0;
    while (last < 300 && read(done[0], &i, sizeof i) == sizeof i) last = i;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(done[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    ASSERT_GE(last, 300);

    TRegistry reg;  // opens, and so passed the integrity check
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    for (int k = 0; k <= last; ++k) ASSERT_EQ(reg.ReadString("v" + std::to_string(k)), Payload(k));
    std::size_t values = reg.GetValueNames().size();
    EXPECT_GE(values, static_cast<std::size_t>(last + 1));
    EXPECT_LE(values, static_cast<std::size_t>(last + 2));  // at most the one not yet reported
    reg.WriteString("after", "ok");
    EXPECT_EQ(reg.ReadString("after"), "ok");
}
