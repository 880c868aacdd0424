// The main window as its form description builds it, its start state, its
// menus and double-click, and closing it.
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <chrono>
#include <thread>

#include "db/SqliteConnection.h"
#include "gui/setup/LoginFixture.h"
#include "setup/LoginTexts.h"
#include "win/ComObj.h"

namespace {

class MainWindow : public LoginFixture {
  protected:
    void SetUp() override {
        LoginFixture::SetUp();
        CreateLoginWindow();
    }
    // The open context menu is the application's active popup widget; this returns null when no
    // popup is open or when the popup is not a QMenu.
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // Closes whatever menu is open so the next right-click starts with no popup. It does nothing
    // when none is open.
    static void CloseMenu() {
        if (QMenu* menu = OpenMenu()) menu->close();
    }
    // Sends a mouse-reason context-menu event straight to the widget, with the global position
    // mapped from the local point. The widget's own context-menu handling therefore runs
    // synchronously, without any real mouse input.
    static void RightClick(QWidget* widget, QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }
    // Mouse events on a QAbstractScrollArea land on its viewport, so clicks on a grid must target
    // the table view's viewport. When the grid's widget is not a QTableView, the widget itself is
    // used.
    static QWidget* Viewport(TDBGridEh* grid) {
        auto* view = qobject_cast<QTableView*>(vcl::WidgetOf(grid));
        return view ? view->viewport() : vcl::WidgetOf(grid);
    }
};

// These are the options the three upper grids carry. kDefaultGridOptions is checked below to be
// exactly this set without dgAlwaysShowSelection.
const TDBGridOptions kTopRowOptions{
    dgEditing,  dgTitles, dgIndicator,           dgColumnResize,  dgColLines,
    dgRowLines, dgTabs,   dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit};

}  // namespace

TEST_F(MainWindow, WindowAndControlsAsDescribed) {
    QWidget* window = vcl::WidgetOf(Form1);
    EXPECT_EQ(Form1->Caption(), "Kestrivo Dunmarel　编写：Tovanek"_a);
    EXPECT_EQ(window->size(), QSize(777, 549));
    EXPECT_EQ(Form1->Position(), poScreenCenter);
    EXPECT_EQ(Form1->Color(), clBtnFace);
    // A negative font height is the character height in pixels, without internal leading.
    EXPECT_EQ(Form1->Font().Height(), -11);
    // The form is built hidden. Tests that paint or hit-test call Show first.
    EXPECT_FALSE(Form1->Visible());
    // Each row gives the control, its expected parent, its geometry relative to that parent, its
    // UTF-8 caption (null where no caption is checked) and its tab order within the parent.
    struct Row {
        TControl* control;
        TControl* parent;
        QRect geometry;
        const char* caption;
        int tab_order;
    } rows[] = {
        {Form1->grp1, Form1, {0, 172, 777, 377}, "数据表", 0},
        {Form1->dbgrdh4, Form1->grp1, {8, 16, 761, 353}, nullptr, 0},
        {Form1->grp2, Form1, {0, 0, 209, 169}, "用户列表", 1},
        {Form1->dbgrdh1, Form1->grp2, {4, 16, 201, 145}, nullptr, 0},
        {Form1->grp3, Form1, {207, 0, 250, 169}, "用户数据表", 2},
        {Form1->dbgrdh2, Form1->grp3, {3, 16, 243, 145}, nullptr, 0},
        {Form1->grp4, Form1, {455, 0, 322, 169}, "常用数据表", 3},
        {Form1->dbgrdh3, Form1->grp4, {3, 16, 314, 145}, nullptr, 0},
        {Form1->btn1, Form1, {368, 160, 97, 25}, "btn1", 4},
        {Form1->lbledt6, Form1, {288, 164, 73, 21}, "1000", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control->Name());
        EXPECT_EQ(row.control->Parent(), row.parent);
        EXPECT_EQ(vcl::WidgetOf(row.control)->geometry(), row.geometry);
        // Captions are held in code page 936, so the UTF-8 expectation is converted before
        // comparing.
        if (row.caption) EXPECT_EQ(row.control->Caption(), cp936::FromUtf8(row.caption));
        // Every listed control is expected to be a TWinControl, the class that carries a tab
        // order.
        EXPECT_EQ(dynamic_cast<TWinControl*>(row.control)->TabOrder(), row.tab_order);
    }
    EXPECT_EQ(Form1->lbl1->Parent(), Form1->grp1);
    EXPECT_EQ(vcl::WidgetOf(Form1->lbl1)->pos(), QPoint(416, 0));
    EXPECT_EQ(Form1->lbl1->Caption(), "");
    EXPECT_EQ(Form1->lbledt6->EditLabel()->Caption(), "左补偿:   "_a);
    // The caption is ten bytes in code page 936: three Chinese characters at two bytes each (6),
    // the colon (1) and three spaces (3).
    EXPECT_EQ(Form1->lbledt6->EditLabel()->Caption().size(), 10u);
    EXPECT_EQ(Form1->lbledt6->LabelPosition(), lpLeft);
    EXPECT_EQ(Form1->lbledt6->EditLabel()->Layout(), tlBottom);
    EXPECT_TRUE(Form1->lbledt6->EditLabel()->Transparent());
    // The button and the interval field lie above the groups they overlap.
    Form1->Show();
    EXPECT_EQ(window->childAt(QPoint(400, 170)), vcl::WidgetOf(Form1->btn1));
    // The point (300, 175) also lies inside grp1, whose top is at 172. childAt must therefore find
    // the edit stacked above the group.
    EXPECT_EQ(window->childAt(QPoint(300, 175)), vcl::WidgetOf(Form1->lbledt6));
}

