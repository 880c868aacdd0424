// The favourites store through the statements the system sends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "db/OpenConnection.h"
#include "db/SqliteConnection.h"
#include "rtl/SysUtils.h"
#include "unit/db_sqlite/TempFolder.h"

namespace {

using db::Connection;
using db::RowLocator;
using db::RowStore;

// The creation statement as the system sends it: a Counter column named ID, a varchar(200) text
// column with a Chinese name, and id as primary key.
const AnsiString kCreate =
    "Create table tablecy (ID  Counter,常用数据表 varchar(200),primary key (id))"_a;
// The favourites query; it selects the text column first and the counter second, and orders by the
// text.
const AnsiString kFavourites = "select 常用数据表,id from tablecy  order by 常用数据表"_a;
const AnsiString kText = "常用数据表"_a;
// Four seed texts, inserted in this order so they get ids 1 to 4; by text they sort 1, 3, 4, 2,
// which the query-order test expects.
const AnsiString kSeeds[] = {
    "KPLWE6620370008452.T_RUDATASOURCETYPE",
    "MVQN572906004387.KJBASEUNITINFO",
    "MVQN572906004387.KJASSISTANTREF",
    "MVQN572906004387.KJBASEUNITACCOUNT",
};

// Builds the provider connection string for a store file; mode defaults to ReadWrite, and the
// read-only test passes "Read".
AnsiString ConnectionStringFor(const std::string& file, const char* mode = "ReadWrite") {
    return Format(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Mode=%s;Persist Security Info=false;",
        {file, AnsiString(mode)});
}

// Turns a possibly NULL cell into text, with NULL shown as "<NULL>" so failures print something
// readable.
std::string Text(const RowStore::Cell& cell) { return cell.value_or("<NULL>"); }

class FavouritesStore : public ::testing::Test {
  protected:
    // Each test starts from a new, empty store file in its own temporary folder, opened
    // read-write; tests that need the favourites table create it themselves.
    void SetUp() override {
        db::CreateSqliteStore(file_);
        connection_ = db::OpenConnection(ConnectionStringFor(file_));
    }
    // Appends a favourite as the dataset does: the counter left unset.
    AnsiString Add(const AnsiString& text) {
        // Passing std::nullopt for id leaves the counter to the store; InsertRow returns the
        // stored row, text first and the assigned id second.
        auto stored = connection_->InsertRow("tablecy", {kText, "id"}, {text, std::nullopt});
        EXPECT_EQ(stored.size(), 2u);
        EXPECT_EQ(Text(stored[0]), text);
        // The assigned counter comes back as text, e.g. "1" for the first row.
        return Text(stored[1]);
    }
    // Deletes by key value only; a row that is no longer there makes DeleteRow throw
    // EDatabaseError, as the counter test shows.
    void Remove(const AnsiString& id) { connection_->DeleteRow({"tablecy", {"id"}, {id}}); }

    TempFolder folder_;
    // Initialised after folder_ because members are built in declaration order, so the folder
    // exists before its path is taken.
    std::string file_ = folder_ / "table.mdb";
    std::unique_ptr<Connection> connection_;
};

TEST_F(FavouritesStore, CreationSeedsAndQueryOrder) {
    EXPECT_EQ(connection_->Execute(kCreate), 0);
    // IntToStr(i + 1) expects ids 1, 2, 3 and 4, in the order the seeds were added.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Add(kSeeds[i]), IntToStr(i + 1));

    // Checks column metadata as well as the rows: the name as written in the query, WideString of
    // size 200 for varchar(200), and auto_increment for the Counter column.
    auto rows = connection_->Query(kFavourites);
    ASSERT_EQ(rows->ColumnCount(), 2);
    EXPECT_EQ(rows->Column(0).name, kText);  // as written in the query, in CP936
    EXPECT_EQ(rows->Column(0).type, db::FieldType::WideString);
    EXPECT_EQ(rows->Column(0).size, 200);
    EXPECT_EQ(rows->Column(1).name, "id");
    EXPECT_TRUE(rows->Column(1).auto_increment);
    // Expected ids in text order: the seed starting with "K" sorts first, then the three "MVQN"
    // seeds ordered by what follows the dot.
    const int order[] = {1, 3, 4, 2};
    ASSERT_EQ(rows->RowCount(), 4u);
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(rows->Bytes(r, 0), kSeeds[order[r] - 1]);
        EXPECT_EQ(rows->Bytes(r, 1), IntToStr(order[r]));
    }
    // Names compare without regard to case; the Chinese name works unquoted.
    EXPECT_EQ(connection_->Query("SELECT ID, 常用数据表 FROM TableCY WHERE Id = 2"_a)->RowCount(),
              1u);
    // The key column comes back as "ID", the spelling of the creation statement, even though it is
    // asked for under "TABLECY".
    EXPECT_EQ(connection_->KeyColumns("TABLECY"), std::vector<AnsiString>{"ID"});
    // Column names follow the select list: a qualified column keeps its written case, an alias
    // gives its own name, and an expression is typed LargeInt.
    auto named = connection_->Query("select tablecy.Id, id as Num, ID + 0 from tablecy");
    EXPECT_EQ(named->Column(0).name, "Id");
    EXPECT_EQ(named->Column(1).name, "Num");
    EXPECT_EQ(named->Column(2).type, db::FieldType::LargeInt);
    // Texts are UTF-8 inside the file, so other SQLite readers see the same text.
    Add("数据表"_a);
    // hex() returns the stored bytes, so this compares what is in the file rather than text passed
    // back through the connection.
    auto hex = connection_->Query("select hex(常用数据表) from tablecy where id = 5"_a);
    EXPECT_EQ(hex->Bytes(0, 0), "E695B0E68DAEE8A1A8");
}

