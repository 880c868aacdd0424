/*
 * Implements the data-aware grid: its columns, options and fonts, the Qt view and model it
 * creates, and how it keeps them in step with the data source's dataset. A dataset change on any
 * thread goes through DataSetChanged, which posts a single SyncWithDataSet to the main thread.
 * SyncWithDataSet moves the data link to the current dataset, rebuilds the columns when the
 * fields' names, types or sizes change, and pushes the row count and current row into the model
 * and view. Setters store their value and touch the view only once it exists. ViewCreated hands
 * the view everything that was set before it existed.
 */
#include "grid/DBGridEh.h"

#include <QMetaObject>
#include <mutex>

#include "grid/GridView.h"
#include "rtl/Streaming.h"
#include "vcl/FormReader.h"
#include "vcl/PropertyValues.h"
#include "vcl/QtBridge.h"

TColumnEh::TColumnEh(TDBGridEh* grid, int index, AnsiString field_name)
    : grid_(grid), index_(index), field_name_(std::move(field_name)) {}

TField* TColumnEh::Field() const {
    TDataSet* dataset = grid_->DataSet();
    if (!dataset) return nullptr;
    // The lock is taken because another thread may change the fields. A column whose index is at
    // or past the field count answers nullptr.
    std::lock_guard lock(dataset->Lock());
    return index_ < dataset->FieldCount() ? dataset->Fields(index_) : nullptr;
}

TDBGridEh::TDBGridEh(TComponent* owner)
    : TWinControl(owner), sync_context_(std::make_unique<grid::SyncContext>()) {
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
    // A change to either font goes through StateChanged. This class's ApplyState then passes both
    // fonts on to the view.
    font_.OnChange = [this] { StateChanged(); };
    title_font_.OnChange = [this] { StateChanged(); };
}

QWidget* TDBGridEh::CreateView(QWidget* parent) {
    view_ = new grid::GridView(this, parent);
    model_ = view_->Model();
    return view_;
}

void TDBGridEh::ViewCreated() {
    // The view starts from what the grid holds: options, frame, rows, columns.
    ApplyOptions();
    SetFlat(flat_);
    TDataSet* dataset = DataSet();
    int rows = 0;
    int current = -1;
    // Rows and the current row are read only when the link to this dataset is already made.
    // Otherwise the view starts empty until the next SyncWithDataSet.
    if (dataset && dataset == linked_) {
        std::lock_guard lock(dataset->Lock());
        rows = dataset->DisplayRowCount();
        current = dataset->CurrentRow();
    }
    // true treats the layout as changed, since the view has shown nothing yet.
    model_->Update(rows, columns_.Count(), true);
    view_->ApplyMetrics(grid::ToQFont(font_), grid::ToQFont(title_font_));
    view_->ShowCurrent(current, selected_col_);
}

TDBGridEh::~TDBGridEh() {
    // Unlinking takes the dataset's lock, so no worker is still inside
    // DataSetChanged once it returns; queued refreshes die with the view.
    if (linked_) linked_->RemoveDataLink(link_.get());
    linked_ = nullptr;
    UnlinkView();
    // The widget outlives the grid for a moment (the control base deletes it):
    // with the model gone, nothing of it reads the grid's columns meanwhile.
    if (view_) view_->setModel(nullptr);
}

void TDBGridEh::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Dropping the pointer when the source is removed keeps DataSet from reading a destroyed
    // source. The link to its dataset stays until the next sync.
    if (operation == opRemove && component == data_source_) data_source_ = nullptr;
}

TDataSet* TDBGridEh::DataSet() const { return data_source_ ? data_source_->DataSet() : nullptr; }

void TDBGridEh::SetDataSource(TDataSource* source) {
    data_source_ = source;
    // The grid relinks to the new source's dataset and refreshes the view at once, not on a later
    // post.
    SyncWithDataSet();
}

void TDBGridEh::SetReadOnly(bool value) {
    if (read_only_ == value) return;
    read_only_ = value;
    // An editor that is open when the grid turns read-only is cancelled, not committed.
    if (read_only_ && view_) view_->CancelEditing();
    ApplyOptions();
}

void TDBGridEh::SetOptions(TDBGridOptions options) {
    options_ = options;
    ApplyOptions();
}

void TDBGridEh::SetOptionsEh(TDBGridEhOptions options) {
    options_eh_ = options;
    ApplyOptions();
}

void TDBGridEh::SetFlat(bool value) {
    flat_ = value;
    if (view_) view_->setFrameShape(flat_ ? QFrame::Box : QFrame::StyledPanel);
}

void TDBGridEh::SetColor(TColor color) {
    color_ = color;
    if (view_) view_->viewport()->update();
}