TEST_F(MainWindow, GridsDataObjectsAndMenus) {
    struct Grid {
        TDBGridEh* grid;
        TDataSource* source;
        TADOQuery* query;
        TDBGridOptions options;
        // Only the three upper grids have cell-click and key-up handlers; dbgrdh4 has only the
        // drawing handler.
        bool click_and_keys;
    } grids[] = {
        {Form1->dbgrdh1, Form1->ds1, Form1->qry1, kTopRowOptions, true},
        {Form1->dbgrdh2, Form1->ds2, Form1->qry2, kTopRowOptions, true},
        {Form1->dbgrdh3, Form1->ds3, Form1->qry3, kTopRowOptions, true},
        {Form1->dbgrdh4, Form1->ds4, Form1->qry4, kDefaultGridOptions, false},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.grid->Name());
        EXPECT_EQ(g.grid->DataSource(), g.source);
        EXPECT_EQ(g.source->DataSet(), g.query);
        EXPECT_TRUE(g.source->AutoEdit());
        EXPECT_TRUE(g.grid->ReadOnly());
        EXPECT_FALSE(g.grid->Flat());
        EXPECT_EQ(g.grid->Options(), g.options);
        EXPECT_EQ(g.grid->OptionsEh(), (TDBGridEhOptions{dghFixed3D, dghHighlightFocus,
                                                         dghClearSelection, dghDialogFind}));
        EXPECT_EQ(g.grid->PopupMenu(), nullptr);
        // An assigned event converts to true, so this checks only that some handler is bound, not
        // which one.
        EXPECT_TRUE(g.grid->OnDrawColumnCell);
        EXPECT_EQ(static_cast<bool>(g.grid->OnCellClick), g.click_and_keys);
        EXPECT_EQ(static_cast<bool>(g.grid->OnKeyUp), g.click_and_keys);
        // Every query starts closed, with an empty connection string and empty SQL.
        EXPECT_EQ(g.query->CursorType(), ctStatic);
        EXPECT_EQ(g.query->ConnectionString(), "");
        EXPECT_EQ(g.query->SQL(), "");
        EXPECT_FALSE(g.query->Active());
    }
    EXPECT_EQ(kDefaultGridOptions, [] {
        TDBGridOptions o = kTopRowOptions;
        o.Exclude(dgAlwaysShowSelection);
        return o;
    }());
    EXPECT_FALSE(Form1->con1->LoginPrompt());
    EXPECT_EQ(Form1->con1->ConnectionString(), "");
    EXPECT_FALSE(Form1->tmr1->Enabled());
    // The timer's 1000 ms matches the interval field's starting text "1000", which StartState
    // checks.
    EXPECT_EQ(Form1->tmr1->Interval(), 1000u);
    EXPECT_TRUE(Form1->tmr1->OnTimer);
    EXPECT_EQ(Form1->dlgSave1->FileName(), "");

    EXPECT_EQ(Form1->grp1->PopupMenu(), Form1->pm4);
    EXPECT_EQ(Form1->grp2->PopupMenu(), nullptr);
    EXPECT_EQ(Form1->grp3->PopupMenu(), Form1->pm2);
    EXPECT_EQ(Form1->grp4->PopupMenu(), Form1->pm3);
    struct Menu {
        TPopupMenu* menu;
        std::vector<std::pair<TMenuItem*, const char*>> items;
    } menus[] = {
        {Form1->pm2, {{Form1->N2, "添加此表到常用记录"}, {Form1->N1, "搜索关键字"}}},
        {Form1->pm3, {{Form1->N3, "取消此常用表记录"}}},
        {Form1->pm4, {{Form1->S1, "保存数据到(&S)"}}},
    };
    for (const Menu& m : menus) {
        // ASSERT leaves the test on a count mismatch, so the loop below never indexes past the
        // menu's items.
        ASSERT_EQ(m.menu->Items()->Count(), static_cast<int>(m.items.size()));
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            EXPECT_EQ(m.menu->Items()->Items(static_cast<int>(i)), m.items[i].first);
            // The "&" in "(&S)" marks S as the item's accelerator letter.
            EXPECT_EQ(m.items[i].first->Caption(), cp936::FromUtf8(m.items[i].second));
            EXPECT_TRUE(m.items[i].first->OnClick);
        }
    }
    EXPECT_TRUE(Form1->grp1->OnDblClick);
    EXPECT_TRUE(Form1->btn1->OnClick);
    EXPECT_TRUE(Form1->lbledt6->OnExit);
}