// The counter keeps rising after deletions and across a reopen: after ids 1 to 4 have been used
// and three deleted, the next insert still gets 5.
TEST_F(FavouritesStore, CounterIsNeverReused) {
    connection_->Execute(kCreate);
    EXPECT_EQ(Add("a"), "1");
    EXPECT_EQ(Add("b"), "2");
    EXPECT_EQ(Add("c"), "3");
    Remove("3");
    EXPECT_EQ(Add("d"), "4");
    Remove("1"), Remove("2"), Remove("4");
    // Replacing connection_ closes the first connection and opens the same file again, so the
    // counter is read from the file, not held in memory.
    connection_ = db::OpenConnection(ConnectionStringFor(file_));  // a later session
    EXPECT_EQ(Add("e"), "5");
    EXPECT_EQ(connection_->Query(kFavourites)->RowCount(), 1u);
    // A removed row cannot be removed again.
    EXPECT_THROW(Remove("4"), EDatabaseError);
}

// A text is measured in characters, not bytes, and each refused write leaves the table unchanged.
TEST_F(FavouritesStore, TextsLongerThan200CharactersAreRefused) {
    connection_->Execute(kCreate);
    auto repeat = [](const AnsiString& unit, int count) {
        AnsiString s;
        for (int i = 0; i < count; ++i) s += unit;
        return s;
    };
    const AnsiString kTooSmall =
        "The field is too small to accept the amount of data you attempted to add. Try inserting "
        "or pasting less data.";
    // Characters, not bytes, count: 200 double-byte characters fit.
    EXPECT_EQ(Add(repeat("表"_a, 200)), "1");
    EXPECT_EQ(Add(repeat("x", 200)), "2");
    // Each case is one way of writing 201 characters: InsertRow, UpdateRow, and a plain SQL
    // statement; all must fail with the same message.
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const AnsiString long_text = repeat("表"_a, 201);
    const Case cases[] = {
        {"insert", [&] { connection_->InsertRow("tablecy", {kText}, {long_text}); }},
        {"update",
         [&] {
             // Targets row 1, so a successful update would show up in the check of row 1's text
             // below.
             connection_->UpdateRow({"tablecy", {"id"}, {"1"}}, {kText}, {repeat("y", 201)}, {});
         }},
        {"statement",
         [&] {
             connection_->Execute("insert into tablecy (常用数据表) values ('"_a +
                                  repeat("z", 201) + "')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write();
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), kTooSmall);
        }
    }
    // Two rows remain, and row 1 still holds its 200 characters, so none of the three refused
    // writes changed anything.
    auto rows = connection_->Query("select id, 常用数据表 from tablecy order by id"_a);
    ASSERT_EQ(rows->RowCount(), 2u);
    EXPECT_EQ(rows->Bytes(0, 1), repeat("表"_a, 200));
}