void TDBGridEh::SetSelectedIndex(int column) {
    if (column < 0 || column >= columns_.Count()) return;
    selected_col_ = column;
    if (!view_) return;
    TDataSet* dataset = DataSet();
    view_->ShowCurrent(dataset ? dataset->CurrentRow() : -1, selected_col_);
}

bool TDBGridEh::Writable() const {
    TDataSet* dataset = DataSet();
    // Writable needs all four conditions: not read-only, dgEditing set, a dataset present, and
    // that dataset open.
    return !read_only_ && options_.Contains(dgEditing) && dataset && dataset->Active();
}

void TDBGridEh::ApplyOptions() {
    // Before the view exists the options are only stored; ViewCreated applies them later.
    if (!view_) return;
    view_->horizontalHeader()->setVisible(options_.Contains(dgTitles));
    view_->verticalHeader()->setVisible(options_.Contains(dgIndicator));
    view_->setShowGrid(options_.Contains(dgColLines) || options_.Contains(dgRowLines));
    view_->setTabKeyNavigation(options_.Contains(dgTabs));
    // Unlike Writable, this does not look at the dataset, so the edit triggers stay on while the
    // dataset is closed.
    const bool editable = !read_only_ && options_.Contains(dgEditing);
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    // Column resizing follows dgColumnResize; dghColumnResize in OptionsEh is not consulted here.
    view_->horizontalHeader()->setSectionResizeMode(
        options_.Contains(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Both the cell area and the indicator column are repainted, since the shown headers and lines
    // may have changed.
    view_->viewport()->update();
    view_->verticalHeader()->viewport()->update();
}

void TDBGridEh::ApplyState() {
    TWinControl::ApplyState();
    // Both fonts are handed to the view's ApplyMetrics as Qt fonts.
    view_->ApplyMetrics(grid::ToQFont(font_), grid::ToQFont(title_font_));
}

void TDBGridEh::Loaded() {
    TWinControl::Loaded();
    // The grid syncs again once loading ends, after properties such as DataSource have been read.
    SyncWithDataSet();
}

// ---- following the dataset

void TDBGridEh::DataSetChanged() {
    // Runs on the thread that changed the dataset, with its lock held: only ask
    // the main thread to catch up, never wait for it.
    if (sync_pending_.exchange(true)) return;
    // exchange lets only the first change since the last sync post the callback. Changes arriving
    // before it runs find the flag already set, so a burst of changes costs one sync.
    vcl::PostTo(sync_context_.get(), [this] {
        // The flag is cleared before syncing, so a change that arrives during the sync posts
        // another catch-up instead of being missed.
        sync_pending_ = false;
        SyncWithDataSet();
    });
}

void TDBGridEh::SyncWithDataSet() {
    TDataSet* dataset = DataSet();
    if (dataset != linked_) {
        // The one GridLink moves from the old dataset to the new one; link_ is made on first use
        // and kept afterwards.
        if (linked_) linked_->RemoveDataLink(link_.get());
        linked_ = dataset;
        if (!link_) link_ = std::make_unique<grid::GridLink>(this);
        if (linked_) linked_->AddDataLink(link_.get());
    }
    int rows = 0;
    int current = -1;
    std::vector<AnsiString> signature;
    if (dataset) {
        // Row count, current row and fields are read under one lock, so together they describe a
        // single state of the dataset.
        std::lock_guard lock(dataset->Lock());
        rows = dataset->DisplayRowCount();
        current = dataset->CurrentRow();
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            TField* field = dataset->Fields(i);
            // Each field is keyed by its name, data type and size, joined by NUL bytes. For
            // example, a field Name with type value 1 and size 20 gives Name, NUL, 1, NUL, 20. A
            // difference in count, order or any of the three parts marks the layout as changed.
            signature.push_back(field->FieldName() + '\0' +
                                std::to_string(static_cast<int>(field->DataType())) + '\0' +
                                std::to_string(field->Size()));
        }
    }
    const bool layout_changed = signature != column_signature_;
    if (layout_changed) {
        column_signature_ = signature;
        std::vector<AnsiString> names;
        // Each column's name is the part of its key before the first NUL.
        for (const AnsiString& s : signature) names.push_back(s.substr(0, s.find('\0')));
        RebuildColumns(names);
    }
    // This keeps the selection in range after the columns shrink. For example, column 7 with 5
    // columns becomes 4; with no columns it becomes 0.
    if (selected_col_ >= columns_.Count()) selected_col_ = std::max(0, columns_.Count() - 1);
    if (!view_) return;  // the view reads all of it when it is made
    model_->Update(rows, columns_.Count(), layout_changed);
    // Rows and columns are resized only after a layout change, not on every move of the current
    // row.
    if (layout_changed) view_->SizeRowsAndColumns();
    view_->ShowCurrent(current, selected_col_);
}

void TDBGridEh::RebuildColumns(const std::vector<AnsiString>& names) {
    // The old columns are destroyed here, so TColumnEh pointers taken before a rebuild no longer
    // point to live columns.
    columns_.items_.clear();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        auto column = std::make_unique<TColumnEh>(this, i, names[i]);
        // Each column starts from a copy of the grid's font. Its OnChange then only repaints the
        // viewport, and only when there is a view.
        column->Font() = font_;
        column->Font().OnChange = [this] {
            if (view_) view_->viewport()->update();
        };
        columns_.items_.push_back(std::move(column));
    }
    // The selection returns to the first column after every rebuild.
    selected_col_ = 0;
}

