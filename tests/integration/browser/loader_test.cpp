// Picks in the user-tables grid and auto-browse, through real clicks on the
// logged-in main window, against the stand-in server.
#include <QScrollBar>
#include <QWidget>
#include <atomic>
#include <thread>

#include "LoaderRoad.h"
#include "support/FrozenBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

class Loader : public LoaderRoad {};

}  // namespace

TEST_F(Loader, APickOpensTheTableAndAFailedOneLeavesTheCaption) {
    LogInAndShowOwner("ZHDEMO");
    Pick(11);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM ZHDEMO.ZH_T12");
    EXPECT_EQ(Form1->qry4->RecordCount(), 9);
    EXPECT_EQ(Caption(), "数据表：ZHDEMO.ZH_T12 12"_a);

    // ZH_T07 may not be read: the grid empties, the caption names the table before.
    Pick(6);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM ZHDEMO.ZH_T07");
    EXPECT_FALSE(Form1->qry4->Active());
    EXPECT_EQ(View(Form1->dbgrdh4)->model()->rowCount(), 0);
    EXPECT_EQ(Caption(), "数据表：ZHDEMO.ZH_T12 12"_a);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Loader, WhileALoaderWaitsTheWindowAnswersAndPicksAreDropped) {
    MakeTables(3);
    ShowOwnTables();
    LockTable("t01");
    OpenedTexts opened(Form1->qry4);
    Pick(0);
    ASSERT_TRUE(WaitFor([] { return !Form1->qry4->Active(); }));
    ASSERT_TRUE(LoaderBusy);

    // The window paints and takes clicks; the pick moves the row and loads nothing.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(vcl::WidgetOf(Form1)->grab().isNull());
    Pick(1);
    QTest::qWait(50);
    EXPECT_EQ(RecNo(Form1->qry2), 2);
    EXPECT_TRUE(LoaderBusy);

    Unlock();
    ASSERT_TRUE(WaitIdle());
    // The loader's caption takes the rows selected after its open.
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T02 2");
    QTest::qWait(200);
    EXPECT_EQ(opened.Texts(), std::vector<AnsiString>{DataQueryOf("T01")});
    EXPECT_EQ(Form1->qry4->SQL(), DataQueryOf("T01"));
}

TEST_F(Loader, AutoBrowseVisitsEveryTableInOrderAndStopsAtTheLast) {
    struct Case {
        int tables;
    } cases[] = {{4}, {1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables);
        MakeTables(c.tables);
        ShowOwnTables();
        {
            OpenedTexts opened(Form1->qry4);
            SetInterval("1");
            StartAutoBrowse();
            ASSERT_TRUE(WaitFor([] { return !Form1->tmr1->Enabled(); }));
            ASSERT_TRUE(WaitIdle());
            std::vector<AnsiString> expected;
            for (int i = 1; i <= c.tables; ++i)
                expected.push_back(DataQueryOf("T0" + std::to_string(i)));
            EXPECT_EQ(opened.Texts(), expected);
            EXPECT_EQ(RecNo(Form1->qry2), c.tables);
            EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T0" + std::to_string(c.tables) + " " +
                                     std::to_string(c.tables));
            // Started again, it begins at the first table.
            SetInterval("100000");
            StartAutoBrowse();
            EXPECT_EQ(RecNo(Form1->qry2), 1);
            Form1->tmr1->SetEnabled(false);
        }  // the recorder goes with this window
        TearDown();
        SetUp();
    }
}

