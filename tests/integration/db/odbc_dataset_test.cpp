// TADOQuery over the ODBC road: the static cursor, and edits written to the
// server's table at once.
#include <unistd.h>

#include "db/ADODB.h"
#include "odbc_fixture.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "win/ComObj.h"

namespace {

// Gives each test its own table of two rows, ("ID", "NAME") = (1, 'one') and (2, 'two'), and
// leaves query_ closed with a text that selects them in "ID" order.
class OdbcDataset : public OdbcFixture {
  protected:
    // The base SetUp comes first because LoginString reads server_. CoInitialize is paired with
    // CoUninitialize in TearDown.
    void SetUp() override {
        OdbcFixture::SetUp();
        CoInitialize();
        // The process id keeps runs in other processes on the same server from sharing a table.
        // For example, pid 4321 gives public.edits_4321.
        table_ = "public.edits_" + std::to_string(getpid());
        connection_string_ = LoginString(server_.user, server_.password, server_.sid);
        // The quoted upper-case names keep their case on the server. GetFieldNames later expects
        // exactly "ID\r\nNAME\r\n".
        Run("CREATE TABLE " + table_ + " (\"ID\" integer PRIMARY KEY, \"NAME\" varchar(40))");
        Run("INSERT INTO " + table_ + " VALUES (1, 'one'), (2, 'two')");
        query_.SetName("qry4");
        query_.SetConnectionString(connection_string_);
        query_.SetSQL("SELECT * FROM " + table_ + " ORDER BY \"ID\"");
    }
    void TearDown() override {
        Run("DROP TABLE IF EXISTS " + table_);
        CoUninitialize();
        OdbcFixture::TearDown();
    }
    // Each statement runs on a fresh TADOQuery, outside query_'s cursor. That is how
    // ARowDeletedMeanwhileCannotBeUpdated changes the table behind query_'s back.
    void Run(const std::string& sql) {
        TADOQuery q;
        q.SetConnectionString(connection_string_);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // Reads the table back as "ID:NAME" strings through a separate query, so the check sees what
    // the server holds rather than query_'s fetched rows.
    std::vector<AnsiString> Stored() {
        TADOQuery q;
        q.SetConnectionString(connection_string_);
        q.SetSQL("SELECT \"ID\" || ':' || \"NAME\" FROM " + table_ + " ORDER BY \"ID\"");
        q.Open();
        std::vector<AnsiString> rows;
        for (; !q.Eof(); q.Next()) rows.push_back(q.Fields(0)->AsString());
        return rows;
    }

    std::string table_, connection_string_;
    TADOQuery query_;
};

}  // namespace

// FieldByName("name") finds the "NAME" column despite the case. RecNo is -1 on an appended row and
// on an empty result. An empty result still has both fields.
TEST_F(OdbcDataset, StaticCursorCountsAndNumbers) {
    query_.Open();
    EXPECT_EQ(query_.RecordCount(), 2);
    EXPECT_EQ(query_.RecNo(), 1);
    EXPECT_EQ(query_.FieldByName("name")->AsString(), "one");
    EXPECT_EQ(query_.Fields(0)->Alignment(), taRightJustify);
    query_.Last();
    EXPECT_EQ(query_.RecNo(), 2);
    query_.Append();
    EXPECT_EQ(query_.RecNo(), -1);
    query_.Cancel();
    query_.SetSQL("SELECT * FROM " + table_ + " WHERE false");
    query_.Open();
    EXPECT_EQ(query_.RecNo(), -1);
    EXPECT_EQ(query_.FieldCount(), 2);
}

TEST_F(OdbcDataset, EditsReachTheServerAtOnce) {
    query_.Open();
    query_.Append();
    query_.FieldByName("ID")->SetValue("3");
    query_.FieldByName("NAME")->SetValue("三"_a);
    query_.Post();
    // First lands on ID 1 and Next on ID 2, so the delete takes 'two'. The appended row 3
    // survives.
    query_.First();
    query_.Edit();
    query_.FieldByName("NAME")->SetValue("uno");
    query_.Post();
    query_.Next();
    query_.Delete();
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"1:uno", "3:三"_a}));
}

