// Log-ins with hostile input and files: what authenticates is exactly what was
// typed, a favourite holding SQL runs none of it, a hive that cannot be
// written still serves the log-in, a FIFO as the store blocks nothing.
#include <sys/stat.h>
#include <unistd.h>

#include "LoginRoad.h"
#include "db/OdbcConnection.h"
#include "support/ImmutableFile.h"

namespace {

AnsiString QuotedName(const AnsiString& name) {
    AnsiString out = "\"";
    // Each double quote is doubled and the whole name is wrapped, so q"uote becomes "q""uote".
    for (char c : name) out += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
    return out + "\"";
}

AnsiString Literal(const AnsiString& text) {
    AnsiString out = "'";
    // Each single quote is doubled and backslashes stay as they are, so a'b\c becomes 'a''b\c'.
    for (char c : text) out += c == '\'' ? AnsiString("''") : AnsiString(1, c);
    return out + "'";
}

// Roles made during a test are recorded in roles_ and dropped in TearDown through the superuser
// connection.
class HostileLogin : public LoginRoad {
  protected:
    // The server's superuser, over its socket (trusted, reachable by root only).
    std::unique_ptr<db::OdbcConnection> Superuser(const std::string& database) {
        const char* dir = std::getenv("STANDIN_DIR");
        // EXPECT_NE rather than ASSERT_NE lets the method still return a connection. With no
        // folder, the server name becomes just "/sock".
        EXPECT_NE(dir, nullptr) << "STANDIN_DIR is not set";
        return std::make_unique<db::OdbcConnection>(
            "DRIVER={Microsoft ODBC for Oracle};Servername=" + std::string(dir ? dir : "") +
                "/sock;Port=" + server_.port + ";Database=" + database + ";UID=postgres;",
            db::ConnectOptions{});
    }
    // A log-in role that may do what the stand-in's user may.
    void CreateRole(const AnsiString& name, const AnsiString& password) {
        auto admin = Superuser(server_.sid);
        // Dropping first lets a role left over from an earlier run be made again.
        admin->Execute("DROP ROLE IF EXISTS " + QuotedName(name));
        admin->Execute("CREATE ROLE " + QuotedName(name) + " LOGIN PASSWORD " + Literal(password) +
                       " IN ROLE " + QuotedName(server_.user));
        roles_.push_back(name);
    }
    void TearDown() override {
        LoginRoad::TearDown();  // closes the windows' connections first
        // With no role made, no superuser connection is opened.
        if (roles_.empty()) return;
        auto admin = Superuser(server_.sid);
        for (const AnsiString& role : roles_)
            admin->Execute("DROP ROLE IF EXISTS " + QuotedName(role));
    }
    // Logs in afresh with these values typed.
    void LogInAs(const AnsiString& user, const AnsiString& password) {
        // Each log-in starts from a fresh login window. TypeServer fills every field, and then the
        // user and password are overwritten.
        DestroyWindows();
        CreateLoginWindow();
        TypeServer();
        frmmain->uname->SetText(user);
        frmmain->upass->SetText(password);
        LogIn();
    }
    // Who the main window's connection logged in as; empty when it did not.
    AnsiString ConnectedAs() {
        if (!Form1->qry1->Active()) return "";
        // The probe opens its own session with qry1's connection string, so the server reports
        // whom that string authenticated.
        TADOQuery probe;
        probe.SetConnectionString(Form1->qry1->ConnectionString());
        probe.SetSQL("SELECT current_user AS who");
        probe.Open();
        return probe.FieldByName("who")->AsString();
    }

    std::vector<AnsiString> roles_;
};

}  // namespace

TEST_F(HostileLogin, LongPasswordLogsInAsTypedOrNotAtAll) {
    const AnsiString long_password(20000, 'x');
    CreateRole("longpw", long_password);
    const struct {
        const char* what;
        AnsiString user, password, logged_in_as;
    } cases[] = {
        {"the real password", server_.user, server_.password, server_.user},
        {"a long password", "longpw", long_password, "longpw"},
        {"one more character", "longpw", long_password + "x", ""},
        {"the real one followed by 65,506 a", server_.user,
         server_.password + AnsiString(65506, 'a'), ""},
        {"the real one followed by 32,768 a", server_.user,
         server_.password + AnsiString(32768, 'a'), ""},
    };
    // A wrong or altered password must leave qry1 inactive with no box and the main window still
    // shown. A right one must connect as exactly the typed user.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogInAs(c.user, c.password);
        EXPECT_EQ(ConnectedAs(), c.logged_in_as);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_TRUE(MainVisible());
    }
    // Too long for the driver: refused with a clear error that keeps the secret out.
    TADOQuery probe;
    // The same string is built directly so the driver's refusal can be caught. Because the message
    // is compared in full, it cannot contain the password.
    probe.SetConnectionString(
        OdbcConnectionString(server_.password + AnsiString(65506, 'a'), server_.user, server_.sid));
    probe.SetSQL(UserListQuery());
    try {
        probe.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "[ODBC Driver Manager] Invalid string or buffer length");
    }
}

