// The main window after the server ended its sessions or restarted: the next
// pick and the next user click connect again. The server is a private one of
// this test, since it is stopped and started.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LoaderRoad.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class Reconnect : public LoaderRoad {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/veskal-reconnect.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        ASSERT_EQ(Standin("start"), 0);
        // Its settings take the place of the shared server's.
        for (const auto& [name, value] : Settings()) setenv(name.c_str(), value.c_str(), 1);
    }
    static std::vector<std::pair<std::string, std::string>> Settings() {
        std::vector<std::pair<std::string, std::string>> settings;
        std::ifstream env(dir_ + "/standin.env");
        for (std::string line; std::getline(env, line);) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos)
                settings.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
        return settings;
    }
    static std::string Port() {
        for (const auto& [name, value] : Settings())
            if (name == "STANDIN_PORT") return value;
        return {};
    }
    static void TearDownTestSuite() {
        Standin("stop");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    static int Standin(const std::string& command) {
        return std::system((Quoted(VESKAL_SOURCE_DIR "/scripts/standin-db") + " " + command + " " +
                            Quoted(dir_) + " >/dev/null")
                               .c_str());
    }
    // Ends every session of the role but the one that asks.
    void EndSessions() {
        admin_->Execute(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE usename = current_user AND pid <> pg_backend_pid()");
    }
    // A click in the users grid for the current user.
    static std::vector<AnsiString> ClickUser() {
        vcl::Dispatch([] { Form1->dbgrdh1CellClick(nullptr); });
        SharedGuard guard(Form1->Shared());
        if (!Form1->qry2->Active()) return {};
        return Column(Form1->qry2, "用户表"_a);
    }

    static std::string dir_;
};

std::string Reconnect::dir_;

const std::vector<AnsiString> kThreeTables = {"T01", "T02", "T03"};

}  // namespace

TEST_F(Reconnect, AfterTheSessionsWereEndedAPickAndAUserClickWork) {
    MakeTables(3);
    ShowOwnTables();
    Pick(0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Form1->qry4->Active());
    EndSessions();

    Pick(1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form1->qry4->SQL(), DataQueryOf("T02"));
    EXPECT_TRUE(Form1->qry4->Active());
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T02 2");
    EXPECT_EQ(ClickUser(), kThreeTables);
    EXPECT_TRUE(boxes_.empty()) << cp936::ToUtf8(boxes_[0].text);
}

TEST_F(Reconnect, AfterTheServerRestartedAUserClickListsTables) {
    MakeTables(3);
    ShowOwnTables();
    ASSERT_EQ(ClickUser(), kThreeTables);

    ASSERT_EQ(Standin("stop"), 0);
    // While it is down a click fails silently.
    EXPECT_TRUE(ClickUser().empty());
    ASSERT_EQ(Standin("start"), 0);
    ASSERT_EQ(Port(), server_.port) << "the server came back on another port";
    admin_ = Connect();  // its session went with the server
    EXPECT_EQ(ClickUser(), kThreeTables);
    Pick(2);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T03 3");
    EXPECT_TRUE(boxes_.empty()) << cp936::ToUtf8(boxes_[0].text);
}
