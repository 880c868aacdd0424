// The indicator column's marks and the key-up of a Tab that moves the focus
// into a grid from another control.
#include <QHeaderView>
#include <QWindow>

#include "GridFixture.h"

namespace {

using GridIndicator = GridTest;

// The shape of the dark ink in one indicator cell: the width of its top,
// middle and bottom lines and how many separate strokes cross the top line.
struct Mark {
    bool any = false;
    int top_width = 0, middle_width = 0, bottom_width = 0, top_strokes = 0;
};

bool IsInk(QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; }

Mark MarkOf(const QImage& image, const QRect& cell) {
    const TRect r{cell.left() + 1, cell.top() + 1, cell.right(), cell.bottom()};
    const InkBounds b = FindInk(image, r, IsInk);
    Mark m;
    if (b.Empty()) return m;
    m.any = true;
    auto width = [&](int y) {
        const InkBounds line = FindInk(image, {r.Left, y, r.Right, y + 1}, IsInk);
        return line.Empty() ? 0 : line.right - line.left + 1;
    };
    m.top_width = width(b.top);
    m.middle_width = width((b.top + b.bottom) / 2);
    m.bottom_width = width(b.bottom);
    for (int x = r.Left; x < r.Right; ++x) {
        if (IsInk(image.pixel(x, b.top)) && !IsInk(image.pixel(x - 1, b.top))) ++m.top_strokes;
    }
    return m;
}

TEST_F(GridIndicator, MarksTheCurrentRowAndItsEditAndInsertStates) {
    MakeRows(3);
    OpenQuery("select id, name from t order by id");
    form->qry1->SetRecNo(2);
    ShowForm();
    TDBGridEh* g = form->dbgrdh4;
    g->SetReadOnly(false);
    QHeaderView* indicator = View(g)->verticalHeader();
    auto marks = [&] {
        QApplication::processEvents();
        const QImage image = indicator->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<Mark> seen;
        for (int row = 0; row < View(g)->model()->rowCount(); ++row) {
            const QRect cell(0, indicator->sectionViewportPosition(row), indicator->width(),
                             indicator->sectionSize(row));
            seen.push_back(MarkOf(image, cell));
        }
        return seen;
    };

    // Browsing: a triangle, widest in the middle, on the current row only.
    std::vector<Mark> seen = marks();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].any);
    EXPECT_FALSE(seen[2].any);
    ASSERT_TRUE(seen[1].any);
    EXPECT_LE(seen[1].top_width, 2);
    EXPECT_GE(seen[1].middle_width, 4);
    EXPECT_LE(seen[1].bottom_width, 2);

    // Editing: an I-beam, a thin stem between two bars.
    form->qry1->Edit();
    seen = marks();
    ASSERT_TRUE(seen[1].any);
    EXPECT_FALSE(seen[0].any || seen[2].any);
    EXPECT_GE(seen[1].top_width, 4);
    EXPECT_EQ(seen[1].middle_width, 1);
    EXPECT_GE(seen[1].bottom_width, 4);
    EXPECT_EQ(seen[1].top_strokes, 1);
    form->qry1->Cancel();

    // Inserting: an asterisk on the new row, its top crossed by three strokes.
    form->qry1->Append();
    seen = marks();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].any || seen[1].any || seen[2].any);
    ASSERT_TRUE(seen[3].any);
    EXPECT_EQ(seen[3].top_strokes, 3);
    EXPECT_GE(seen[3].middle_width, 6);
    form->qry1->Cancel();
    seen = marks();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].any || seen[2].any);
    EXPECT_GE((seen[1].any ? seen[1] : seen[2]).middle_width, 4);  // a triangle again

    // Without dgIndicator there is no column to mark.
    TDBGridOptions options = g->Options();
    options.Exclude(dgIndicator);
    g->SetOptions(options);
    QApplication::processEvents();
    EXPECT_FALSE(indicator->isVisible());
}

TEST_F(GridIndicator, TabIntoTheGridFromAnotherControlIsReleasedInTheGridOnce) {
    MakeRows(3);
    OpenQuery();
    ShowForm();
    std::vector<std::pair<Word, int>> key_ups;  // key, RecNo
    form->on_key_up = [&](Word key, TShiftState) { key_ups.push_back({key, form->qry1->RecNo()}); };
    form->edt1->SetFocus();
    QApplication::processEvents();
    // Through the window, as the keyboard delivers: to whatever has the focus.
    QWindow* window = vcl::WidgetOf(form.get())->windowHandle();
    QTest::keyClick(window, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(vcl::ControlOf(QApplication::focusWidget()), form->dbgrdh1);
    EXPECT_EQ(key_ups, (std::vector<std::pair<Word, int>>{{VK_TAB, 1}}));
    EXPECT_EQ(form->dbgrdh1->SelectedIndex(), 0);  // the press moved the focus, not the cell
}

}  // namespace
