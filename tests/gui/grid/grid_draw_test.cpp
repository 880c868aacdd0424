// Drawing: the default data-cell drawing's offsets and alignment, the drawing
// event with the drawn row active, row colouring by record number, and the
// selection kept or hidden while another control has the focus.
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <map>

#include "GridFixture.h"

namespace {

using GridDraw = GridTest;

// The row colouring a drawing handler does: red for odd record numbers and -1,
// blue for even ones.
void ColourByRecNo(TDBGridEh* grid, TDataSet* dataset, const TRect& rect, TColumnEh* column,
                   TGridDrawState state) {
    grid->Canvas()->Font().SetColor(dataset->RecNo() % 2 != 0 ? clRed : clBlue);
    grid->DefaultDrawDataCell(rect, column->Field(), state);
}

TEST_F(GridDraw, DefaultDrawingFillsAndPlacesTextByAlignment) {
    MakeRows(3);
    OpenQuery("select name, n from t order by id");
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    std::map<std::pair<int, int>, TRect> rects;  // (RecNo, column) -> rect
    form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh* column, TGridDrawState) {
        if (grid != g) return;
        rects[{form->qry1->RecNo(), column->Index()}] = rect;
        grid->Canvas()->Brush().SetColor(clYellow);
        grid->Canvas()->Font().SetColor(clRed);
        grid->Canvas()->Font().SetStyle({fsBold});
        grid->DefaultDrawDataCell(rect, column->Field(), {});
    };
    const QImage image = Grab(g);
    ASSERT_TRUE(rects.count({2, 0}) && rects.count({2, 1}));

    TFont bold;
    bold.SetStyle({fsBold});
    const QFont font = grid::ToQFont(bold);
    const QFontMetrics fm(font);
    // Where the same text lands when written with its top-left corner at (x, y).
    auto reference = [&](const TRect& r, const QString& text, int x, int y) {
        QImage ref(image.size(), QImage::Format_RGB32);
        ref.fill(Qt::yellow);
        QPainter p(&ref);
        p.setFont(font);
        p.setPen(Qt::red);
        p.drawText(QPoint(x, y + fm.ascent()), text);
        p.end();
        return FindInk(ref, r, IsReddish);
    };
    auto expect_same = [](const InkBounds& got, const InkBounds& want) {
        ASSERT_FALSE(got.Empty());
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(got.bottom, want.bottom);
    };
    // Row 2 is not the current one, so its cells are not highlighted.
    const TRect left = rects[{2, 0}];  // "r2", a text: left-aligned
    expect_same(FindInk(image, left, IsReddish),
                reference(left, "r2", left.Left + 2, left.Top + 2));
    const TRect right = rects[{2, 1}];  // 20, a number: right-aligned
    expect_same(
        FindInk(image, right, IsReddish),
        reference(right, "20", right.Right - 3 - fm.horizontalAdvance("20"), right.Top + 2));
    // And not one pixel elsewhere: the offsets are the ones that matter.
    EXPECT_NE(
        FindInk(image, right, IsReddish).left,
        reference(right, "20", right.Right - 2 - fm.horizontalAdvance("20"), right.Top + 2).left);

    // The whole cell was filled with the brush before the text.
    EXPECT_EQ(image.pixel(left.Left, left.Top), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(right.Right - 1, right.Bottom - 1), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(right.Left + 1, right.Bottom - 1), qRgb(255, 255, 0));
}

TEST_F(GridDraw, WithoutFieldTheDefaultDrawingOnlyFills) {
    MakeRows(1);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh1;
    TRect seen;
    form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh*, TGridDrawState) {
        if (grid != g) return;
        seen = rect;
        grid->Canvas()->Brush().SetColor(clLime);
        grid->Canvas()->Font().SetColor(clRed);
        grid->DefaultDrawDataCell(rect, nullptr, {});
    };
    const QImage image = Grab(g);
    EXPECT_TRUE(FindInk(image, seen, IsReddish).Empty());
    EXPECT_EQ(image.pixel(seen.Left + 3, seen.Top + 5), qRgb(0, 255, 0));
}

TEST_F(GridDraw, DrawingEventSeesEachDrawnRowAndColoursRowsByRecordNumber) {
    MakeRows(40);
    OpenQuery();
    form->qry1->SetRecNo(3);
    ShowForm();
    TDBGridEh* g = form->dbgrdh4;
    std::map<int, int> calls_by_recno;
    int current_during_event = -2;
    form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh* column,
                        TGridDrawState state) {
        if (grid != g) return;
        ++calls_by_recno[form->qry1->RecNo()];
        // The drawn row's texts, not the current row's.
        EXPECT_EQ(column->Field()->DisplayText(), column->Index() == 0
                                                      ? "r" + std::to_string(form->qry1->RecNo())
                                                      : std::to_string(10 * form->qry1->RecNo()));
        current_during_event = form->qry1->CurrentRow();
        ColourByRecNo(grid, form->qry1, rect, column, state);
    };
    QImage image = Grab(g);
    EXPECT_EQ(form->qry1->RecNo(), 3);
    EXPECT_EQ(current_during_event, 2);
    ASSERT_GE(calls_by_recno.size(), 10u);
    EXPECT_EQ(calls_by_recno.begin()->first, 1);
    for (const auto& [recno, calls] : calls_by_recno) EXPECT_EQ(calls, 2) << recno;
    EXPECT_LT(calls_by_recno.rbegin()->first, 40);  // only rows on screen are read

    auto colour_at = [&](const QImage& img, int row) {
        const QRect cell = View(g)->visualRect(View(g)->model()->index(row, 0));
        const TRect r{cell.left() + View(g)->ViewportOffset().x(),
                      cell.top() + View(g)->ViewportOffset().y(),
                      cell.right() + 1 + View(g)->ViewportOffset().x(),
                      cell.bottom() + 1 + View(g)->ViewportOffset().y()};
        if (!FindInk(img, r, IsReddish).Empty()) return 'R';
        if (!FindInk(img, r, IsBluish).Empty()) return 'B';
        return '-';
    };
    // Row 3 is current but dbgrdh4 is not focused: no highlight, red like row 1.
    EXPECT_EQ(std::string({colour_at(image, 0), colour_at(image, 1), colour_at(image, 2),
                           colour_at(image, 3)}),
              "RBRB");

    // Colours belong to rows: scrolled by one, every screen line changes colour.
    View(g)->verticalScrollBar()->setValue(1);
    image = Grab(g);
    const int top_row = View(g)->rowAt(0);
    EXPECT_EQ(top_row, 1);
    EXPECT_EQ(colour_at(image, top_row), 'B');
    EXPECT_EQ(colour_at(image, top_row + 1), 'R');
}

