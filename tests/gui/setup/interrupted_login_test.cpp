// A log-in killed half-way leaves a hive that opens, reads and takes the
// next log-in whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "LoginFixture.h"
#include "db/SqliteConnection.h"

using InterruptedLogin = LoginFixture;

TEST_F(InterruptedLogin, HiveSurvivesAKillInTheMiddleOfALogIn) {
    CreateLoginWindow();
    Fill("127.0.0.1", "1", "sid0", "user");  // nothing listens there: no server is reached
    for (int delay_ms : {5, 20, 60, 150}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Log in again and again with ever new SIDs and users until killed.
            try {
                for (int i = 0;; ++i) {
                    frmmain->ipsid->SetText("sid" + IntToStr(i % 7));
                    frmmain->uname->SetText("user" + IntToStr(i));
                    frmmain->btn1Click(frmmain->btn1);
                }
            } catch (...) {
                _exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Every value that made it in is whole; the next log-in completes the rest.
        for (int s = 0; s < 7; ++s) {
            const KeyValues values = ValuesOf(kDataSources + "sid" + IntToStr(s));
            if (values.count("DSN")) EXPECT_EQ(values.at("DSN").text, "sid" + IntToStr(s));
        }
        Fill("127.0.0.1", "1", "sid3", "final");
        frmmain->btn1Click(frmmain->btn1);
        const KeyValues values = ValuesOf(kDataSources + "sid3");
        EXPECT_EQ(values.size(), 12u);
        EXPECT_EQ(values.at("UID").text, "final");
        EXPECT_EQ(ValuesOf(kDataSourceList).at("sid3").text, "Microsoft ODBC for Oracle");
    }
}

TEST_F(InterruptedLogin, StoreIsWholeOrMissingAfterAKillAtAnyMomentOfAFirstLogIn) {
    CreateLoginWindow();
    Fill("127.0.0.1", "1", "sid0", "user");  // nothing listens there: no server is reached
    const std::string store = folder_ + "table.mdb";
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(500, 40000);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // First log-ins, one after another, until killed.
            try {
                for (;;) {
                    std::filesystem::remove(store);
                    frmmain->btn1Click(frmmain->btn1);
                }
            } catch (...) {
                _exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        if (std::filesystem::exists(store)) EXPECT_NO_THROW(db::SqliteConnection(store, true));
        frmmain->btn1Click(frmmain->btn1);  // the next log-in takes the store as it is
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : cp936::ToUtf8(boxes_[0].text));
        boxes_.clear();
    }
}
