// Input: the cell click on a left release over a data cell, key-up after the
// key-down's navigation, the find dialog, and editing in a writable grid.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "GridFixture.h"

namespace {

using GridInput = GridTest;

// The press at view row 2 already made record 3 current, so the handler reads RecNo 3; CellCentre
// takes the zero-based view row, then the column, as the expected {3, 1} and SelectedIndex 1 show.
TEST_F(GridInput, CellClickOnlyOnLeftReleaseOverADataCellAfterThePressMovedTheRow) {
    MakeRows(3);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    std::vector<std::pair<int, int>> clicks;  // (RecNo in the handler, column)
    // The handler stores the query's RecNo at the moment the event is raised, so each entry shows
    // where the row stood when the click ran, not where it ended.
    form->on_click = [&](TColumnEh* column) {
        clicks.push_back({form->qry1->RecNo(), column->Index()});
    };
    QWidget* vp = Viewport(g);
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCentre(g, 2, 1));
    ASSERT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(g->SelectedIndex(), 1);

    // A press alone moves the row; the event waits for the release.
    QTest::mousePress(vp, Qt::LeftButton, {}, CellCentre(g, 1, 0));
    // After the press alone, RecNo is already 2 while clicks still holds only the first entry; the
    // second entry appears only with the release.
    EXPECT_EQ(form->qry1->RecNo(), 2);
    EXPECT_EQ(clicks.size(), 1u);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, CellCentre(g, 1, 0));
    EXPECT_EQ(clicks.back(), (std::pair<int, int>{2, 0}));

    // From here on, no action may raise the click: a left click under the rows, right and middle
    // clicks on a cell, clicks on both headers, and a drag that starts off the data.
    clicks.clear();
    // below_last keeps the first column's x and lies 60 pixels under the centre of the third, last
    // row.
    const QPoint below_last(CellCentre(g, 0, 0).x(), CellCentre(g, 2, 0).y() + 60);
    QTest::mouseClick(vp, Qt::LeftButton, {}, below_last);
    QTest::mouseClick(vp, Qt::RightButton, {}, CellCentre(g, 0, 0));
    QTest::mouseClick(vp, Qt::MiddleButton, {}, CellCentre(g, 0, 0));
    QHeaderView* titles = View(g)->horizontalHeader();
    QHeaderView* indicator = View(g)->verticalHeader();
    // The title click goes to the horizontal header's own viewport, not the grid's viewport, at x
    // = 20 inside the first title.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(20, titles->height() / 2));
    // The vertical header is the row indicator, clicked level with view row 0; a click there must
    // neither raise the event nor, as the final RecNo check shows, move the row.
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                      QPoint(indicator->width() / 2, CellCentre(g, 0, 0).y()));
    // Pressed below the last record, released over a cell.
    QTest::mousePress(vp, Qt::LeftButton, {}, below_last);
    // The release lands on cell (0, 0), but the press did not, so this drag must not count as a
    // cell click either.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, CellCentre(g, 0, 0));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(form->qry1->RecNo(), 2);  // right and middle buttons moved nothing
}

