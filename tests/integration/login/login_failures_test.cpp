// Log-ins that fail: each unguarded failure shows the standard error box with
// its own text, and the login window stays.
#include "LoginRoad.h"

namespace {

class LoginFailure : public LoginRoad {
  protected:
    // The log-in ended at a failure: one error box, the login window stays.
    void ExpectStopped(const AnsiString& text_start) {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].type, mtError);
        EXPECT_EQ(boxes_[0].caption, Application->Title());
        EXPECT_EQ(boxes_[0].text.rfind(text_start, 0), 0u) << cp936::ToUtf8(boxes_[0].text);
        EXPECT_FALSE(MainVisible());
        EXPECT_EQ(frmmain->ipsid->Text(), server_.sid);  // the values as typed
        boxes_.clear();
    }
    bool RegistryWritten() { return KeyExists(kDataSourceList); }
};

}  // namespace

TEST_F(LoginFailure, NetServiceNamesFileThatCannotBeWritten) {
    std::filesystem::create_directory(folder_ + "tnsnames.ora");
    LogIn();
    ExpectStopped("Cannot create file \"" + folder_ + "tnsnames.ora\". Is a directory.");
    EXPECT_FALSE(RegistryWritten());
}

TEST_F(LoginFailure, RegistryValueOfTheWrongType) {
    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kDataSources + server_.sid, true));
        reg.WriteInteger("BufferSize", 1);
    }
    LogIn();
    ExpectStopped("Invalid data type for 'BufferSize'");
    EXPECT_TRUE(FileExists(folder_ + "tnsnames.ora"));
    EXPECT_FALSE(FileExists(folder_ + "table.mdb"));
}

TEST_F(LoginFailure, NoCatalogForANewStoreFailsEveryTimeAndRewritesTheFiles) {
    UnavailableOleClasses without({"ADOX.Catalog"});
    LogIn();
    ExpectStopped("Invalid class string");
    EXPECT_TRUE(FileExists(folder_ + "tnsnames.ora"));
    EXPECT_TRUE(RegistryWritten());
    EXPECT_EQ(FavouritesDbName, "table.mdb");

    // A further click runs the whole sequence again.
    std::filesystem::remove(folder_ + "tnsnames.ora");
    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.DeleteKey(kDataSourceList));
    }
    LogIn();
    ExpectStopped("Invalid class string");
    EXPECT_TRUE(FileExists(folder_ + "tnsnames.ora"));
    EXPECT_TRUE(RegistryWritten());
}

TEST_F(LoginFailure, StoreThatIsNoStoreIsReportedAndLeftUntouched) {
    const std::string garbage = "not a favourites store\r\n";
    WriteFile(folder_ + "table.mdb", garbage);
    LogIn();
    ExpectStopped("Unrecognized database format '" + folder_ + "table.mdb'.");
    EXPECT_EQ(ReadFile(folder_ + "table.mdb"), garbage);
}

TEST_F(LoginFailure, TableListQueryThatRefusesTheConnectionString) {
    MakeStore(true, {"x.y"});
    Form1->qry2->SetConnectionString(FavouritesConnectionString(folder_ + "table.mdb"));
    Form1->qry2->SetSQL("select * from tablecy");
    Form1->qry2->Open();
    LogIn();
    ExpectStopped("Operation is not allowed when the object is open.");
    EXPECT_EQ(boxes_.size(), 0u);
    EXPECT_EQ(Form1->qry1->ConnectionString(),
              OdbcConnectionString(server_.password, server_.user, server_.sid));
}

TEST_F(LoginRoad, ServerWithoutUsersStillOpensTheFirstFavourite) {
    // The server's second database has the catalog and no owners.
    frmmain->ipsid->SetText("nousers");
    LogIn();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(Form1->qry1->Active());
    EXPECT_EQ(Form1->qry1->RecordCount(), 0);
    EXPECT_EQ(Form1->qry2->SQL(),
              "SELECT TABLE_NAME as 用户表 FROM SYS.ALL_TABLES WHERE OWNER = '' order by 用户表"_a);
    EXPECT_EQ(Form1->qry2->RecordCount(), 0);
    // The first favourite lives in the other database: its open fails, silently.
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM " + kFirstFavourite);
    EXPECT_TRUE(MainVisible());
}
