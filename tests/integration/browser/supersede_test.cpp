// What the main thread does to qry4 while a loader works on it: a newer text
// takes over at once and the loader's open leaves no trace; the loader's
// steps keep together with a handler's under the shared lock.
#include <thread>

#include "LoaderRoad.h"
#include "Unit3.h"

namespace {

using Clock = std::chrono::steady_clock;

class Supersede : public LoaderRoad {
  protected:
    // Tables T01..T0n, a favourite naming T02, the owner's tables shown.
    void ShowTablesWithFavourite(int tables) {
        MakeTables(tables);
        const std::string favourite = Owner() + ".T02";
        MakeStore(true, {favourite.c_str()});
        ShowOwnTables();
    }
    // Picks a table that another session holds locked: the loader waits on it.
    void PickLocked(int row, const std::string& table) {
        LockTable(table);
        Pick(row);
        ASSERT_TRUE(WaitFor([&] {
            return Form1->qry4->SQL() == DataQueryOf(UpperCase(table)) && !Form1->qry4->Active();
        }));
        QTest::qWait(100);  // the statement reaches the server
        ASSERT_TRUE(LoaderBusy);
    }
    static AnsiString FirstValue() {
        SharedGuard guard(Form1->Shared());
        return Form1->qry4->Active() && Form1->qry4->FieldCount() > 0
                   ? Form1->qry4->Fields(0)->AsString()
                   : AnsiString("(closed)");
    }
};

}  // namespace

TEST_F(Supersede, AFavouriteAKeyOrAMatchOpensAtOnceWhileALoaderWaits) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* table;   // what qry4 shows then
        bool caption_named;  // the data caption names it (else it stays)
    } cases[] = {
        {"favourite click", [] { ClickRow(Form1->dbgrdh3, 0); }, "T02", true},
        {"favourites key", [] { QTest::keyClick(View(Form1->dbgrdh3), Qt::Key_Down); }, "T02",
         true},
        {"search match",
         [] {
             Form2->edt1->SetText("1");
             vcl::Dispatch([] { Form2->btn1Click(Form2->btn1); });
         },
         "T01", false},
    };
    ShowTablesWithFavourite(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pick(0);
        ASSERT_TRUE(WaitIdle());
        const AnsiString before = Caption();
        ASSERT_EQ(before, "数据表："_a + Owner() + ".T01 1");
        PickLocked(2, "t03");

        // The lock stays held: waiting behind the loader would take the
        // statement's whole time-out.
        const auto start = Clock::now();
        c.act();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(Form1->qry4->SQL(), DataQueryOf(c.table));
        EXPECT_EQ(FirstValue(), AnsiString(c.table).substr(2));
        const AnsiString shown = c.caption_named ? "数据表："_a + Owner() + "." + c.table : before;
        EXPECT_EQ(Caption(), shown);

        // The loader's open was cancelled: it ends under the lock, opens nothing
        // and writes no caption.
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Caption(), shown);
        EXPECT_EQ(Form1->qry4->SQL(), DataQueryOf(c.table));
        EXPECT_EQ(FirstValue(), AnsiString(c.table).substr(2));
        EXPECT_TRUE(boxes_.empty()) << cp936::ToUtf8(boxes_[0].text);
        Unlock();
    }
}

TEST_F(Supersede, ALoaderWhoseTextWasReplacedAfterItsOpenWritesNoCaption) {
    ShowTablesWithFavourite(3);
    PickLocked(2, "t03");
    {
        // A handler runs while the loader's open comes back: the loader waits
        // for it with its caption, and by then qry4 shows the favourite.
        SharedGuard guard(Form1->Shared());
        Unlock();
        ASSERT_TRUE(WaitFor([] { return Form1->qry4->Active(); }));
        QTest::qWait(50);
        Form1->dbgrdh3CellClick(nullptr);
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form1->qry4->SQL(), DataQueryOf("T02"));
    EXPECT_EQ(FirstValue(), "2");
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T02");
}

TEST_F(Supersede, ALoadersStepsDoNotInterleaveWithAHandlers) {
    MakeTables(5);
    ShowOwnTables();
    {
        // A handler that moves qry2 for a while and puts it back, as the
        // search does: the loader sees only where it was left.
        SharedGuard guard(Form1->Shared());
        Form1->qry2->SetRecNo(3);
        Form1->dbgrdh2CellClick(nullptr);
        Form1->qry2->SetRecNo(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Form1->qry2->SetRecNo(3);
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form1->qry4->SQL(), DataQueryOf("T03"));
    EXPECT_EQ(FirstValue(), "3");
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T03 3");
}