TEST_F(GridInput, KeyUpComesAfterTheKeyDownNavigation) {
    MakeRows(60);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    g->SetFocus();
    // Seen holds what the key-up handler observed: the virtual key, the current record, the
    // selected column and whether Shift was held.
    struct Seen {
        Word key;
        int recno;
        int column;
        bool shift;
    };
    std::vector<Seen> seen;
    form->on_key_up = [&](Word key, TShiftState shift) {
        // QTest presses and releases the modifier keys too: those are not looked at.
        if (key == VK_SHIFT || key == VK_CONTROL) return;
        seen.push_back({key, form->qry1->RecNo(), g->SelectedIndex(), shift.Contains(ssShift)});
    };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(View(g), key, mods);
        // With no key-up seen, press returns a value-initialised Seen (key 0, record 0, column 0),
        // so a lost key-up fails on every field instead of reading back() of an empty vector.
        return seen.empty() ? Seen{} : seen.back();
    };
    // page is the number of whole rows in the viewport; with a 300-pixel viewport and 20-pixel
    // rows it is 15, and PageDown from record 1 must reach record 16.
    const int page = View(g)->viewport()->height() / View(g)->RowHeight();
    ASSERT_GT(page, 5);

    // One key press, the virtual key the handler must report for it, and the record and column
    // expected inside that key-up; each step starts where the previous one stopped, so their order
    // matters.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Word vk;
        int recno;
        int column;
    };
    // Traced: Tab from record 1 column 1 wraps to record 2 column 0, so the grid has two columns;
    // Backtab with Shift still reports VK_TAB and goes back to record 1 column 1; Ctrl+Down and
    // Ctrl+End keep the column, Ctrl+Home resets it to 0; the last four keys move nothing.
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, VK_DOWN, 2, 0},
        {Qt::Key_Up, Qt::NoModifier, VK_UP, 1, 0},
        {Qt::Key_Up, Qt::NoModifier, VK_UP, 1, 0},  // already on the first row
        {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, 1 + page, 0},
        {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR, 1, 0},
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB, 1, 1},
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB, 2, 0},  // last column: on to the next row
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB, 1, 1},
        {Qt::Key_Down, Qt::ControlModifier, VK_DOWN, 2, 1},
        {Qt::Key_End, Qt::ControlModifier, VK_END, 60, 1},
        {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, 60, 1},  // last page
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB, 60, 1},        // last cell of the last row
        {Qt::Key_Home, Qt::ControlModifier, VK_HOME, 1, 0},
        {Qt::Key_Return, Qt::NoModifier, VK_RETURN, 1, 0},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, 1, 0},
        {Qt::Key_A, Qt::NoModifier, 'A', 1, 0},
        {Qt::Key_7, Qt::NoModifier, '7', 1, 0},
    };
    for (const Step& step : steps) {
        const Seen s = press(step.key, step.mods);
        // The streamed vk names the failing key; keys that occur more than once, such as VK_TAB,
        // are told apart by the order of the failures.
        EXPECT_EQ(s.key, step.vk) << step.vk;
        EXPECT_EQ(s.recno, step.recno) << step.vk;
        EXPECT_EQ(s.column, step.column) << step.vk;
    }
    // The handler drops only Shift and Control, so one entry per step means each main key raised
    // exactly one key-up.
    EXPECT_EQ(seen.size(), std::size(steps));
    // Index 7 is the Backtab step, the only one sent with ShiftModifier.
    EXPECT_TRUE(seen[7].shift);
    EXPECT_EQ(vcl::ControlOf(QApplication::focusWidget()), g);  // Tab stayed inside the grid

    // A key held down moves once per repeat and is released once.
    seen.clear();
    // Three presses with no release in between start from record 1, where Ctrl+Home and the keys
    // that move nothing left the row, and must reach record 4.
    for (int i = 0; i < 3; ++i) QTest::keyPress(View(g), Qt::Key_Down);
    // The final true marks this release as auto-repeat; such a release must not reach on_key_up,
    // which the empty seen confirms.
    QKeyEvent repeat_release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(View(g), &repeat_release);
    EXPECT_TRUE(seen.empty());
    // Only the real release raises on_key_up, once, with the row already at record 4.
    QTest::keyRelease(View(g), Qt::Key_Down);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].recno, 4);
}

