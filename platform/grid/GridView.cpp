#include "grid/GridView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <mutex>

#include "vcl/Dispatch.h"

namespace grid {

namespace {

// Characters a field shows at most, which set a column's starting width.
int DisplayChars(const TField* field) {
    using enum db::FieldType;
    switch (field->DataType()) {
        case SmallInt:
            return 6;
        case Integer:
            return 11;
        case LargeInt:
            return 15;
        case Boolean:
            return 5;
        case Float:
            return 10;
        case BCD:
        case FMTBcd:
            return 16;
        case Date:
            return 10;
        case Time:
            return 10;
        case DateTime:
            return 18;
        case String:
        case WideString:
            return field->Size() > 0 ? std::min(field->Size(), 64) : 20;
        default:
            return 10;
    }
}

}  // namespace

GridView::GridView(TDBGridEh* grid, QWidget* parent) : QTableView(parent) {
    control = grid;
    model_ = new GridModel(grid);
    delegate_ = new GridDelegate(grid);
    setHorizontalHeader(new GridHeader(Qt::Horizontal, grid));
    setVerticalHeader(new GridHeader(Qt::Vertical, grid));
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setAutoScroll(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    held_release_timer_.setSingleShot(true);
    connect(&held_release_timer_, &QTimer::timeout, this, [this] {
        // A press the X server has already sent is fetched and handled first.
        QGuiApplication::sync();
        QTimer::singleShot(0, this, [this] { ReleaseHeldKey(); });
    });
}

GridView::~GridView() {
    setModel(nullptr);
    delete model_;
    delete delegate_;
}

QPoint GridView::ViewportOffset() const { return viewport()->geometry().topLeft(); }

int GridView::RowHeight() const { return verticalHeader()->defaultSectionSize(); }

void GridView::ApplyMetrics(const QFont& font, const QFont& title_font) {
    setFont(font);
    horizontalHeader()->setFont(title_font);
    digit_width_ = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    title_metrics_.emplace(title_font);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    static_cast<GridHeader*>(verticalHeader())->SetThickness(11);
    SizeRowsAndColumns();
}

void GridView::SizeRowsAndColumns() {
    TDBGridEh* grid = Grid();
    if (!grid || !title_metrics_) return;
    const int line = showGrid() ? 1 : 0;
    // Setting a section size walks every row's section: only when it changes.
    const int row_height = QFontMetrics(font()).height() + 3 + line;
    if (verticalHeader()->defaultSectionSize() != row_height) {
        verticalHeader()->setDefaultSectionSize(row_height);
    }
    static_cast<GridHeader*>(horizontalHeader())->SetThickness(title_metrics_->height() + 4 + line);
    TDataSet* dataset = grid->DataSet();
    std::unique_lock<std::recursive_mutex> lock;
    if (dataset) lock = std::unique_lock(dataset->Lock());
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        TColumnEh* column = grid->Columns()[i];
        int width = title_metrics_->horizontalAdvance(vcl::ToQString(column->TitleCaption()));
        if (TField* field = dataset ? column->Field() : nullptr) {
            width = std::max(width, DisplayChars(field) * digit_width_);
        }
        horizontalHeader()->resizeSection(i, width + 4 + line);
    }
    updateGeometries();
}

void GridView::ShowCurrent(int row, int col) {
    if (row >= 0 && row < model_->rowCount() && col >= 0 && col < model_->columnCount()) {
        const QModelIndex index = model_->index(row, col);
        if (currentIndex() != index) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        scrollTo(index);
    }
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void GridView::CommitEditing() {
    if (state() != EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void GridView::CancelEditing() {
    if (state() != EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

bool GridView::DataCellAt(const QPoint& pos, int& row, int& col) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return false;
    row = index.row();
    col = index.column();
    return true;
}

bool GridView::event(QEvent* e) {
    // A double-click inside the grid is the grid's: it never reaches the parent.
    if (e->type() == QEvent::MouseButtonDblClick) {
        e->accept();
        return true;
    }
    return QTableView::event(e);
}

void GridView::paintEvent(QPaintEvent* e) {
    TDBGridEh* grid = Grid();
    TDataSet* dataset = grid ? grid->DataSet() : nullptr;
    // A data source pointed at another dataset since the last look.
    if (grid && dataset != grid->linked_) grid->DataSetChanged();
    std::unique_lock<std::recursive_mutex> lock;
    if (dataset) lock = std::unique_lock(dataset->Lock());
    QTableView::paintEvent(e);
}

void GridView::keyPressEvent(QKeyEvent* e) {
    TDBGridEh* grid = Grid();
    if (!grid) return QTableView::keyPressEvent(e);
    if (held_release_) {
        // The press that follows a repeat's release carries its time stamp.
        const bool repeat = held_release_->qt_key == e->key() &&
                            (e->isAutoRepeat() || e->timestamp() == held_release_->timestamp);
        if (repeat) {
            held_release_.reset();
            held_release_timer_.stop();
        } else {
            ReleaseHeldKey();
        }
    }
    const Word key = VirtualKeyOf(e);
    const TShiftState shift = ShiftStateOf(e->modifiers());
    bool handled = true;  // a failing step has handled the key
    vcl::Dispatch([&] { handled = grid->KeyDown(key, shift); });
    if (handled) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void GridView::keyReleaseEvent(QKeyEvent* e) {
    TDBGridEh* grid = Grid();
    // A key held down is released once, at the end.
    if (!grid || e->isAutoRepeat()) return QTableView::keyReleaseEvent(e);
    ReleaseHeldKey();
    e->accept();
    held_release_ =
        HeldRelease{e->key(), VirtualKeyOf(e), ShiftStateOf(e->modifiers()), e->timestamp()};
    // Only the window system stamps its events; a release sent straight to
    // the widget has no repeat to wait for.
    if (e->timestamp() == 0) return ReleaseHeldKey();
    held_release_timer_.start(kRepeatPressWaitMs);
}

void GridView::ReleaseHeldKey() {
    held_release_timer_.stop();
    if (!held_release_) return;
    const HeldRelease held = *held_release_;
    held_release_.reset();
    if (TDBGridEh* grid = Grid()) vcl::Dispatch([&] { grid->KeyUp(held.key, held.shift); });
}

bool GridView::focusNextPrevChild(bool next) {
    TDBGridEh* grid = Grid();
    if (grid && grid->Options().Contains(dgTabs) && hasFocus()) {
        vcl::Dispatch([&] { grid->Tab(next); });
        return true;
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    using Hint = QAbstractItemDelegate::EndEditHint;
    const bool tab = hint == Hint::EditNextItem || hint == Hint::EditPreviousItem;
    QTableView::closeEditor(editor, tab ? Hint::NoHint : hint);
    if (hint == Hint::SubmitModelCache && Grid()) {
        vcl::Dispatch([&] { Grid()->PostEdits(); });
    }
    if (tab && Grid()) {
        vcl::Dispatch([&] { Grid()->Tab(hint == Hint::EditNextItem); });
    }
}

void GridView::mousePressEvent(QMouseEvent* e) {
    TDBGridEh* grid = Grid();
    left_pressed_on_cell_ = false;
    if (!grid || e->button() != Qt::LeftButton) {
        e->ignore();  // the right button belongs to the parent's popup menu
        return;
    }
    int row, col;
    if (DataCellAt(e->position().toPoint(), row, col)) {
        left_pressed_on_cell_ = vcl::Dispatch([&] { grid->CellPressed(row, col); });
    }
    e->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent* e) {
    TDBGridEh* grid = Grid();
    if (!grid || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const bool pressed = left_pressed_on_cell_;
    left_pressed_on_cell_ = false;
    int row, col;
    if (pressed && DataCellAt(e->position().toPoint(), row, col)) {
        vcl::Dispatch([&] { grid->CellClicked(col); });
    }
    e->accept();
}

void GridView::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
    TDBGridEh* grid = Grid();
    e->accept();
    if (!grid || e->button() != Qt::LeftButton) return;
    int row, col;
    if (!DataCellAt(e->position().toPoint(), row, col)) return;
    left_pressed_on_cell_ = vcl::Dispatch([&] { grid->CellPressed(row, col); });
    if (left_pressed_on_cell_ && grid->Writable()) edit(model_->index(row, col));
}

void GridView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent* e) {
    ReleaseHeldKey();  // the key was released while the grid had the focus
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void GridView::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (TDBGridEh* grid = Grid()) vcl::Dispatch([&] { grid->SyncWithDataSet(); });
}

}  // namespace grid
