// The log-in against the stand-in server: the favourites store, the main
// window's connections, its first catalog queries and the switch of windows.
#include "LoginRoad.h"

namespace {

// These are the four seed texts in text order, the order qry3's SQL sorts by.
const std::vector<AnsiString> kSeedOrder = {
    "KPLWE6620370008452.T_RUDATASOURCETYPE", "MVQN572906004387.KJASSISTANTREF",
    "MVQN572906004387.KJBASEUNITACCOUNT", "MVQN572906004387.KJBASEUNITINFO"};

}  // namespace

TEST_F(LoginRoad, FreshFolderCreatesTheStoreSeedsItAndOpensEverything) {
    LogIn();
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : cp936::ToUtf8(boxes_[0].text));
    EXPECT_TRUE(FileExists(folder_ + "table.mdb"));
    EXPECT_EQ(FavouritesDbName, "table.mdb");

    // con1 names the store by its bare file name, and qry3 shares con1's string.
    EXPECT_EQ(Form1->con1->ConnectionString(), FavouritesConnectionString("table.mdb"));
    EXPECT_TRUE(Form1->con1->Connected());
    EXPECT_EQ(Form1->qry3->ConnectionString(), Form1->con1->ConnectionString());
    EXPECT_EQ(Form1->qry3->SQL(), "select 常用数据表,id from tablecy  order by 常用数据表"_a);
    EXPECT_EQ(Column(Form1->qry3, "常用数据表"_a), kSeedOrder);
    // The ids follow insertion order, not text order. KPLWE... was inserted first (id 1), while
    // the MVQN rows came in as 3, 4 and 2.
    EXPECT_EQ(Column(Form1->qry3, "id"), (std::vector<AnsiString>{"1", "3", "4", "2"}));
    EXPECT_EQ(Form1->qry3->RecNo(), 1);

    const AnsiString odbc = OdbcConnectionString(server_.password, server_.user, server_.sid);
    // Only the three server queries use the ODBC string. The store goes through con1.
    for (TADOQuery* q : {Form1->qry1, Form1->qry2, Form1->qry4}) {
        EXPECT_EQ(q->ConnectionString(), odbc);
        EXPECT_TRUE(q->Active()) << q->Name();
    }
    EXPECT_EQ(Form1->qry1->SQL(), "SELECT username as 用户 FROM ALL_USERS  order by 用户"_a);
    EXPECT_EQ(Form1->qry1->RecNo(), 1);
    const AnsiString first_user = Form1->qry1->FieldByName("用户"_a)->AsString();
    // The first user becomes the OWNER value in qry2's table list query.
    EXPECT_EQ(first_user, "KPLWE6620370008452");
    EXPECT_EQ(
        Form1->qry2->SQL(),
        "SELECT TABLE_NAME as 用户表 FROM SYS.ALL_TABLES WHERE OWNER = 'KPLWE6620370008452' order by 用户表"_a);
    EXPECT_EQ(Form1->qry2->FieldByName("用户表"_a)->AsString(), "T_RUDATASOURCETYPE");
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM " + kFirstFavourite);
    EXPECT_EQ(Form1->qry4->RecordCount(), 200);
    EXPECT_EQ(Form1->grp1->Caption(), "数据表："_a + kFirstFavourite);

    EXPECT_FALSE(LoginVisible());
    EXPECT_TRUE(MainVisible());
}

TEST_F(LoginRoad, StoreWithoutTheTableGetsItSeededWithoutTheCatalog) {
    MakeStore(false, {});
    UnavailableOleClasses without({"ADOX.Catalog"});  // not needed while table.mdb is there
    LogIn();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Column(Form1->qry3, "常用数据表"_a), kSeedOrder);
}

TEST_F(LoginRoad, StoreWithAnEmptyTableIsLeftAlone) {
    // An existing empty table gets no seeds. The first-favourite text is then empty, so qry4
    // cannot open and the caption stays plain.
    MakeStore(true, {});
    LogIn();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(Form1->qry3->Active());
    EXPECT_EQ(Form1->qry3->RecordCount(), 0);
    // The favourite text is empty: "SELECT * FROM " alone is refused, silently.
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM ");
    EXPECT_FALSE(Form1->qry4->Active());
    EXPECT_TRUE(Form1->qry1->Active());
    EXPECT_TRUE(Form1->qry2->Active());
    EXPECT_EQ(Form1->grp1->Caption(), "数据表"_a);
    EXPECT_TRUE(MainVisible());
}

