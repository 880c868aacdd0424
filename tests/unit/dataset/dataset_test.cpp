// The datasets over the favourites-store provider: cursor, states, texts and
// edits written through at once.
#include <gtest/gtest.h>

#include <thread>

#include "db/ADODB.h"
#include "db/SqliteConnection.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "win/ComObj.h"

namespace {

// Each test gets a new temporary directory holding a fresh store with the single table tablecy.
// Its id column is a Counter, so seeded rows get ids 1, 2, 3 in insertion order. query_ is already
// named qry3 and holds the connection string. COM is initialised for the test's own thread only.
class Dataset : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitialize();
        char dir_template[] = "/tmp/dataset_testXXXXXX";
        // mkdtemp fills in the XXXXXX of the stack array, and dir_ copies the result before the
        // array goes out of scope.
        dir_ = mkdtemp(dir_template);
        store_ = dir_ + "/table.mdb";
        db::CreateSqliteStore(store_);
        Run("Create table tablecy (ID  Counter,常用数据表 varchar(200),primary key (id))"_a);
        query_.SetName("qry3");
        query_.SetConnectionString(ConnectionString());
    }
    void TearDown() override { CoUninitialize(); }

    AnsiString ConnectionString() const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + store_ +
               ";Mode=ReadWrite;Persist Security Info=false;";
    }
    // Runs each statement through its own TADOQuery and connection, so query_'s open cursor is not
    // the one that does the change.
    void Run(const AnsiString& sql) {
        TADOQuery q;
        q.SetConnectionString(ConnectionString());
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // Each text is pasted between single quotes unescaped, so texts holding a quote cannot be
    // seeded this way.
    void Seed(std::initializer_list<const char*> texts) {
        for (const char* t : texts) Run("insert into tablecy (常用数据表) values ('"_a + t + "')");
    }
    // What a second connection sees, in key order.
    std::vector<AnsiString> Stored() {
        TADOQuery q;
        q.SetConnectionString(ConnectionString());
        q.SetSQL("select 常用数据表 from tablecy order by id"_a);
        q.Open();
        std::vector<AnsiString> texts;
        for (q.First(); !q.Eof(); q.Next()) texts.push_back(q.Fields(0)->AsString());
        return texts;
    }
    void OpenFavourites() {
        // The rows are ordered by text, not by id: Seed({"b", "a", "c"}) reads back a, b, c with
        // ids 2, 1, 3.
        query_.SetSQL("select 常用数据表,id from tablecy  order by 常用数据表"_a);
        query_.Open();
    }
    // Returns the message of the Exception that action throws, or the marker "(no failure)" when
    // it throws none.
    static AnsiString ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "(no failure)";
    }

    AnsiString dir_, store_;
    TADOQuery query_;
};

}  // namespace

TEST_F(Dataset, RecordNumberAndCountFollowTheCursor) {
    Seed({"b", "a", "c"});
    OpenFavourites();
    EXPECT_EQ(query_.RecordCount(), 3);
    EXPECT_EQ(query_.RecNo(), 1);
    EXPECT_TRUE(query_.Bof());
    EXPECT_EQ(query_.FieldByName("常用数据表"_a)->AsString(), "a");
    query_.Next();
    query_.Next();
    EXPECT_EQ(query_.RecNo(), 3);
    EXPECT_FALSE(query_.Eof());
    // A Next past the last row sets Eof but leaves the record number at 3. Append then shows -1
    // until Cancel returns to row 3, "c" with id 3.
    query_.Next();
    EXPECT_TRUE(query_.Eof());
    EXPECT_EQ(query_.RecNo(), 3);
    query_.Append();
    EXPECT_EQ(query_.RecNo(), -1);  // inserting
    query_.Cancel();
    EXPECT_EQ(query_.RecNo(), 3);
    EXPECT_EQ(query_.FieldByName("ID")->AsString(), "3");  // field names ignore ASCII case
}

TEST_F(Dataset, EmptyResultHasNoRecordNumber) {
    OpenFavourites();
    EXPECT_EQ(query_.RecordCount(), 0);
    EXPECT_EQ(query_.RecNo(), -1);
    EXPECT_TRUE(query_.Eof());
    EXPECT_EQ(query_.FieldByName("id")->AsString(), "");  // no row reads as empty text
    EXPECT_EQ(ErrorOf([&] { query_.Delete(); }),
              "qry3: Cannot perform this operation on an empty dataset");
}

TEST_F(Dataset, SettingTheTextClosesEvenWhenUnchanged) {
    OpenFavourites();
    // Assigning the very same text still closes the query and drops its fields.
    query_.SetSQL(query_.SQL());
    EXPECT_FALSE(query_.Active());
    EXPECT_EQ(query_.FieldCount(), 0);
}

// GetFieldNames on a closed query takes the names from the SQL text without opening it. The alias
// counts as a name, and a text naming a missing table throws.
TEST_F(Dataset, AClosedQueryNamesTheColumnsOfItsText) {
    Seed({"a"});
    auto names = [&] {  // one a line
        TStringList list;
        query_.GetFieldNames(&list);
        return list.Text();
    };
    EXPECT_EQ(names(), "");  // no text yet
    query_.SetSQL("select 常用数据表,id, id + 1 as next from tablecy"_a);
    const AnsiString expected = "常用数据表\r\nid\r\nnext\r\n"_a;
    EXPECT_EQ(names(), expected);
    EXPECT_FALSE(query_.Active());
    query_.Open();
    EXPECT_EQ(names(), expected);
    query_.SetSQL("select * from missing");
    EXPECT_THROW(names(), EDatabaseError);
}