TEST_F(OdbcDataset, AnEditedRowShowsWhatTheServerStoredAndCanBeEditedAgain) {
    Run("ALTER TABLE " + table_ + " ADD \"AMOUNT\" numeric(5,2), ADD \"AT\" timestamp(0)");
    query_.Open();
    query_.Edit();
    query_.FieldByName("AMOUNT")->SetValue("123.456");
    query_.FieldByName("AT")->SetValue("2024-02-29 10:00:00.7");
    query_.Post();
    // numeric(5,2) rounds 123.456 to 123.46, and timestamp(0) rounds the .7 second up to 10:00:01.
    // The row now shows the stored values, not the ones that were set.
    EXPECT_EQ(query_.FieldByName("AMOUNT")->AsString(), "123.46");
    EXPECT_EQ(query_.FieldByName("AT")->AsString(), "2024-02-29 10:00:01");
    // The next edit of the row finds it by the values it now shows.
    query_.Edit();
    query_.FieldByName("AMOUNT")->SetValue("1.5");
    query_.FieldByName("NAME")->SetValue("again");
    query_.Post();
    EXPECT_EQ(query_.FieldByName("AMOUNT")->AsString(), "1.50");
    query_.Edit();
    query_.FieldByName("AT")->Clear();
    query_.Post();
    EXPECT_TRUE(query_.FieldByName("AT")->IsNull());
    // What a fresh read shows, cell for cell.
    TADOQuery fresh;
    fresh.SetConnectionString(connection_string_);
    fresh.SetSQL(query_.SQL());
    fresh.Open();
    // Every cell of the edited row must equal what a new query reads from the server.
    for (int i = 0; i < query_.FieldCount(); ++i) {
        EXPECT_EQ(fresh.Fields(i)->AsString(), query_.Fields(i)->AsString()) << i;
    }
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"1:again", "2:two"}));
}

// The sequence proves that describing runs nothing. If GetFieldNames had called nextval, the later
// Open would show 2 instead of 1.
TEST_F(OdbcDataset, AClosedQueryNamesTheColumnsOfItsTextWithoutRunningIt) {
    auto names = [&] {  // one a line
        TStringList list;
        query_.GetFieldNames(&list);
        return list.Text();
    };
    EXPECT_EQ(names(), "ID\r\nNAME\r\n");
    Run("CREATE SEQUENCE " + table_ + "_n OWNED BY " + table_ + ".\"ID\"");
    query_.SetSQL("SELECT nextval('" + table_ + "_n') AS \"N\", '中' AS \"用户\""_a);
    EXPECT_EQ(names(), "N\r\n用户\r\n"_a);
    EXPECT_FALSE(query_.Active());
    query_.Open();
    EXPECT_EQ(query_.Fields(0)->AsString(), "1");  // the description ran nothing
    EXPECT_EQ(names(), "N\r\n用户\r\n"_a);
    // substr(7) drops "public.", so the text names a table that does not exist, such as
    // missing_edits_4321.
    query_.SetSQL("SELECT * FROM missing_" + table_.substr(7));
    EXPECT_THROW(names(), EDatabaseError);
    query_.SetSQL("");
    EXPECT_EQ(names(), "");
}

// The row was deleted by another connection, so Post cannot locate it and must throw this message.
// FAIL catches a Post that returns.
TEST_F(OdbcDataset, ARowDeletedMeanwhileCannotBeUpdated) {
    query_.Open();
    Run("DELETE FROM " + table_ + " WHERE \"ID\" = 1");
    query_.Edit();
    query_.FieldByName("NAME")->SetValue("x");
    try {
        query_.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "Row cannot be located for updating. Some values may have been changed since it "
                  "was last read.");
    }
}

// After the insert the table holds 2500 rows. Because of the "ID" order, the last fetched ID
// equals the limit. A limit of 0 fetches all rows.
TEST_F(OdbcDataset, ARowLimitStopsTheFetch) {
    Run("INSERT INTO " + table_ + " SELECT i, 'n' || i FROM generate_series(3, 2500) AS i");
    for (int limit : {1, 2, 1500}) {
        SCOPED_TRACE(limit);
        query_.SetMaxRecords(limit);
        query_.Open();
        EXPECT_EQ(query_.RecordCount(), limit);
        query_.Last();
        EXPECT_EQ(query_.FieldByName("ID")->AsString(), std::to_string(limit));
        query_.Close();
    }
    query_.SetMaxRecords(0);
    query_.Open();
    EXPECT_EQ(query_.RecordCount(), 2500);
}
