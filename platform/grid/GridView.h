// The Qt side of TDBGridEh: a table view over a model that reads the dataset
// only for the cells on screen, an indicator column, and the delegate that
// paints each cell through the grid. Internal to the grid library.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <optional>

#include "grid/DBGridEh.h"
#include "vcl/QtBridge.h"

class QDialog;

namespace grid {

// The Qt font of a class-library font, with the same fallbacks as the forms.
QFont ToQFont(const TFont& font);

// What the canvas draws with during a paint.
class Painter {
  public:
    explicit Painter(QPainter& qt) : qt(qt) {}
    QPainter& qt;
};

// Where a dataset change made on another thread is handed to the main one.
class SyncContext : public QObject {};

// Row and column counts as last synchronised, so Qt sees them change only
// through its own signals; cells are read from the dataset when painted.
class GridModel : public QAbstractTableModel {
  public:
    explicit GridModel(TDBGridEh* grid) : grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool submit() override;

    // Adopts new counts; a new column layout resets the model.
    void Update(int rows, int columns, bool layout_changed);

  private:
    TDBGridEh* grid_;
    int rows_ = 0;
    int columns_ = 0;
};

// The indicator column (vertical) and the title row (horizontal).
class GridHeader : public QHeaderView {
  public:
    GridHeader(Qt::Orientation orientation, TDBGridEh* grid);
    QSize sizeHint() const override;
    void SetThickness(int pixels) { thickness_ = pixels; }

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

  private:
    TDBGridEh* grid_;
    int thickness_ = 11;
};

class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(TDBGridEh* grid) : grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

  protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

  private:
    TDBGridEh* grid_;
};

class GridView : public QTableView, public vcl::ViewLink {
  public:
    GridView(TDBGridEh* grid, QWidget* parent);
    ~GridView() override;

    // A key release is held back, waiting to see whether a repeat's press follows.
    bool KeyUpPending() const { return held_release_.has_value(); }

    TDBGridEh* Grid() const { return static_cast<TDBGridEh*>(control); }
    GridModel* Model() const { return model_; }
    // Shows the dataset's current row and the grid's current column.
    void ShowCurrent(int row, int col);
    // The viewport's top-left corner in the grid's own coordinates.
    QPoint ViewportOffset() const;
    int RowHeight() const;
    // Takes the grid's fonts, then sizes rows and columns by them.
    void ApplyMetrics(const QFont& font, const QFont& title_font);
    // Row height and column widths for the fonts taken and the current columns.
    void SizeRowsAndColumns();
    // Writes an open cell editor's text into the row and closes the editor.
    void CommitEditing();
    // Drops an open cell editor without writing its text.
    void CancelEditing();
    void OpenFindDialog();
    QDialog* FindDialog() const { return find_dialog_; }

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void keyboardSearch(const QString&) override {}
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    // The data cell under a viewport point: row and column, or false.
    bool DataCellAt(const QPoint& pos, int& row, int& col) const;
    // Raises the grid's key-up for a release held back as a possible repeat.
    void ReleaseHeldKey();

    // Under X11 a held key sends release and press pairs with one time stamp,
    // and the toolkit flags them as repeats only when the press is already
    // queued: a release from the window system waits for its press this long.
    static constexpr int kRepeatPressWaitMs = 150;
    struct HeldRelease {
        int qt_key;
        Word key;
        TShiftState shift;
        quint64 timestamp;
    };
    std::optional<HeldRelease> held_release_;
    int digit_width_ = 0;
    std::optional<QFontMetrics> title_metrics_;
    QTimer held_release_timer_;

    GridModel* model_;
    GridDelegate* delegate_;
    QDialog* find_dialog_ = nullptr;
    bool left_pressed_on_cell_ = false;
};

// Receives the dataset's changes on whatever thread makes them.
class GridLink : public TDataLink {
  public:
    explicit GridLink(TDBGridEh* grid) : grid_(grid) {}
    void DataSetChanged() override { grid_->DataSetChanged(); }
    void DataSetDestroyed() override { grid_->DataSetDestroyed(); }

  private:
    TDBGridEh* grid_;
};

// Windows virtual-key code and shift state of a Qt key event (0 when unknown).
Word VirtualKeyOf(const QKeyEvent* e);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace grid