TEST_F(GridDraw, ClosedOrEmptyDatasetDrawsNoDataCell) {
    Exec("create table t (id integer primary key, name varchar(20), n integer)");
    ShowForm();
    int calls = 0;
    form->on_draw = [&](TDBGridEh*, const TRect&, TColumnEh*, TGridDrawState) { ++calls; };
    Grab(form->dbgrdh1);
    OpenQuery();
    Grab(form->dbgrdh1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(form->dbgrdh1->Columns().Count(), 2);
}

TEST_F(GridDraw, SelectionKeptOrHiddenWhileAnotherControlHasFocus) {
    MakeRows(5);
    OpenQuery();
    ShowForm();
    std::map<TDBGridEh*, TGridDrawState> current_state;
    form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh* column,
                        TGridDrawState state) {
        if (form->qry1->RecNo() == 1 && column->Index() == 0) current_state[grid] = state;
        ColourByRecNo(grid, form->qry1, rect, column, state);
    };
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    auto background = [&](TDBGridEh* g) {
        const QImage image = Grab(g);
        const QRect cell = View(g)->visualRect(View(g)->model()->index(0, 0));
        const QPoint p = cell.topLeft() + View(g)->ViewportOffset() + QPoint(1, 1);
        return QColor(image.pixel(p));
    };

    form->edt1->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(background(form->dbgrdh1), highlight);  // dgAlwaysShowSelection
    EXPECT_NE(background(form->dbgrdh4), highlight);  // the library's default
    EXPECT_TRUE(current_state[form->dbgrdh1] == TGridDrawState{gdSelected});
    EXPECT_TRUE(current_state[form->dbgrdh4].Empty());

    form->dbgrdh4->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(background(form->dbgrdh4), highlight);
    EXPECT_TRUE(current_state[form->dbgrdh4] == (TGridDrawState{gdSelected, gdFocused}));
}

// The grid's own drawing of a cell shows under whatever a handler leaves of it,
// in the grid's font, whatever the handler set; a fill of the whole cell covers it.
TEST_F(GridDraw, GridsOwnDrawingShowsUnderWhatTheHandlerLeaves) {
    MakeRows(3);
    OpenQuery();
    ShowForm();
    TDBGridEh* g = form->dbgrdh4;
    auto is_dark = [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; };
    struct Case {
        const char* what;
        std::function<void(TCanvas*, const TRect&)> draw;
        bool own_text, red_text, lime;
    } cases[] = {
        {"draws nothing", [](TCanvas*, const TRect&) {}, true, false, false},
        {"writes only",
         [](TCanvas* c, const TRect& r) {
             c->Font().SetColor(clRed);
             c->Brush().SetColor(clLime);
             c->TextRect(r, r.Left + 40, r.Top + 2, "x");
         },
         true, true, false},
        {"fills a part",
         [](TCanvas* c, const TRect& r) {
             c->Brush().SetColor(clLime);
             c->FillRect({r.Left + 30, r.Top, r.Right, r.Bottom});
         },
         true, false, true},
        {"fills all",
         [](TCanvas* c, const TRect& r) {
             c->Font().SetColor(clRed);
             c->Brush().SetColor(clLime);
             c->FillRect(r);
         },
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRect cell;
        form->on_draw = [&](TDBGridEh* grid, const TRect& rect, TColumnEh* column, TGridDrawState) {
            if (grid != g || form->qry1->RecNo() != 2 || column->Index() != 0) return;
            cell = rect;
            c.draw(grid->Canvas(), rect);
        };
        View(g)->viewport()->update();
        const QImage image = Grab(g);
        ASSERT_GT(cell.Width(), 30);
        const TRect own{cell.Left, cell.Top, cell.Left + 30, cell.Bottom};  // where "r2" stands
        EXPECT_EQ(!FindInk(image, own, is_dark).Empty(), c.own_text);
        EXPECT_EQ(!FindInk(image, cell, IsReddish).Empty(), c.red_text);
        EXPECT_EQ(image.pixel(cell.Right - 2, cell.Bottom - 2) == qRgb(0, 255, 0), c.lime);
    }
}

}  // namespace
