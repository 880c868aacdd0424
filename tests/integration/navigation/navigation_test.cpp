// The main window's grids after a real log-in against the stand-in server:
// row colours on grabbed images, the navigation keys through real key events,
// the users click and the favourites click.
#include <QApplication>
#include <QScrollBar>
#include <QWindow>

#include "grid/GridView.h"
#include "integration/login/LoginRoad.h"

namespace {

const AnsiString kMissing = "ZHDEMO.NO_SUCH_TABLE";

class Navigation : public LoginRoad {
  protected:
    void SetUp() override {
        LoginRoad::SetUp();
        if (HasFatalFailure()) return;
        MakeStore(true, {"KPLWE6620370008452.T_RUDATASOURCETYPE", "MVQN572906004387.KJBASEUNITINFO",
                         kMissing.c_str()});
        LogIn();
        ASSERT_TRUE(MainVisible());
        ASSERT_TRUE(Form1->qry2->Active());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::WidgetOf(Form1)));
        QApplication::processEvents();
    }

    static grid::GridView* View(TDBGridEh* g) {
        return static_cast<grid::GridView*>(vcl::WidgetOf(g));
    }
    static QRect CellRect(TDBGridEh* g, int row, int col) {
        return View(g)->visualRect(View(g)->model()->index(row, col));
    }
    // Makes a row current through the dataset, then clicks it with the mouse.
    static void ClickRow(TDBGridEh* g, int recno, int col = 0) {
        g->DataSet()->SetRecNo(recno);
        QApplication::processEvents();
        QTest::mouseClick(View(g)->viewport(), Qt::LeftButton, {},
                          CellRect(g, recno - 1, col).center());
        QApplication::processEvents();
    }
    // Keys through the window, as the keyboard delivers them: to the focus.
    // The window system stamps such a release, so a grid holds its key-up back
    // until no repeat's press can follow: wait for it.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(vcl::WidgetOf(Form1)->windowHandle(), key, mods);
        WaitForKeyUps();
    }
    static void WaitForKeyUps() {
        const auto pending = [] {
            for (TDBGridEh* g : {Form1->dbgrdh1, Form1->dbgrdh2, Form1->dbgrdh3, Form1->dbgrdh4})
                if (View(g)->KeyUpPending()) return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pending(); }, 5000));
        QApplication::processEvents();
    }
    static void Focus(TWinControl* control) {
        control->SetFocus();
        QApplication::processEvents();
    }
    // Wraps the handler bound to a grid's cell click and counts its runs.
    int* CountClicks(TDBGridEh* g) {
        auto count = std::make_shared<int>(0);
        g->OnCellClick = [count, bound = g->OnCellClick](TColumnEh* column) {
            ++*count;
            if (bound) bound(column);
        };
        counts_.push_back(count);
        return count.get();
    }
    static std::vector<AnsiString> Owners() { return Column(Form1->qry1, "用户"_a); }
    static int RecNoOf(TDataSet* q, const AnsiString& field, const AnsiString& value) {
        const std::vector<AnsiString> texts = Column(q, field);
        const auto it = std::find(texts.begin(), texts.end(), value);
        return it == texts.end() ? -1 : static_cast<int>(it - texts.begin()) + 1;
    }

    // 'R', 'B' or '-' for the text colour of a data cell on a grabbed image.
    static char InkOf(TDBGridEh* g, const QImage& image, int row, int col = 0) {
        const QRect cell = CellRect(g, row, col)
                               .translated(View(g)->viewport()->geometry().topLeft())
                               .intersected(image.rect());
        // Only the strokes' cores count: edges blend with the background.
        int red = 0, blue = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
                blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
            }
        }
        return red > blue ? 'R' : blue > red ? 'B' : '-';
    }
    static QImage Grab(TDBGridEh* g) {
        QApplication::processEvents();
        return View(g)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static std::string FirstLines(TDBGridEh* g, int lines, int first = 0) {
        const QImage image = Grab(g);
        std::string inks;
        for (int row = first; row < first + lines; ++row) inks += InkOf(g, image, row);
        return inks;
    }

    std::vector<std::shared_ptr<int>> counts_;
};