TEST_F(Loader, AutoBrowseOverAnEmptyListOrAFailingTableKeepsTrying) {
    // No tables: the reference is the owner and a dot, every tick fails.
    ShowOwnTables();
    const AnsiString before = Caption();
    SetInterval("1");
    StartAutoBrowse();
    QTest::qWait(200);
    // Still on after the failed ticks; off before the idle wait, which a tick
    // would otherwise end with a new loader.
    EXPECT_TRUE(Form1->tmr1->Enabled());
    Form1->tmr1->SetEnabled(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM " + Owner() + ".");
    EXPECT_FALSE(Form1->qry4->Active());
    EXPECT_EQ(Caption(), before);

    // A table that fails stops the walk until the selection moves on.
    MakeTables(1);
    admin_->Execute("CREATE TABLE " + owner_ + ".\"T02 X\" (\"ID\" integer)");
    admin_->Execute("CREATE TABLE " + owner_ + ".t03 (\"ID\" integer)");
    Form1->qry2->Close();
    Form1->qry2->Open();
    StartAutoBrowse();
    ASSERT_TRUE(WaitFor([] { return RecNo(Form1->qry2) == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(RecNo(Form1->qry2), 2);
    EXPECT_TRUE(Form1->tmr1->Enabled());
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T01 1");
    Pick(2);
    ASSERT_TRUE(WaitFor([] { return !Form1->tmr1->Enabled(); }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T03 3");
}

TEST_F(Loader, NamesThatAreNoPlainTableRunNothingElse) {
    // Read unquoted, each name would call f(), which writes a row.
    admin_->Execute("CREATE TABLE " + owner_ + ".audit (\"N\" integer)");
    admin_->Execute("CREATE TABLE " + owner_ + ".t (\"ID\" integer)");
    admin_->Execute("INSERT INTO " + owner_ + ".t VALUES (1)");
    admin_->Execute("CREATE FUNCTION " + owner_ +
                    ".f() RETURNS integer LANGUAGE sql VOLATILE AS $$ INSERT INTO " + owner_ +
                    ".audit VALUES (1); SELECT 0 $$");
    const std::string call = owner_ + ".f()";
    for (const std::string& name :
         std::vector<std::string>{"t where " + call + " = 0", "t; select " + call, "t -- x",
                                  "t' or '1", "f()", "t, " + call + " AS x"}) {
        std::string quoted;
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        admin_->Execute("CREATE TABLE " + owner_ + ".\"" + quoted + "\" (\"ID\" integer)");
    }
    ShowOwnTables();
    const int tables = Form1->qry2->RecordCount();
    ASSERT_EQ(tables, 8);
    int opened = 0;
    for (int row = 0; row < tables; ++row) {
        Pick(row);
        ASSERT_TRUE(WaitIdle());
        if (Form1->qry4->Active()) ++opened;
    }
    EXPECT_EQ(opened, 2);  // AUDIT and T
    EXPECT_EQ(admin_->Query("SELECT count(*) FROM " + owner_ + ".audit")->Bytes(0, 0), "0");
}

TEST_F(Loader, ClosingWhileALoaderWaitsEndsAtOnceAndOpensNothing) {
    MakeTables(2);
    ShowOwnTables();
    LockTable("t01");
    Pick(0);
    ASSERT_TRUE(WaitFor([] { return !Form1->qry4->Active(); }));
    QTest::qWait(100);
    ASSERT_TRUE(LoaderBusy);
    const auto start = Clock::now();
    vcl::WidgetOf(Form1)->close();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(LoaderThread->Running());
    EXPECT_TRUE(Application->Terminated());
    Unlock();
    QTest::qWait(200);
    EXPECT_FALSE(Form1->qry4->Active());
}

TEST_F(Loader, ClosingWhileAFrozenServerHoldsTheLoaderTakesUnderTwoSeconds) {
    MakeTables(2);
    ShowOwnTables();
    // The loader's statement waits for a lock; then its backend stops
    // answering, and the lock goes, which the frozen backend never notices.
    LockTable("t01");
    Pick(0);
    const pid_t backend = FrozenBackend::WaitingOnALock(*admin_, DataQueryOf("T01"));
    ASSERT_GT(backend, 0);
    FrozenBackend frozen(backend, std::chrono::seconds(5));
    ASSERT_TRUE(frozen.Frozen());
    Unlock();

    const auto start = Clock::now();
    vcl::WidgetOf(Form1)->close();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(LoaderThread->Running());  // left to the program's end

    // The server answers again: the loader ends on the cancels it was sent.
    frozen.Thaw();
    EXPECT_TRUE(WaitFor([] { return !LoaderThread->Running(); }));
}

TEST_F(Loader, ClosingDuringAutoBrowseAtOneMillisecondStopsIt) {
    MakeTables(30);
    ShowOwnTables();
    OpenedTexts opened(Form1->qry4);
    SetInterval("1");
    StartAutoBrowse();
    ASSERT_TRUE(WaitFor([&] { return opened.Texts().size() >= 3; }));
    const auto start = Clock::now();
    vcl::WidgetOf(Form1)->close();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    const std::size_t at_close = opened.Texts().size();
    QTest::qWait(200);
    EXPECT_EQ(opened.Texts().size(), at_close);
    EXPECT_FALSE(LoaderBusy);
    EXPECT_FALSE(Form1->tmr1->Enabled());
}

TEST_F(Loader, AutoBrowseAtOneMillisecondWhileTheUserClicksAndScrolls) {
    MakeTables(60);
    ShowOwnTables();
    SetInterval("1");
    StartAutoBrowse();
    QTableView* data = View(Form1->dbgrdh4);
    for (int round = 0; Form1->tmr1->Enabled() && round < 2000; ++round) {
        if (round < 30 && round % 7 == 0) Pick(round % 3);
        if (data->model()->rowCount() > 0) ClickRow(Form1->dbgrdh4, 0);
        data->verticalScrollBar()->setValue(round % 2);
        vcl::WidgetOf(Form1)->grab();
        QTest::qWait(1);
    }
    ASSERT_TRUE(WaitFor([] { return !Form1->tmr1->Enabled(); }, 30000))
        << RecNo(Form1->qry2) << " " << cp936::ToUtf8(Caption()) << " " << Form1->tmr1->Interval();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(RecNo(Form1->qry2), 60);
    EXPECT_EQ(Caption(), "数据表："_a + Owner() + ".T60 60");
}
