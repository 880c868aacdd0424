#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>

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

// A writer in a child process that the test kills: write(report) writes for
// ever and calls report(i) once write i is committed.
class KilledWriter {
  public:
    explicit KilledWriter(const std::function<void(const std::function<void(int)>&)>& write) {
        int done[2];
        if (pipe(done) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(done[0]);
            try {
                write([&](int i) {
                    if (::write(done[1], &i, sizeof i) != sizeof i) _exit(0);
                });
            } catch (...) {
                _exit(3);
            }
            _exit(2);
        }
        close(done[1]);
        from_ = done[0];
    }
    ~KilledWriter() {
        if (from_ >= 0) close(from_);
    }

    // The next write reported; false once the writer is gone.
    bool Next(int& i) { return read(from_, &i, sizeof i) == sizeof i; }
    // Kills the writer; answers whether the kill ended it, and the writes it
    // reported that Next has not answered yet.
    bool Kill(std::vector<int>& rest) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        for (int i = 0; Next(i);) rest.push_back(i);
        if (!WIFSIGNALED(status)) ADD_FAILURE() << "the writer ended by itself: " << status;
        return WIFSIGNALED(status);
    }

  private:
    pid_t pid_ = -1;
    int from_ = -1;
};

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
        for (const char* beside : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(file + beside)) << c.what << beside;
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
    KilledWriter writer([](const std::function<void(int)>& report) {
        TRegistry reg;
        if (!reg.OpenKey("\\K", false)) return;
        for (int i = 0;; ++i) {
            reg.WriteString("v" + std::to_string(i), Payload(i));
            report(i);
        }
    });
    int last = -1, i = 0;
    while (last < 300 && writer.Next(i)) last = i;
    std::vector<int> rest;
    ASSERT_TRUE(writer.Kill(rest));
    if (!rest.empty()) last = rest.back();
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

// A writer killed at any moment: while it creates the hive, opens it, writes, or
// folds its log into the file as its accessor closes. Each time the hive opens
// whole and holds every write the writer saw committed.
TEST_F(HiveFile, WriterKilledAtAnyPointLeavesAWholeHiveWithEveryCommit) {
    std::mt19937 random(20261215);
    std::map<std::string, AnsiString> committed;  // value name to data, over the rounds
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 4 == 0) {  // now and then the writer starts with no hive at all
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                std::filesystem::remove(hive_ + suffix);
            committed.clear();
        }
        const std::string mine = "r" + std::to_string(round) + "_";
        KilledWriter writer([&](const std::function<void(int)>& report) {
            for (int i = 0;;) {
                // A fresh accessor every 25 writes: each close folds the log
                // into the hive file.
                TRegistry reg;
                reg.RootKey(HKEY_LOCAL_MACHINE);
                if (!reg.OpenKey("\\SOFTWARE\\K" + std::to_string(i / 50 % 3), true)) return;
                for (int k = 0; k < 25; ++k, ++i) {
                    reg.WriteString(mine + std::to_string(i), Payload(i));
                    report(i);
                }
            }
        });
        int reported = 0;
        auto commit = [&](int i) {
            ++reported;
            committed[mine + std::to_string(i)] = Payload(i);
        };
        // Opening and closing take most of a writer's time, so a kill at a random
        // moment mostly lands there; every other round kills right after a
        // random write, in the midst of the next one.
        int i = 0;
        if (round % 2) {
            for (int n = std::uniform_int_distribution<int>(1, 60)(random); n > 0 && writer.Next(i);
                 --n)
                commit(i);
        } else {
            usleep(std::uniform_int_distribution<int>(0, 200000)(random));
        }
        std::vector<int> rest;
        ASSERT_TRUE(writer.Kill(rest));
        for (int r : rest) commit(r);

        std::set<std::string> found;
        TRegistry reg;  // opens, and so passed the integrity check
        reg.RootKey(HKEY_LOCAL_MACHINE);
        for (int key = 0; key < 3; ++key) {
            if (!reg.OpenKey("\\SOFTWARE\\K" + std::to_string(key), false)) continue;
            for (const AnsiString& name : reg.GetValueNames()) {
                found.insert(name);
                if (committed.count(name)) EXPECT_EQ(reg.ReadString(name), committed[name]) << name;
            }
        }
        for (const auto& [name, data] : committed) EXPECT_TRUE(found.count(name)) << name;
        auto of_round = [&](const std::string& name) { return name.rfind(mine, 0) == 0; };
        EXPECT_LE(std::count_if(found.begin(), found.end(), of_round),
                  reported + 1);  // at most the one not yet reported
    }
}

TEST_F(HiveFile, ClosedHiveLeavesNothingBesideItsFile) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\K", true));
        reg.WriteString("v", "1");
        TRegistry reader;
        ASSERT_TRUE(reader.OpenKey("\\K", false));
        EXPECT_EQ(reader.ReadString("v"), "1");
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"registry.hive"});
    // The file alone holds every write, for a copy or the registry editor.
    const std::string copy = dir_ + "/copy.hive";
    std::filesystem::copy_file(hive_, copy);
    Hive hive(copy);
    Hive::KeyId key = hive.FindPath(hive.Root(HKEY_CURRENT_USER), {"K"});
    ASSERT_NE(key, 0);
    EXPECT_EQ(hive.ReadValue(key, "v", nullptr), std::optional<std::string>(std::string("1\0", 2)));
}