// Without a key, a row is located by all its old values; a match on more than one row, or on none,
// throws and changes nothing.
TEST_F(FavouritesStore, EditsLocateExactlyOneRow) {
    connection_->Execute("create table plain (name varchar(10), n int)");
    for (const char* name : {"a", "a", "b"})
        connection_->InsertRow("plain", {"name", "n"}, {name, "1"});
    // Without a key the row is found by all its values; two equal rows are
    // ambiguous and neither changes.
    EXPECT_THROW(connection_->UpdateRow({"plain", {"name", "n"}, {"a", "1"}}, {"n"}, {"2"}, {}),
                 EDatabaseError);
    // Sets n of the single "b" row to NULL, so the following delete must match on a NULL value.
    connection_->UpdateRow({"plain", {"name", "n"}, {"b", "1"}}, {"n"}, {std::nullopt}, {});
    connection_->DeleteRow({"plain", {"name", "n"}, {"b", std::nullopt}});  // NULL matches NULL
    // The row was just deleted, so a second delete finds nothing and must report that the row
    // cannot be located.
    try {
        connection_->DeleteRow({"plain", {"name", "n"}, {"b", std::nullopt}});
        ADD_FAILURE() << "deleted a missing row";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "Row cannot be located for updating. Some values may have been changed since it "
                  "was last read.");
    }
    // Both "a" rows are still there with n = 1, which shows the ambiguous update touched neither.
    auto rows = connection_->Query("select name, n from plain");
    ASSERT_EQ(rows->RowCount(), 2u);
    EXPECT_EQ(rows->Bytes(1, 1), "1");
}

// Tables() reports user tables, views and SQLite's own tables, each with the type string the
// system expects.
TEST_F(FavouritesStore, TablesListsTablesViewsAndSystemTables) {
    connection_->Execute(kCreate);
    connection_->Execute("create table MixedCase (a int)");
    connection_->Execute("create view Favourite_View as select * from tablecy");
    std::map<std::string, std::string> listed;
    for (const auto& t : connection_->Tables()) listed[t.name] = t.type;
    const std::map<std::string, std::string> expected = {
        {"tablecy", "TABLE"},
        {"MixedCase", "TABLE"},
        {"Favourite_View", "VIEW"},
        {"sqlite_sequence", "SYSTEM TABLE"},  // made by the counter
        {"sqlite_master", "SYSTEM TABLE"},
        {"sqlite_schema", "SYSTEM TABLE"},
    };
    EXPECT_EQ(listed, expected);
    // Every listed name can be queried, in any case.
    for (const auto& [name, type] : expected) {
        SCOPED_TRACE(name);
        // UpperCase shows that names are found in any case, including the system tables.
        EXPECT_NO_THROW(connection_->Query("select * from " + UpperCase(name)));
    }
}

// Execute runs exactly one statement; trailing text after it is refused before anything runs.
TEST_F(FavouritesStore, OneStatementPerCall) {
    connection_->Execute(kCreate);
    try {
        connection_->Execute("create table other (x int); drop table tablecy");
        ADD_FAILURE() << "ran two statements";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Characters found after end of SQL statement.");
    }
    // The favourites query still works, so the drop after the semicolon did not run.
    EXPECT_NO_THROW(connection_->Query(kFavourites));
    // This create succeeds, which also shows the refused call did not create "other"; a trailing
    // semicolon and comment count as the end of one statement.
    EXPECT_NO_THROW(connection_->Execute("create table other (x int);  -- trailing note"));
    EXPECT_THROW(connection_->Query("delete from tablecy"), EDatabaseError);
}

// A second connection opened with Mode=Read on the same file sees the table but refuses writes.
TEST_F(FavouritesStore, ReadModeRefusesWrites) {
    connection_->Execute(kCreate);
    auto reader = db::OpenConnection(ConnectionStringFor(file_, "Read"));
    EXPECT_EQ(reader->Query(kFavourites)->RowCount(), 0u);
    try {
        reader->InsertRow("tablecy", {kText}, {"x"});
        ADD_FAILURE() << "wrote through a read-only connection";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot update. Database or object is read-only.");
    }
}

// The recursive query never ends on its own; only Cancel, called from another thread, can stop it.
TEST_F(FavouritesStore, CancelEndsARunningQuery) {
    std::atomic<bool> done = false;
    std::string message;
    std::thread worker([&] {
        try {
            connection_->Query(
                "with recursive n(i) as (select 1 union all select i + 1 from n) "
                "select count(*) from n");
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        done = true;
    });
    // Cancel is repeated every 5 ms until the worker reports done, so the test does not depend on
    // whether the query has started when Cancel is first called.
    while (!done) {
        connection_->Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_EQ(message, "Operation was cancelled.");
}

}  // namespace