TEST_F(Navigation, RowsAreRedAndBlueByRecordNumberInEveryGrid) {
    // A user with many tables; dbgrdh1 and dbgrdh2 show their current row
    // selected, in red text as well.
    Form1->qry1->SetRecNo(RecNoOf(Form1->qry1, "用户"_a, "ZHDEMO"));
    Form1->dbgrdh1CellClick(nullptr);
    for (TDBGridEh* g : {Form1->dbgrdh1, Form1->dbgrdh2, Form1->dbgrdh3, Form1->dbgrdh4}) {
        SCOPED_TRACE(g->Name());
        ASSERT_GE(View(g)->model()->rowCount(), 3);
        EXPECT_EQ(FirstLines(g, 3), "RBR");
    }
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const QImage users = Grab(Form1->dbgrdh1);
    const int selected = Form1->qry1->RecNo() - 1;  // ZHDEMO, the third
    const QPoint corner = CellRect(Form1->dbgrdh1, selected, 0).topLeft() +
                          View(Form1->dbgrdh1)->viewport()->geometry().topLeft() + QPoint(1, 1);
    EXPECT_EQ(QColor(users.pixel(corner)), highlight);
    EXPECT_EQ(InkOf(Form1->dbgrdh1, users, selected), 'R');
    Form1->qry1->Next();
    EXPECT_EQ(InkOf(Form1->dbgrdh1, Grab(Form1->dbgrdh1), selected + 1), 'B');

    // Scrolled by one row, every line on screen changes colour.
    TDBGridEh* data = Form1->dbgrdh4;
    View(data)->verticalScrollBar()->setValue(1);
    ASSERT_EQ(View(data)->rowAt(0), 1);
    EXPECT_EQ(FirstLines(data, 4, 1), "BRBR");

    // While a row is inserted every row is red, the new one included.
    data->SetReadOnly(false);
    Form1->qry4->Append();
    QApplication::processEvents();
    View(data)->verticalScrollBar()->setValue(View(data)->verticalScrollBar()->maximum());
    const int added = View(data)->model()->rowCount() - 1;
    ASSERT_EQ(added, Form1->qry4->RecordCount());
    EXPECT_EQ(FirstLines(data, 3, added - 3), "RRR");  // the new row has no text yet
    Form1->qry4->Cancel();
    data->SetReadOnly(true);

    // A closed query draws no data cell.
    Form1->qry4->Close();
    View(data)->verticalScrollBar()->setValue(0);
    const QImage closed = Grab(data);
    for (int y = 0; y < closed.height(); ++y) {
        for (int x = 0; x < closed.width(); ++x) {
            const QRgb p = closed.pixel(x, y);
            ASSERT_FALSE((qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110) ||
                         (qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110))
                << x << "," << y;
        }
    }
}

TEST_F(Navigation, TheFiveKeysRunTheClickActionWithAnyModifiersOtherKeysNothing) {
    TDBGridEh* users = Form1->dbgrdh1;
    int* runs = CountClicks(users);
    Focus(users);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool runs;
        int recno;  // qry1's row afterwards
    } cases[] = {
        {Qt::Key_Up, Qt::NoModifier, true, 1},  // already on the first row
        {Qt::Key_Down, Qt::NoModifier, true, 2},
        {Qt::Key_Up, Qt::ControlModifier, true, 1},
        {Qt::Key_PageDown, Qt::NoModifier, true, 4},
        {Qt::Key_PageDown, Qt::NoModifier, true, 4},  // already on the last page
        {Qt::Key_PageUp, Qt::ShiftModifier, true, 1},
        {Qt::Key_Down, Qt::AltModifier, true, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, true, 4},
        {Qt::Key_Tab, Qt::NoModifier, true, 4},  // one column, last row: stays
        {Qt::Key_Backtab, Qt::ShiftModifier, true, 3},
        {Qt::Key_Home, Qt::NoModifier, false, 3},
        {Qt::Key_End, Qt::NoModifier, false, 3},
        {Qt::Key_Left, Qt::NoModifier, false, 3},
        {Qt::Key_Right, Qt::NoModifier, false, 3},
        {Qt::Key_Return, Qt::NoModifier, false, 3},
        {Qt::Key_Escape, Qt::NoModifier, false, 3},
        {Qt::Key_Home, Qt::ControlModifier, false, 1},  // moved, but no action
        {Qt::Key_A, Qt::NoModifier, false, 1},
    };
    const AnsiString marker = "not run";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " mods " << c.mods);
        Form1->qry2->SetSQL(marker);
        const int before = *runs;
        Key(c.key, c.mods);
        EXPECT_EQ(*runs - before, c.runs ? 1 : 0);
        EXPECT_EQ(Form1->qry1->RecNo(), c.recno);
        // The user click lists the tables of the row reached; nothing else runs.
        EXPECT_EQ(Form1->qry2->SQL(), c.runs ? TableListQuery(Owners()[c.recno - 1]) : marker);
    }

    // A key held down moves on every repeat and runs the action once, at the release.
    const int before = *runs;
    QWindow* window = vcl::WidgetOf(Form1)->windowHandle();
    for (int i = 0; i < 3; ++i) QTest::keyPress(window, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(*runs, before);
    QTest::keyRelease(window, Qt::Key_Down);
    WaitForKeyUps();
    EXPECT_EQ(*runs, before + 1);
    EXPECT_EQ(Form1->qry1->RecNo(), 4);
    EXPECT_EQ(Form1->qry2->SQL(), TableListQuery(Owners()[3]));

    // The user-tables grid's keys reach whatever its cell click is bound to.
    Form1->qry1->SetRecNo(RecNoOf(Form1->qry1, "用户"_a, "ZHDEMO"));
    Form1->dbgrdh1CellClick(nullptr);
    int* table_runs = CountClicks(Form1->dbgrdh2);
    Focus(Form1->dbgrdh2);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    EXPECT_EQ(*table_runs, 1);
    EXPECT_EQ(Form1->qry2->RecNo(), 2);
}