TEST_F(MainWindow, StartState) {
    // At start no export is running and no loader is busy, and the second form exists but is
    // hidden.
    EXPECT_TRUE(ExportIdle);
    EXPECT_FALSE(LoaderBusy);
    EXPECT_EQ(Form1->grp1->Caption(), "数据表"_a);
    EXPECT_EQ(Form1->lbledt6->Text(), "1000");
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form2->Caption(), "Form2");
}

TEST_F(MainWindow, RightClicksOpenTheGroupsMenus) {
    Form1->Show();
    // Popups open only from a shown, exposed window, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::WidgetOf(Form1)));
    struct Case {
        QWidget* where;
        const char* menu;  // nullptr: none
    } cases[] = {
        {vcl::WidgetOf(Form1->grp2), nullptr}, {Viewport(Form1->dbgrdh1), nullptr},
        {vcl::WidgetOf(Form1->grp3), "pm2"},   {Viewport(Form1->dbgrdh2), "pm2"},
        {Viewport(Form1->dbgrdh3), "pm3"},     {vcl::WidgetOf(Form1->grp1), "pm4"},
        {Viewport(Form1->dbgrdh4), "pm4"},
    };
    for (const Case& c : cases) {
        RightClick(c.where, QPoint(5, 5));
        QMenu* menu = OpenMenu();
        // Menus are told apart by object name, with an empty string standing for no menu. The
        // receiving widget's class name is streamed into any failure message.
        EXPECT_EQ(menu ? menu->objectName().toStdString() : std::string(), c.menu ? c.menu : "")
            << c.where->metaObject()->className();
        // For pm2, the shown QMenu must also mirror the TPopupMenu's two items in order.
        if (menu && std::string(c.menu ? c.menu : "") == "pm2") {
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("添加此表到常用记录"));
        }
        // Without closing, activePopupWidget would still return this menu in the next case.
        CloseMenu();
    }
}

TEST_F(MainWindow, DoubleClickReachesTheDataGroupOnlyOnItsOwnSurface) {
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::WidgetOf(Form1)));
    int doubles = 0;
    // Replaces the form's handler with a counter, so only the double-clicks that reach grp1 are
    // counted.
    Form1->grp1->OnDblClick = [&](TObject*) { ++doubles; };
    // A double-click on the grid's viewport must not pass up to the group around it.
    QTest::mouseDClick(Viewport(Form1->dbgrdh4), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(doubles, 0);
    // In grp1's coordinates dbgrdh4 starts at x = 8, so (3, 200) is the group's own surface to the
    // left of the grid.
    QTest::mouseDClick(vcl::WidgetOf(Form1->grp1), Qt::LeftButton, Qt::NoModifier, QPoint(3, 200));
    EXPECT_EQ(doubles, 1);
}

TEST_F(MainWindow, ClosingWithoutALoaderEndsTheProgram) {
    Form1->Show();
    vcl::WidgetOf(Form1)->close();
    // With no loader running, closing the main window ends the application and leaves the form
    // hidden.
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Form1->Visible());
}

TEST_F(MainWindow, ClosingStopsARunningLoaderFirst) {
    db::CreateSqliteStore(folder_ + "slow.mdb");
    Form1->qry4->SetConnectionString(FavouritesConnectionString(folder_ + "slow.mdb"));
    // A statement that runs for minutes unless cancelled.
    Form1->qry4->SetSQL(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n");
    // The main thread spins on this flag until the worker has actually begun.
    std::atomic<bool> started{false};
    // The flag is raised before the thread starts, so a close can never see an idle loader while
    // Open is still pending.
    LoaderBusy = true;
    // Each worker thread initialises COM for itself. The catch keeps any exception from Open
    // inside the thread, so the thread still clears LoaderBusy and uninitialises COM.
    LoaderThread = TWorkerThread::Start([&] {
        CoInitialize();
        started = true;
        try {
            Form1->qry4->Open();
        } catch (...) {
        }
        LoaderBusy = false;
        CoUninitialize();
        return 0;
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The extra pause lets Open get under way before the window is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Form1->Show();
    // The close must wait for the worker: afterwards the thread has stopped, the worker has
    // cleared LoaderBusy and the query is closed.
    vcl::WidgetOf(Form1)->close();
    EXPECT_FALSE(LoaderThread->Running());
    EXPECT_FALSE(LoaderBusy);
    EXPECT_FALSE(Form1->qry4->Active());
    EXPECT_TRUE(Application->Terminated());
    // Drops the finished thread object, so it is not left in the global after this test.
    LoaderThread.reset();
}