TEST_F(GridInput, CtrlFOpensTheFindDialogThatMovesToTheNextMatch) {
    MakeRows(30);
    // Two rows get NEEDLE in upper case, so the lower-case search below also shows that find
    // ignores case.
    Exec("update t set name = 'xxNEEDLEyy' where id in (7, 21)");
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    g->SetFocus();
    // Ctrl+F builds the dialog as a child of the view, found by its object name; isVisible proves
    // it was opened and not only created.
    QTest::keyClick(View(g), Qt::Key_F, Qt::ControlModifier);
    QDialog* dialog = View(g)->findChild<QDialog*>("FindDialog");
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->findChild<QLineEdit*>("FindText")->setText("needle");
    auto* next = dialog->findChild<QPushButton*>("FindNext");
    // Searching from record 1, the first match is record 7 in column 0, the name column; the
    // second click goes on past 7 to 21 instead of matching 7 again.
    next->click();
    EXPECT_EQ(form->qry1->RecNo(), 7);
    EXPECT_EQ(g->SelectedIndex(), 0);
    next->click();
    EXPECT_EQ(form->qry1->RecNo(), 21);
    dialog->findChild<QLineEdit*>("FindText")->setText("300");  // the n of row 30
    next->click();
    EXPECT_EQ(form->qry1->RecNo(), 30);
    // A match in another column moves the selection too: column 1 holds n.
    EXPECT_EQ(g->SelectedIndex(), 1);
    dialog->findChild<QLineEdit*>("FindText")->setText("absent");
    // A search with no match leaves the record where the last match put it.
    next->click();
    EXPECT_EQ(form->qry1->RecNo(), 30);
}

TEST_F(GridInput, FindNeverMatchesTheTrailByteOfADoubleByteCharacter) {
    MakeRows(12);
    // 盇 is B1 41 and 盿 B1 61: their trail bytes look like "A" and "a".
    Exec("update t set name = 'x盇y盿z' where id = 4"_a);
    Exec("update t set name = 'qaq' where id = 9");
    Exec("update t set name = '盇a' where id = 11"_a);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    View(g)->OpenFindDialog();
    QDialog* dialog = View(g)->FindDialog();
    const struct {
        const char* text;
        int row;
    } steps[] = {{"A", 9}, {"a", 9}, {"盇A", 11}, {"y盿", 4}, {"盿Z", 4}};
    for (const auto& step : steps) {
        // Each step starts its search from record 1, whatever record the previous step reached.
        form->qry1->First();
        dialog->findChild<QLineEdit*>("FindText")->setText(QString::fromUtf8(step.text));
        dialog->findChild<QPushButton*>("FindNext")->click();
        EXPECT_EQ(form->qry1->RecNo(), step.row) << step.text;
    }
}

class GridWritable : public GridTest {
  protected:
    // A separate query on the same connection string reads the table itself, ordered by id, so the
    // result shows what was posted and not what the grid's dataset holds.
    std::vector<AnsiString> StoredNames() {
        TADOQuery q;
        q.SetConnectionString(ConnectionString());
        q.SetSQL("select name from t order by id");
        q.Open();
        std::vector<AnsiString> names;
        for (q.First(); !q.Eof(); q.Next()) names.push_back(q.Fields(0)->AsString());
        return names;
    }
    // Opens the current cell's editor with F2 and types text; returns the editor.
    QWidget* Type(TDBGridEh* g, const QString& text) {
        QTest::keyClick(View(g), Qt::Key_F2);
        // The editor is the index widget at the current cell; when F2 opened none, the failure is
        // recorded and the view is returned so the caller's keyClick still has a target.
        auto* editor = qobject_cast<QLineEdit*>(View(g)->indexWidget(View(g)->currentIndex()));
        EXPECT_TRUE(editor);
        if (!editor) return View(g);
        // selectAll makes the insert replace the cell's text instead of adding to it.
        editor->selectAll();
        editor->insert(text);
        return editor;
    }
};

TEST_F(GridWritable, EditingPostsOnEnterAndOnRowChange) {
    MakeRows(3);
    OpenQuery("select id, name from t order by id");
    ShowForm();
    TDBGridEh* g = form->dbgrdh4;
    // F2 opens an editor only once ReadOnly is false; column 1 is name.
    g->SetReadOnly(false);
    g->SetFocus();
    g->SetSelectedIndex(1);
    // Return in the editor posts the edit: the dataset is back in dsBrowse and the table already
    // holds alpha.
    QTest::keyClick(Type(g, "alpha"), Qt::Key_Return);
    EXPECT_EQ(form->qry1->State(), dsBrowse);
    EXPECT_EQ(StoredNames(), (std::vector<AnsiString>{"alpha", "r2", "r3"}));

    QTest::keyClick(View(g), Qt::Key_Down);
    // Down pressed inside the editor moves from record 2 to record 3 and posts the pending change
    // on the way, as RecNo 3 and the stored 数据 show.
    QTest::keyClick(Type(g, QString::fromUtf8("数据")), Qt::Key_Down);  // leaving the row posts
    EXPECT_EQ(form->qry1->RecNo(), 3);
    EXPECT_EQ(StoredNames(), (std::vector<AnsiString>{"alpha", "数据"_a, "r3"}));
}