TEST_F(LoginRoad, RefusedOrUnreachableServersAreSilent) {
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"wrong password", [&] { frmmain->upass->SetText(server_.password + "x"); }},
        {"unknown SID", [] { frmmain->ipsid->SetText("nosuchsid"); }},
        {"closed port", [] { frmmain->ipport->SetText("1"); }},
    };
    // Each case changes one typed value on a fresh window. The log-in still moves to the main
    // window with the store seeded, while every server query stays closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyWindows();
        CreateLoginWindow();
        TypeServer();
        c.change();
        LogIn();
        EXPECT_TRUE(boxes_.empty());
        EXPECT_FALSE(LoginVisible());
        EXPECT_TRUE(MainVisible());
        EXPECT_EQ(Column(Form1->qry3, "常用数据表"_a), kSeedOrder);
        EXPECT_FALSE(Form1->qry1->Active());
        EXPECT_FALSE(Form1->qry2->Active());
        EXPECT_FALSE(Form1->qry4->Active());
        EXPECT_EQ(Form1->grp1->Caption(), "数据表"_a);
    }
}

TEST_F(LoginRoad, BlanksAroundTheSidAreCarriedAsTyped) {
    // The blanks are carried into the connection string and kept there.
    frmmain->ipsid->SetText(" " + server_.sid + " ");
    LogIn();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Form1->qry1->ConnectionString(),
              OdbcConnectionString(server_.password, server_.user, " " + server_.sid + " "));
    EXPECT_TRUE(Form1->qry1->Active());  // the data source " sid " names the server's SID
}

TEST_F(LoginRoad, EooorWhenTheUserQueryIsOpenWithAnotherString) {
    // qry1 is already open on the store with other SQL when the log-in runs. The result is a
    // single custom box, and qry2 and qry4 keep their connection strings.
    MakeStore(true, {"x.y"});
    Form1->qry1->SetConnectionString(FavouritesConnectionString(folder_ + "table.mdb"));
    Form1->qry1->SetSQL("select * from tablecy");
    Form1->qry1->Open();
    Form1->qry2->SetConnectionString("earlier");
    LogIn();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].type, mtCustom);
    EXPECT_EQ(boxes_[0].text, "eooor");
    EXPECT_EQ(Form1->qry2->ConnectionString(), "earlier");
    EXPECT_EQ(Form1->qry4->ConnectionString(), "");
    EXPECT_EQ(Form1->qry1->SQL(), "select * from tablecy");  // no catalog query ran
    EXPECT_TRUE(MainVisible());
    EXPECT_FALSE(LoginVisible());
}

TEST_F(LoginRoad, ConnectionStringValuesCannotChangeItsMeaning) {
    // Ordinary values give the text as it stands.
    EXPECT_EQ(OdbcConnectionString("pw", "scott", "tx52744"),
              "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=scott;Mode=Read;"
              "Extended Properties=\"DSN=tx52744;UID=scott;PWD=pw;SERVER=tx52744;\"");
    EXPECT_EQ(OdbcConnectionString("pw", "scott", "tx52744").size(),
              132u - 12 + 2 + 5 + 7 + 5 + 2 + 7);
    // The owner's single quote is doubled inside the literal, so O'X becomes 'O''X'.
    EXPECT_EQ(
        TableListQuery("O'X"),
        "SELECT TABLE_NAME as 用户表 FROM SYS.ALL_TABLES WHERE OWNER = 'O''X' order by 用户表"_a);
    // A password with separators and quotes logs in as itself, not as other keys.
    LogIn();  // writes the data source and the net service names file
    // The password holds a separator, a DSN key, quotes and braces. It must fail as a wrong
    // password and must not switch to another data source.
    const AnsiString tricky = "a;DSN=other\";PWD={x}'";
    const AnsiString text = OdbcConnectionString(tricky, server_.user, server_.sid);
    TADOQuery probe;
    probe.SetConnectionString(text);
    probe.SetSQL(UserListQuery());
    try {
        probe.Open();
        FAIL() << "the wrong password logged in";
    } catch (const Exception& e) {
        // The exception text must not echo the password, yet it must carry the server's
        // authentication failure.
        EXPECT_EQ(e.Message().find(tricky), AnsiString::npos);  // the secret stays out of texts
        EXPECT_NE(e.Message().find("password authentication failed"), AnsiString::npos)
            << cp936::ToUtf8(e.Message());
    }
}