TEST_F(Navigation, TabAcrossTheFavouritesColumnsAndIntoAGridFromAnotherControl) {
    int* user_runs = CountClicks(Form1->dbgrdh1);
    int* favourite_runs = CountClicks(Form1->dbgrdh3);
    TDBGridEh* favourites = Form1->dbgrdh3;
    ASSERT_EQ(favourites->Columns().Count(), 2);
    const std::vector<AnsiString> texts = Column(Form1->qry3, "常用数据表"_a);

    // Shift+Tab from the button lands in the favourites grid: one run there.
    Focus(Form1->btn1);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(vcl::ControlOf(QApplication::focusWidget()), favourites);
    EXPECT_EQ(*favourite_runs, 1);
    EXPECT_EQ(*user_runs, 0);
    EXPECT_EQ(favourites->SelectedIndex(), 0);

    Form1->qry4->Close();
    Key(Qt::Key_Tab);  // to the ID column of the same row: the same favourite again
    EXPECT_EQ(favourites->SelectedIndex(), 1);
    EXPECT_EQ(Form1->qry3->RecNo(), 1);
    EXPECT_EQ(*favourite_runs, 2);
    EXPECT_TRUE(Form1->qry4->Active());
    EXPECT_EQ(Form1->grp1->Caption(), "数据表："_a + texts[0]);
    Key(Qt::Key_Tab);  // on to the next row
    EXPECT_EQ(favourites->SelectedIndex(), 0);
    EXPECT_EQ(Form1->qry3->RecNo(), 2);
    EXPECT_EQ(*favourite_runs, 3);
    EXPECT_EQ(Form1->grp1->Caption(), "数据表："_a + texts[1]);

    // Tab from the interval field into the data grid: it has no action.
    Focus(Form1->lbledt6);
    Key(Qt::Key_Tab);
    EXPECT_EQ(vcl::ControlOf(QApplication::focusWidget()), Form1->dbgrdh4);
    EXPECT_EQ(*favourite_runs, 3);
    EXPECT_EQ(*user_runs, 0);
}

TEST_F(Navigation, MouseReleasesOutsideTheDataCellsAndOtherButtonsRunNothing) {
    TDBGridEh* users = Form1->dbgrdh1;
    int* runs = CountClicks(users);
    QWidget* viewport = View(users)->viewport();
    const QPoint first = CellRect(users, 0, 0).center();
    const QPoint below_last(first.x(), CellRect(users, 3, 0).bottom() + 10);
    ASSERT_LT(below_last.y(), viewport->height());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below_last);
    QTest::mouseClick(viewport, Qt::RightButton, {}, CellRect(users, 2, 0).center());
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, CellRect(users, 2, 0).center());
    QHeaderView* titles = View(users)->horizontalHeader();
    QHeaderView* indicator = View(users)->verticalHeader();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(20, titles->height() / 2));
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                      QPoint(indicator->width() / 2, first.y()));
    QApplication::processEvents();
    EXPECT_EQ(*runs, 0);
    EXPECT_EQ(Form1->qry1->RecNo(), 1);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, CellRect(users, 1, 0).center());
    EXPECT_EQ(*runs, 1);
}

