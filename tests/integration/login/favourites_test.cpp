// Adding and removing favourites against the real store file after a log-in.
#include <sqlite3.h>

#include "BrowseRoad.h"

namespace {

using Texts = std::vector<AnsiString>;

class Favourites : public BrowseRoad {
  protected:
    void Add() {
        vcl::Dispatch([] { Form1->N2Click(Form1->N2); });
    }
    void Remove() {
        vcl::Dispatch([] { Form1->N3Click(Form1->N3); });
    }
    static Texts With(Texts texts, std::initializer_list<AnsiString> more) {
        texts.insert(texts.end(), more);
        return texts;
    }
};

const AnsiString kOwner = "KPLWE6620370008452";
const AnsiString kTable = "T_RUDATASOURCETYPE";

}  // namespace

// Adding the same owner and table twice stores two equal rows and shows no box, so the store
// accepts duplicate texts.
TEST_F(Favourites, AddingAppendsOwnerDotTableEvenTwice) {
    Add();
    Add();
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    const AnsiString text = kOwner + "." + kTable;
    // With copies the four seeds and appends the new text twice, giving six expected rows in
    // counter order.
    EXPECT_EQ(StoredFavourites(), With(kSeedsByCounter, {text, text}));
    // The new rows keep their place at the end, the last one current.
    EXPECT_EQ(Form1->qry3->RecordCount(), 6);
    // RecNo equals RecordCount, so the cursor sits on the last of the six rows. The id "6" is the
    // counter carried on from the four seeds, plus one for each add.
    EXPECT_EQ(Form1->qry3->RecNo(), 6);
    EXPECT_EQ(Form1->qry3->State(), dsBrowse);
    EXPECT_EQ(Form1->qry3->FieldByName("常用数据表"_a)->AsString(), text);
    EXPECT_EQ(Form1->qry3->FieldByName("id")->AsString(), "6");
    // The add does not reopen the data query, so the group caption still names the first
    // favourite.
    EXPECT_EQ(Form1->grp1->Caption(), "数据表："_a + kFirstFavourite);  // untouched
}

TEST_F(Favourites, OwnerComesFromTheUsersGridAndAnEmptyListGivesOwnerAndDot) {
    // ZHEMPTY has no tables, so the table part of the text is empty and the stored text ends in
    // the dot.
    PickUser("ZHEMPTY");
    Add();
    // The users grid moved without the table list following it.
    MoveTo(Form1->qry1, "用户"_a, "MVQN572906004387");
    // The table list shows kOwner's tables while the users grid sits on the other owner. The
    // stored text therefore takes its owner from qry1 and its table from qry2.
    ListTablesOf(kOwner);
    Add();
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(StoredFavourites(),
              With(kSeedsByCounter, {"ZHEMPTY.", "MVQN572906004387." + kTable}));
}

TEST_F(Favourites, RemovingDeletesTheCurrentOneAtOnce) {
    // The third seed in counter order is dropped. The expected list keeps indices 0, 1 and 3, and
    // no confirmation box appears.
    MoveTo(Form1->qry3, "常用数据表"_a, "MVQN572906004387.KJASSISTANTREF");
    Remove();
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(StoredFavourites(),
              (Texts{kSeedsByCounter[0], kSeedsByCounter[1], kSeedsByCounter[3]}));
    EXPECT_EQ(Form1->qry3->RecordCount(), 3);
    // Removing a favourite leaves the open data query on the first favourite.
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM " + kFirstFavourite);
}

TEST_F(Favourites, RemovingWithNoFavouritesIsRefused) {
    while (Form1->qry3->RecordCount() > 0) Remove();
    ASSERT_TRUE(StoredFavourites().empty());
    Remove();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].type, mtError);
    // The dataset's own error comes through as an error box, and qry3 stays in browse state.
    EXPECT_EQ(boxes_[0].text, "qry3: Cannot perform this operation on an empty dataset.");
    EXPECT_EQ(Form1->qry3->State(), dsBrowse);
}