TEST_F(Dataset, ConnectionStringIsRefusedWhileOpenWithAnotherText) {
    OpenFavourites();
    // An unchanged string is accepted even while open; only a different one is refused until
    // Close.
    query_.SetConnectionString(ConnectionString());  // the same text: nothing happens
    EXPECT_TRUE(query_.Active());
    EXPECT_EQ(ErrorOf([&] { query_.SetConnectionString(ConnectionString() + "x"); }),
              "Operation is not allowed when the object is open.");
    query_.Close();
    query_.SetConnectionString(ConnectionString() + "x");
}

TEST_F(Dataset, FailureTextsCarryTheComponentName) {
    EXPECT_EQ(ErrorOf([&] { query_.First(); }),
              "qry3: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(ErrorOf([&] { query_.RecordCount(); }),
              "qry3: Cannot perform this operation on a closed dataset");
    OpenFavourites();
    EXPECT_EQ(ErrorOf([&] { query_.FieldByName("用户"_a); }), "qry3: Field '用户' not found"_a);
    EXPECT_EQ(ErrorOf([&] { query_.Fields(0)->SetValue("x"); }),
              "qry3: Dataset not in edit or insert mode");
}

// Each Post and Delete reaches the store at once, as Stored's second connection shows. The
// appended row gets id 3, one after the two seeded rows.
TEST_F(Dataset, EditsAreWrittenAtOnce) {
    Seed({"a", "b"});
    OpenFavourites();
    query_.Append();
    query_.FieldByName("常用数据表"_a)->SetValue("OWNER.T");
    query_.Post();
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"a", "b", "OWNER.T"}));
    EXPECT_EQ(query_.RecNo(), 3);  // the new row stays at the end, current
    EXPECT_EQ(query_.FieldByName("id")->AsString(), "3");

    // First moves to "a", so the edit rewrites that row. The following Next lands on "b", which
    // Delete removes.
    query_.First();
    query_.Edit();
    query_.Fields(0)->SetValue("a2");
    query_.Post();
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"a2", "b", "OWNER.T"}));

    query_.Next();
    query_.Delete();
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"a2", "OWNER.T"}));
    EXPECT_EQ(query_.RecordCount(), 2);
}

// A second Append with nothing set in the pending row drops that row. Once a value is set, the
// next Append posts it. The last Delete cancels the pending third row instead of deleting "x".
TEST_F(Dataset, PendingInsertIsPostedWithAValueAndDroppedWithout) {
    OpenFavourites();
    query_.Append();
    query_.Append();  // the first one holds nothing: dropped
    query_.Fields(0)->SetValue("x");
    query_.Append();  // holds a value: posted
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"x"}));
    query_.Delete();  // discards the pending row, deletes nothing
    EXPECT_EQ(query_.State(), dsBrowse);
    EXPECT_EQ(Stored(), (std::vector<AnsiString>{"x"}));
}

TEST_F(Dataset, RowThatCanNoLongerBeFoundIsRefused) {
    Seed({"a"});
    OpenFavourites();
    // The row is removed behind query_'s back through another connection, so query_'s Delete finds
    // nothing to remove and fails.
    Run("delete from tablecy");
    EXPECT_NE(ErrorOf([&] { query_.Delete(); }), "(no failure)");
    EXPECT_EQ(query_.RecordCount(), 1);  // the cursor keeps the row it could not delete
}

TEST_F(Dataset, ThreadWithoutComCannotOpen) {
    OpenFavourites();
    query_.Close();
    AnsiString error;
    // The new thread never calls CoInitialize, and the fixture's call covers only the test thread,
    // so Open fails there.
    std::thread([&] { error = ErrorOf([&] { query_.Open(); }); }).join();
    EXPECT_EQ(error, "CoInitialize has not been called.");
}

TEST_F(Dataset, TableNamesIncludeSystemTablesOnRequest) {
    TADOConnection con;
    con.SetLoginPrompt(false);
    con.SetConnectionString(ConnectionString());
    TStringList names;
    // GetTableNames connects on its own; the list with system tables must be longer and the plain
    // one must hold tablecy.
    con.GetTableNames(&names, false);
    EXPECT_TRUE(con.Connected());
    std::vector<AnsiString> plain(names.begin(), names.end());
    con.GetTableNames(&names, true);
    EXPECT_GT(names.Count(), static_cast<int>(plain.size()));
    EXPECT_NE(std::find(plain.begin(), plain.end(), "tablecy"), plain.end());
}

TEST_F(Dataset, ARowLimitStopsTheFetch) {
    Seed({"a", "b", "c"});
    // The limit is set before Open. With the rows ordered by text, only a and b are fetched, so
    // Last lands on "b".
    query_.SetMaxRecords(2);
    OpenFavourites();
    EXPECT_EQ(query_.RecordCount(), 2);
    query_.Last();
    EXPECT_EQ(query_.Fields(0)->AsString(), "b");
}