TEST_F(Navigation, UserClickListsThatUsersTablesWithTheFirstCurrent) {
    TDBGridEh* users = Form1->dbgrdh1;
    const AnsiString data_sql = Form1->qry4->SQL();
    const AnsiString caption = Form1->grp1->Caption();
    const int other = RecNoOf(Form1->qry1, "用户"_a, "MVQN572906004387");
    ASSERT_GT(other, 1);
    ClickRow(users, other);
    EXPECT_EQ(Form1->qry2->SQL(), TableListQuery("MVQN572906004387"));
    EXPECT_EQ(Column(Form1->qry2, "用户表"_a),
              (std::vector<AnsiString>{"KJASSISTANTREF", "KJBASEUNITACCOUNT", "KJBASEUNITINFO"}));
    EXPECT_EQ(Form1->qry2->RecNo(), 1);
    EXPECT_EQ(View(Form1->dbgrdh2)->model()->rowCount(), 3);

    // The same user again runs the query again: the first table is current again.
    Form1->qry2->SetRecNo(3);
    ClickRow(users, other);
    EXPECT_EQ(Form1->qry2->RecNo(), 1);
    EXPECT_EQ(Form1->qry4->SQL(), data_sql);
    EXPECT_TRUE(Form1->qry4->Active());
    EXPECT_EQ(Form1->grp1->Caption(), caption);

    // A user without tables: an empty list; the data grid and caption stay.
    ClickRow(users, RecNoOf(Form1->qry1, "用户"_a, "ZHEMPTY"));
    EXPECT_TRUE(Form1->qry2->Active());
    EXPECT_EQ(Form1->qry2->RecordCount(), 0);
    EXPECT_EQ(View(Form1->dbgrdh2)->model()->rowCount(), 0);
    EXPECT_TRUE(Form1->qry4->Active());
    EXPECT_EQ(Form1->qry4->SQL(), data_sql);
    EXPECT_EQ(Form1->grp1->Caption(), caption);

    // An owner that cannot be read (the users list closed) leaves the list as it was.
    Form1->qry1->Close();
    const AnsiString empty_list = Form1->qry2->SQL();
    Form1->dbgrdh1CellClick(nullptr);
    EXPECT_EQ(Form1->qry2->SQL(), empty_list);
    EXPECT_TRUE(Form1->qry2->Active());
    Form1->qry1->Open();

    // A table list query that fails leaves the list closed and its grid empty.
    Form1->qry2->Close();
    Form1->qry2->SetConnectionString(
        OdbcConnectionString(server_.password + "x", server_.user, server_.sid));
    ClickRow(users, 1);
    EXPECT_EQ(Form1->qry2->SQL(), TableListQuery(Owners()[0]));
    EXPECT_FALSE(Form1->qry2->Active());
    EXPECT_EQ(View(Form1->dbgrdh2)->model()->rowCount(), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Navigation, FavouritesClickOpensTheTableAndNamesItMissingTablesEmptyTheGrid) {
    TDBGridEh* favourites = Form1->dbgrdh3;
    const std::vector<AnsiString> texts = Column(Form1->qry3, "常用数据表"_a);
    const int second = RecNoOf(Form1->qry3, "常用数据表"_a, "MVQN572906004387.KJBASEUNITINFO");
    ClickRow(favourites, second);
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM MVQN572906004387.KJBASEUNITINFO");
    EXPECT_TRUE(Form1->qry4->Active());
    EXPECT_GT(View(Form1->dbgrdh4)->model()->rowCount(), 0);
    EXPECT_EQ(Form1->grp1->Caption(), "数据表：MVQN572906004387.KJBASEUNITINFO"_a);

    // A missing table: the grid is empty, the caption and read-only setting stay.
    for (bool read_only : {true, false}) {
        SCOPED_TRACE(read_only);
        Form1->dbgrdh4->SetReadOnly(read_only);
        ClickRow(favourites, RecNoOf(Form1->qry3, "常用数据表"_a, kMissing));
        EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM " + kMissing);
        EXPECT_FALSE(Form1->qry4->Active());
        EXPECT_EQ(View(Form1->dbgrdh4)->model()->rowCount(), 0);
        EXPECT_EQ(Form1->grp1->Caption(), "数据表：MVQN572906004387.KJBASEUNITINFO"_a);
        EXPECT_EQ(Form1->dbgrdh4->ReadOnly(), read_only);
    }
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