// ---- form descriptions

bool TDBGridEh::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "DataSource") {
        // DataSource names another component, so it is set through the reader's fixup. A target
        // that is not a TDataSource raises EReadError.
        reader.Fixup(value, [this](TComponent* target) {
            auto* source = dynamic_cast<TDataSource*>(target);
            if (!source) throw EReadError("Invalid property value");
            SetDataSource(source);
        });
    } else if (name == "ReadOnly") {
        SetReadOnly(value.AsBoolean());
    } else if (name == "Flat") {
        SetFlat(value.AsBoolean());
    } else if (name == "Color") {
        SetColor(vcl::ReadColor(value));
    } else if (name == "Options") {
        SetOptions(
            vcl::ReadSet<TDBGridOption>(value, {{"dgEditing", dgEditing},
                                                {"dgAlwaysShowEditor", dgAlwaysShowEditor},
                                                {"dgTitles", dgTitles},
                                                {"dgIndicator", dgIndicator},
                                                {"dgColumnResize", dgColumnResize},
                                                {"dgColLines", dgColLines},
                                                {"dgRowLines", dgRowLines},
                                                {"dgTabs", dgTabs},
                                                {"dgRowSelect", dgRowSelect},
                                                {"dgAlwaysShowSelection", dgAlwaysShowSelection},
                                                {"dgConfirmDelete", dgConfirmDelete},
                                                {"dgCancelOnExit", dgCancelOnExit},
                                                {"dgMultiSelect", dgMultiSelect}}));
    } else if (name == "OptionsEh") {
        SetOptionsEh(vcl::ReadSet<TDBGridEhOption>(
            value, {{"dghFixed3D", dghFixed3D},
                    {"dghFrozen3D", dghFrozen3D},
                    {"dghFooter3D", dghFooter3D},
                    {"dghData3D", dghData3D},
                    {"dghResizeWholeRightPart", dghResizeWholeRightPart},
                    {"dghHighlightFocus", dghHighlightFocus},
                    {"dghClearSelection", dghClearSelection},
                    {"dghFitRowHeightToText", dghFitRowHeightToText},
                    {"dghAutoSortMarking", dghAutoSortMarking},
                    {"dghMultiSortMarking", dghMultiSortMarking},
                    {"dghEnterAsTab", dghEnterAsTab},
                    {"dghTraceColSizing", dghTraceColSizing},
                    {"dghIncSearch", dghIncSearch},
                    {"dghPreferIncSearch", dghPreferIncSearch},
                    {"dghRowHighlight", dghRowHighlight},
                    {"dghDblClickOptimizeColWidth", dghDblClickOptimizeColWidth},
                    {"dghDialogFind", dghDialogFind},
                    {"dghColumnResize", dghColumnResize},
                    {"dghColumnMove", dghColumnMove},
                    {"dghExtendVertLines", dghExtendVertLines}}));
    } else if (name.starts_with("Font.")) {
        // Dropping the 5 characters of "Font." leaves the font's own property name. An unknown
        // name makes SetProperty answer false.
        if (!vcl::ReadFontProperty(font_, name.substr(5), value)) return false;
    } else if (name.starts_with("TitleFont.")) {
        // "TitleFont." is 10 characters.
        if (!vcl::ReadFontProperty(title_font_, name.substr(10), value)) return false;
    } else if (name == "OnCellClick") {
        OnCellClick = reader.Event<TDBGridEhClickEvent>(value);
    } else if (name == "OnKeyUp") {
        OnKeyUp = reader.Event<TKeyEvent>(value);
    } else if (name == "OnDrawColumnCell") {
        OnDrawColumnCell = reader.Event<TDrawColumnEhCellEvent>(value);
    } else {
        // Any other name goes to the base control, whose answer tells whether the name was known.
        return TWinControl::SetProperty(name, value, reader);
    }
    return true;
}

void RegisterGridClasses() { RegisterClass<TDBGridEh>("TDBGridEh"); }