TEST_F(Favourites, AnAddThatFailedReadingTheOwnerLeavesAnEmptyRowThatIsDropped) {
    struct Case {
        const char* what;
        std::function<void()> then;
        Texts stored;
    };
    const AnsiString text = kOwner + "." + kTable;
    // Each case ends the insert that the failed add left pending, in a different way. Only the
    // third case stores a row, the one its own add made.
    const Case cases[] = {
        {"remove", [this] { Remove(); }, kSeedsByCounter},
        {"a move", [] { Form1->qry3->First(); }, kSeedsByCounter},
        {"the next add", [this] { Add(); }, With(kSeedsByCounter, {text})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Texts before = StoredFavourites();
        boxes_.clear();
        Form1->qry1->Close();
        // With qry1 closed the owner cannot be read, so the add stops after qry3 has entered
        // insert.
        Add();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "qry1: Field '用户' not found."_a);
        EXPECT_EQ(Form1->qry3->State(), dsInsert);
        // The pending empty row is shown in the grid but not counted as a record, hence the extra
        // one.
        EXPECT_EQ(Form1->qry3->DisplayRowCount(), Form1->qry3->RecordCount() + 1);
        Form1->qry1->Open();
        // Reopening qry1 and putting it on kOwner lets the follow-up add build kOwner.kTable.
        MoveTo(Form1->qry1, "用户"_a, kOwner);
        c.then();
        // The box count is still the one from the failed add, so the follow-up step raised none.
        EXPECT_EQ(boxes_.size(), 1u) << BoxTexts();
        EXPECT_EQ(Form1->qry3->State(), dsBrowse);
        EXPECT_EQ(StoredFavourites(), c.stored);
        // Back to the seeds for the next case.
        for (std::size_t i = kSeedsByCounter.size(); i < StoredFavourites().size();) {
            Form1->qry3->Last();
            Remove();
        }
    }
}

TEST_F(Favourites, APostTheStoreRefusesStaysPendingAndTheNextAddTriesAgain) {
    // Another program holds the store's write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(cp936::ToUtf8(folder_ + "table.mdb").c_str(), &other), SQLITE_OK);
    // A second SQLite handle takes the exclusive lock, so the program's post of the new row is
    // refused.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Add();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Could not use '" + folder_ + "table.mdb'; file already in use.");
    // The refused row stays in insert with its full text, waiting to be posted.
    EXPECT_EQ(Form1->qry3->State(), dsInsert);
    EXPECT_EQ(Form1->qry3->FieldByName("常用数据表"_a)->AsString(), kOwner + "." + kTable);
    // Rolling back and closing releases the lock before the next add tries again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    PickUser("ZHEMPTY");
    Add();  // posts the pending row first, then adds its own
    EXPECT_EQ(boxes_.size(), 1u) << BoxTexts();
    // The pending row is stored ahead of the ZHEMPTY one, matching the order of the two posts.
    EXPECT_EQ(StoredFavourites(), With(kSeedsByCounter, {kOwner + "." + kTable, "ZHEMPTY."}));
}

TEST_F(Favourites, ATextLongerThanTheStoreTakesIsRefused) {
    // A table list whose name is longer than the store's 200 characters.
    Form1->qry2->SetSQL("SELECT repeat('X', 200) as 用户表"_a);
    Form1->qry2->Open();
    Add();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "The field is too small to accept the amount of data you attempted to add. Try "
              "inserting or pasting less data.");
    EXPECT_EQ(StoredFavourites(), kSeedsByCounter);
    // The refused row stays pending until Remove cancels it. The store never receives it.
    Remove();  // discards it
    EXPECT_EQ(Form1->qry3->State(), dsBrowse);
    EXPECT_EQ(StoredFavourites(), kSeedsByCounter);
}

TEST_F(Favourites, FavouritesOutlastTheProgramInTheOrderOfTheirText) {
    PickUser("ZHEMPTY");
    Add();
    PickUser("MVQN572906004387");
    Add();
    // Before restarting, two rows are added and the first seed is dropped.
    MoveTo(Form1->qry3, "常用数据表"_a, kFirstFavourite);
    Remove();
    // Destroying and recreating the windows and logging in again reopens qry3 from the file. The
    // order then follows the text: equal texts sit side by side and "ZHEMPTY." comes last.
    DestroyWindows();
    CreateLoginWindow();
    TypeServer();
    LogIn();
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(Column(Form1->qry3, "常用数据表"_a),
              (Texts{"MVQN572906004387.KJASSISTANTREF", "MVQN572906004387.KJASSISTANTREF",
                     "MVQN572906004387.KJBASEUNITACCOUNT", "MVQN572906004387.KJBASEUNITINFO",
                     "ZHEMPTY."}));
}