TEST_F(GridWritable, InsertAndDownBelowTheLastRowAppendCtrlDeleteAsksFirst) {
    MakeRows(2);
    OpenQuery("select id, name from t order by id");
    ShowForm();
    TDBGridEh* g = form->dbgrdh4;
    g->SetReadOnly(false);
    g->SetFocus();
    std::vector<int> recnos;
    // Records the RecNo current during each cell paint of this grid only; the form's other grids
    // also raise on_draw.
    form->on_draw = [&](TDBGridEh* grid, const TRect&, TColumnEh*, TGridDrawState) {
        if (grid == g) recnos.push_back(form->qry1->RecNo());
    };

    QTest::keyClick(View(g), Qt::Key_Down);
    // From record 2 of 2, the second Down goes past the end: the dataset enters dsInsert and the
    // model gains a third row.
    QTest::keyClick(View(g), Qt::Key_Down);  // below the last row: a new row
    EXPECT_EQ(form->qry1->State(), dsInsert);
    EXPECT_EQ(View(g)->model()->rowCount(), 3);
    Grab(g);
    ASSERT_FALSE(recnos.empty());
    for (int n : recnos) EXPECT_EQ(n, -1);  // every row drawn while inserting
    QTest::keyClick(View(g), Qt::Key_Up);   // an untouched new row is dropped
    EXPECT_EQ(form->qry1->State(), dsBrowse);
    EXPECT_EQ(form->qry1->RecNo(), 2);
    // The model is expected to lose the dropped row only once pending events have run.
    QApplication::processEvents();
    EXPECT_EQ(View(g)->model()->rowCount(), 2);

    // Insert opens a new record; column 0 takes id 9, Tab moves the editor to column 1, and Return
    // posts the record.
    QTest::keyClick(View(g), Qt::Key_Insert);
    EXPECT_EQ(form->qry1->State(), dsInsert);
    g->SetSelectedIndex(0);
    QTest::keyClick(Type(g, "9"), Qt::Key_Tab);
    EXPECT_EQ(g->SelectedIndex(), 1);
    QTest::keyClick(Type(g, "new"), Qt::Key_Return);
    // The list is ordered by id, so the new row with id 9 comes last.
    EXPECT_EQ(StoredNames(), (std::vector<AnsiString>{"r1", "r2", "new"}));

    std::vector<AnsiString> asked;
    bool answer = false;
    // The hook stands in for the confirmation box: it records each prompt and returns answer,
    // false at first so the first Ctrl+Delete is cancelled.
    grid::SetConfirmHook([&](const AnsiString& text) {
        asked.push_back(text);
        return answer;
    });
    QTest::keyClick(View(g), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(StoredNames().size(), 3u);  // cancelled
    answer = true;
    QTest::keyClick(View(g), Qt::Key_Delete, Qt::ControlModifier);
    // Both presses asked the same question; the second, answered true, removed the current record,
    // the new one with id 9.
    EXPECT_EQ(asked, (std::vector<AnsiString>{"Delete record?", "Delete record?"}));
    EXPECT_EQ(StoredNames(), (std::vector<AnsiString>{"r1", "r2"}));
    EXPECT_TRUE(boxes.empty());

    // Read-only again: no more changes.
    g->SetReadOnly(true);
    // With ReadOnly set again, Ctrl+Delete no longer asks (asked stays at 2) and Insert leaves the
    // dataset in dsBrowse.
    QTest::keyClick(View(g), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(View(g), Qt::Key_Insert);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(form->qry1->State(), dsBrowse);
}

}  // namespace
