// Drawing: the grid's own painting of a data cell, the column-drawing event
// with the drawn row as the active record, and the default data-cell drawing.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <mutex>

#include "grid/GridView.h"
#include "vcl/Dispatch.h"

namespace {

TRect ToTRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Texts longer than any cell can show are cut before they are measured.
constexpr std::size_t kMaxDrawnBytes = 1024;

}  // namespace

void TDBGridEh::PaintDataCell(const TRect& cell, int row, int col, bool focused) {
    TDataSet* dataset = DataSet();
    if (!dataset) return;
    std::lock_guard lock(dataset->Lock());
    if (row >= dataset->DisplayRowCount() || col >= dataset->FieldCount() ||
        col >= columns_.Count()) {
        canvas_.Brush().SetColor(color_);
        canvas_.FillRect(cell);
        return;
    }
    const bool current = row == dataset->CurrentRow() && col == selected_col_;
    TGridDrawState state;
    if (current && (focused || options_.Contains(dgAlwaysShowSelection))) state << gdSelected;
    if (current && focused) state << gdFocused;
    const bool highlight = state.Contains(gdSelected);
    TColumnEh* column = columns_[col];

    auto prepare = [&] {
        canvas_.Brush().SetColor(highlight ? clHighlight : color_);
        canvas_.Font() = column->Font();
        canvas_.Font().OnChange = nullptr;  // a handler's colour must not repaint
        if (highlight) canvas_.Font().SetColor(clHighlightText);
    };
    TDataSet::ActiveRecordScope scope(*dataset, row);
    if (!OnDrawColumnCell) {
        prepare();
        DefaultDrawColumnCell(cell, col, column, state);
        return;
    }
    // The grid's own drawing of the cell comes first, but is owed rather than
    // done: a handler that fills the whole cell first (as the default data-cell
    // drawing does) would cover it, so it is then never drawn at all. It draws
    // with the grid's choice of font and brush, whatever the handler set.
    struct OwnDrawing {
        TDBGridEh* grid;
        const TRect& cell;
        int col;
        TColumnEh* column;
        TGridDrawState state;
        const decltype(prepare)& reset;
    } own{this, cell, col, column, state, prepare};
    prepare();
    canvas_.Owe(
        cell,
        [](void* context) {
            auto& own = *static_cast<OwnDrawing*>(context);
            TCanvas& canvas = own.grid->canvas_;
            const TFont font = canvas.Font();
            const TColor brush = canvas.Brush().Color();
            own.reset();
            own.grid->DefaultDrawColumnCell(own.cell, own.col, own.column, own.state);
            canvas.Font() = font;
            canvas.Font().OnChange = nullptr;
            canvas.Brush().SetColor(brush);
        },
        &own);
    vcl::Dispatch([&] { OnDrawColumnCell(this, cell, col, column, state); });
    canvas_.Settle();
}

void TDBGridEh::DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column,
                                      TGridDrawState State) {
    DefaultDrawDataCell(Rect, Column ? Column->Field() : nullptr, State);
}

void TDBGridEh::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
    canvas_.FillRect(Rect);
    if (!Field || !canvas_.Drawing()) return;
    AnsiString text = Field->DisplayText();
    const TAlignment alignment = Field->Alignment();
    int x = Rect.Left + 2;
    if (alignment == taLeftJustify) {
        if (text.size() > kMaxDrawnBytes) text.resize(kMaxDrawnBytes);
    } else {
        const int width = canvas_.TextWidth(text);
        x = alignment == taRightJustify ? Rect.Right - 3 - width
                                        : Rect.Left + (Rect.Width() - width) / 2;
    }
    canvas_.TextRect(Rect, x, Rect.Top + 2, text);
}

namespace grid {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    auto* view = static_cast<const GridView*>(option.widget);
    // The canvas works in the grid's coordinates, as the drawing events expect.
    const QPoint offset = view->ViewportOffset();
    painter->save();
    painter->translate(-offset);
    Painter canvas_painter(*painter);
    TCanvas& canvas = *grid_->Canvas();
    canvas.BeginPaint(&canvas_painter);
    struct EndPaint {
        TCanvas& canvas;
        ~EndPaint() { canvas.EndPaint(); }
    } end_paint{canvas};
    grid_->PaintDataCell(ToTRect(option.rect.translated(offset)), index.row(), index.column(),
                         view->hasFocus());
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

bool GridDelegate::eventFilter(QObject* editor, QEvent* event) {
    // Enter reaches the grid, whose key-down writes the text and posts the row
    // at once; the toolkit's own later commit would find its editor gone.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return false;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

GridHeader::GridHeader(Qt::Orientation orientation, TDBGridEh* grid)
    : QHeaderView(orientation), grid_(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    if (orientation() == Qt::Vertical) {
        size.setWidth(thickness_);
    } else {
        size.setHeight(thickness_);
    }
    return size;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    // The style may leave the painter clipped to nothing once the section is drawn.
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    if (orientation() != Qt::Vertical) return;
    TDataSet* dataset = grid_->DataSet();
    if (!dataset) return;
    TDataSetState state;
    {
        std::lock_guard lock(dataset->Lock());
        if (logical != dataset->CurrentRow()) return;
        state = dataset->State();
    }
    // Drawn as lines, not glyphs, so that they read the same in any font.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    const QPoint c = rect.center();
    if (state == dsInsert) {
        // An asterisk: four strokes through the centre.
        painter->drawLine(c + QPoint(-3, 0), c + QPoint(3, 0));
        painter->drawLine(c + QPoint(0, -3), c + QPoint(0, 3));
        painter->drawLine(c + QPoint(-3, -3), c + QPoint(3, 3));
        painter->drawLine(c + QPoint(-3, 3), c + QPoint(3, -3));
    } else if (state == dsEdit) {
        // An I-beam: a stem with a bar at each end.
        painter->drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
        painter->drawLine(c + QPoint(-2, -4), c + QPoint(2, -4));
        painter->drawLine(c + QPoint(-2, 4), c + QPoint(2, 4));
    } else {
        // The current row: a triangle pointing at it.
        painter->drawPolygon(QPolygon({c + QPoint(-2, -4), c + QPoint(2, 0), c + QPoint(-2, 4)}));
    }
    painter->restore();
}

}  // namespace grid
