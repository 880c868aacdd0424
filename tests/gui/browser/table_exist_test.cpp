// The table-existence test on a favourites store.
#include "db/SqliteConnection.h"
#include "gui/setup/LoginFixture.h"
#include "setup/LoginTexts.h"

using TableExist = LoginFixture;

// Each case rebuilds the store from empty, creates its objects through a direct SQLite connection,
// then asks through an ADO connection. Names match ignoring ASCII case and must equal the whole
// name: "tablecy1" and " tablecy" with its leading space do not match "tablecy", while a view of
// that name does.
TEST_F(TableExist, NamesCompareWithoutAsciiCaseAndOverTheWholeText) {
    CreateLoginWindow();
    const std::string store = folder_ + "t.mdb";
    db::CreateSqliteStore(store);
    struct Case {
        std::vector<AnsiString> statements;
        AnsiString asked;
        bool exists;
    } cases[] = {
        {{"create table TABLECY (a int)"}, "tablecy", true},
        {{"create table TableCy (a int)"}, "tablecy", true},
        {{"create table tablecy (a int)"}, "TABLECY", true},
        {{"create table tablecy1 (a int)", "create table \" tablecy\" (a int)"}, "tablecy", false},
        {{"create table t (a int)", "create view tablecy as select * from t"}, "tablecy", true},
        {{}, "sqlite_master", true},  // a system table
        {{"create table 常用数据表 (a int)"_a}, "常用数据表"_a, true},
        {{"create table 常用数据表 (a int)"_a}, "常用数据"_a, false},
        {{"create table t (a int)"}, "", false},
    };
    for (const Case& c : cases) {
        // Deleting and recreating the file keeps earlier cases' tables out of this one.
        std::filesystem::remove(store);
        db::CreateSqliteStore(store);
        {
            // This connection is scoped so it closes before the ADO connection opens the same
            // file.
            db::SqliteConnection setup(store, false);
            for (const AnsiString& s : c.statements) setup.Execute(s);
        }
        TADOConnection connection;
        connection.SetLoginPrompt(false);
        connection.SetConnectionString(FavouritesConnectionString(store));
        EXPECT_EQ(Form1->TableExist(&connection, c.asked), c.exists) << cp936::ToUtf8(c.asked);
        // TableExist opens an unopened connection itself and leaves it connected.
        EXPECT_TRUE(connection.Connected());  // opened by the test and left open
    }
}