TEST_F(HostileLogin, UserNamesAndPasswordsReachTheServerAsTyped) {
    const struct {
        AnsiString user, password;
    } cases[] = {
        {"semi;colon", "pw"},
        {"br}ace", "pw"},
        {"q\"uote", "pw"},
        {"eq=ual", "pw"},
        {" lead", "pw"},
        {"trail ", "pw"},
        {"{braced}", "pw"},
        {"{open", "pw"},
        {"a'b\\c", "pw"},
        {"x;PWD=y", "pw"},
        {"用户;名"_a, "pw"},
        {"plain", "a+b%41"},  // the driver would read a bare one as "a bA"
        {"plain2", "} ;PWD={x};'\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cp936::ToUtf8(c.user));
        // Each name holds a separator, brace, quote, blank or double-byte character. CreateRole
        // quotes it so the server stores it unchanged.
        CreateRole(c.user, c.password);
        LogInAs(c.user, c.password);
        EXPECT_EQ(ConnectedAs(), c.user);
        EXPECT_TRUE(boxes_.empty());
        // The same name with one extra password character must fail, so the password is carried
        // whole and not cut or ignored.
        LogInAs(c.user, c.password + "x");
        EXPECT_EQ(ConnectedAs(), "");
    }
}

TEST_F(HostileLogin, FavouriteHoldingSqlOpensNothingAndDropsNothing) {
    // In the database without owners, so no other test sees the victim.
    auto admin = Superuser("nousers");
    admin->Execute("DROP SCHEMA IF EXISTS victim CASCADE");
    admin->Execute("CREATE SCHEMA victim AUTHORIZATION " + QuotedName(server_.user));
    for (const char* table : {"t1", "t2"}) {
        admin->Execute(AnsiString("CREATE TABLE victim.") + table + " (\"X\" integer)");
        admin->Execute(AnsiString("INSERT INTO victim.") + table + " VALUES (1)");
        admin->Execute(AnsiString("ALTER TABLE victim.") + table + " OWNER TO " +
                       QuotedName(server_.user));
    }
    const struct {
        AnsiString favourite;
        bool opens;
    } cases[] = {
        {"victim.t1", true},
        {"victim.t1; DROP TABLE victim.t2", false},
        {"victim.t1 WHERE 1 = 1; DROP TABLE victim.t2 --", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cp936::ToUtf8(c.favourite));
        DestroyWindows();
        // The old store is removed so MakeStore creates one holding only this case's favourite.
        std::filesystem::remove(folder_ + "table.mdb");
        MakeStore(true, {c.favourite.c_str()});
        CreateLoginWindow();
        TypeServer();
        // The SID is switched to the "nousers" database, where the victim schema lives.
        frmmain->ipsid->SetText("nousers");
        LogIn();
        EXPECT_TRUE(boxes_.empty());
        EXPECT_TRUE(MainVisible());
        EXPECT_TRUE(Form1->qry1->Active());
        EXPECT_EQ(Column(Form1->qry1, "用户"_a), std::vector<AnsiString>{"VICTIM"});
        EXPECT_EQ(Column(Form1->qry2, "用户表"_a), (std::vector<AnsiString>{"T1", "T2"}));
        // qry4's text is built from the favourite as it stands. Only the plain name opens, and the
        // others fail to open.
        EXPECT_EQ(Form1->qry4->SQL(), DataQuery(c.favourite));
        EXPECT_EQ(Form1->qry4->Active(), c.opens);
        // The caption names the favourite only in the case where it opened.
        EXPECT_EQ(Form1->grp1->Caption() == "数据表："_a + c.favourite, c.opens);
        auto left = admin->Query(
            "SELECT count(*) FROM pg_tables WHERE schemaname = 'victim' AND tablename IN ('t1', "
            "'t2')");
        // Both tables still exist after every case: the count is 2.
        EXPECT_EQ(AnsiString(left->Bytes(0, 0)), "2");
    }
    admin->Execute("DROP SCHEMA victim CASCADE");
}

TEST_F(HostileLogin, HiveThatCannotBeWrittenStillServesTheLogIn) {
    // The first log-in writes the hive, and its bytes are kept to compare after the frozen log-in.
    LogIn();  // writes the data source and the client's environment
    ASSERT_TRUE(Form1->qry1->Active());
    DestroyWindows();
    const std::string hive = ReadFile(hive_);
    ImmutableFile frozen(hive_);
    // When the file system cannot set the mark, the test is skipped.
    if (!frozen.Marked())
        GTEST_SKIP() << "the file system of " << hive_ << " has no immutable mark";
    CreateLoginWindow();
    TypeServer();
    LogIn();
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : cp936::ToUtf8(boxes_[0].text));
    EXPECT_EQ(ConnectedAs(), server_.user);
    EXPECT_TRUE(Form1->qry2->Active());
    EXPECT_TRUE(MainVisible());
    // The hive is byte for byte what it was, and the log-in still succeeded.
    EXPECT_EQ(ReadFile(hive_), hive);
}

TEST_F(HostileLogin, FifoAsTheStoreIsRefusedAtOnce) {
    // If nothing cancels it, SIGALRM ends the process after 30 seconds. alarm(0) clears it once
    // LogIn returns.
    alarm(30);  // a log-in that waited on the FIFO would end the run here
    ASSERT_EQ(mkfifo((folder_ + "table.mdb").c_str(), 0644), 0);
    LogIn();
    alarm(0);
    ASSERT_EQ(boxes_.size(), 1u);
    // The FIFO is rejected as an unknown format, and the main window is not shown.
    EXPECT_EQ(boxes_[0].text, "Unrecognized database format '" + folder_ + "table.mdb'.");
    EXPECT_FALSE(MainVisible());
}
