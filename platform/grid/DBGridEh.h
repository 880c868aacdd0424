// TDBGridEh: the data-aware grid. It shows one column per field of its data
// source's dataset, reads the dataset only for the cells on screen, follows and
// moves the dataset's current row, and raises the cell-click, key-up and
// column-drawing events of the class library.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "db/DB.h"
#include "grid/Canvas.h"
#include "grid/GridTypes.h"
#include "vcl/Controls.h"

class TDBGridEh;

namespace grid {
class GridView;
class GridModel;
class GridLink;
class GridDelegate;
class SyncContext;
}  // namespace grid

// One column of a grid: the field it shows, by position in the dataset.
class TColumnEh : public TObject {
  public:
    TColumnEh(TDBGridEh* grid, int index, AnsiString field_name);

    int Index() const { return index_; }
    const AnsiString& FieldName() const { return field_name_; }
    // The title shows the field's name.
    const AnsiString& TitleCaption() const { return field_name_; }
    // The dataset's field for this column, or nullptr while the dataset is closed.
    TField* Field() const;
    TDBGridEh* Grid() const { return grid_; }
    TFont& Font() { return font_; }

  private:
    TDBGridEh* grid_;
    int index_;
    AnsiString field_name_;
    TFont font_;
};

// The grid's columns, rebuilt whenever the dataset's fields change.
class TDBGridColumnsEh {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    TColumnEh* Items(int index) const { return items_.at(index).get(); }
    TColumnEh* operator[](int index) const { return Items(index); }

  private:
    friend class TDBGridEh;
    std::vector<std::unique_ptr<TColumnEh>> items_;
};

using TDBGridEhClickEvent = std::function<void(TColumnEh* Column)>;
using TDrawColumnEhCellEvent = std::function<void(TObject* Sender, const TRect& Rect, int DataCol,
                                                  TColumnEh* Column, TGridDrawState State)>;

class TDBGridEh : public TWinControl {
  public:
    explicit TDBGridEh(TComponent* owner);
    ~TDBGridEh() override;

    TDataSource* DataSource() const { return data_source_; }
    void SetDataSource(TDataSource* source);
    // The dataset of the data source, or nullptr.
    TDataSet* DataSet() const;

    bool ReadOnly() const { return read_only_; }
    void SetReadOnly(bool value);
    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    TDBGridEhOptions OptionsEh() const { return options_eh_; }
    void SetOptionsEh(TDBGridEhOptions options);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont& Font() { return font_; }
    TFont& TitleFont() { return title_font_; }

    TDBGridColumnsEh& Columns() { return columns_; }
    // 0-based index of the current column.
    int SelectedIndex() const { return selected_col_; }
    void SetSelectedIndex(int column);
    TCanvas* Canvas() { return &canvas_; }

    // What the grid draws for a data cell, for drawing-event handlers.
    void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State);
    // Fills Rect with the canvas's brush colour, then writes the field's display
    // text in the canvas's font by the field's alignment: 2 px below the top;
    // 2 px right of the left edge, 3 px left of the right edge, or centred.
    void DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);

    TDBGridEhClickEvent OnCellClick;
    TKeyEvent OnKeyUp;
    TDrawColumnEhCellEvent OnDrawColumnCell;

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

  protected:
    QWidget* CreateView(QWidget* parent) override;
    void ViewCreated() override;
    void ApplyState() override;

  private:
    friend class grid::GridView;
    friend class grid::GridModel;
    friend class grid::GridLink;
    friend class grid::GridDelegate;

    // Main thread: follows the data source's dataset and its fields and rows.
    void SyncWithDataSet();
    void RebuildColumns(const std::vector<AnsiString>& names);
    // The dataset changed on some thread; the widget catches up on the main thread.
    void DataSetChanged();
    void DataSetDestroyed() { linked_ = nullptr; }
    void ApplyOptions();

    // Input, main thread (called by the view through vcl::Dispatch).
    void MoveToRow(int row);
    void MoveBy(int rows);
    void Tab(bool forward);
    bool KeyDown(Word key, TShiftState shift);
    void KeyUp(Word key, TShiftState shift);
    void CellPressed(int row, int col);
    void CellClicked(int col);
    void DeleteCurrent();
    void SetCellText(int row, int col, const AnsiString& text);
    void PostEdits();
    // The next cell after the current one whose text holds text (ASCII case
    // ignored); true when found and made current.
    bool FindNext(const AnsiString& text);
    bool Writable() const;
    int PageRows() const;

    // Paints one data cell (cell in the grid's coordinates) with the canvas's
    // painter, which the caller has begun.
    void PaintDataCell(const TRect& cell, int row, int col, bool focused);

    TDataSource* data_source_ = nullptr;
    TDataSet* linked_ = nullptr;
    std::unique_ptr<grid::GridLink> link_;
    bool read_only_ = false;
    TDBGridOptions options_ = kDefaultGridOptions;
    TDBGridEhOptions options_eh_ = kDefaultGridOptionsEh;
    bool flat_ = false;
    TColor color_ = clWindow;
    TFont font_;
    TFont title_font_;
    TDBGridColumnsEh columns_;
    std::vector<AnsiString> column_signature_;
    int selected_col_ = 0;
    TCanvas canvas_;
    grid::GridView* view_ = nullptr;
    grid::GridModel* model_ = nullptr;
    std::atomic<bool> sync_pending_{false};
    // Where a dataset change made on another thread is handed to the main one;
    // lives as long as the grid, so late calls die with it.
    std::unique_ptr<grid::SyncContext> sync_context_;
};

// Makes the grid known to the form reader.
void RegisterGridClasses();
