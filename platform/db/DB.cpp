/*
 * Implements the dataset behind the queries and grids. TDataSet keeps a fetched db::RowStore, the
 * current row, a state and TField objects that read the active cell through it, all under mutex_,
 * which nested calls take again, so it must be re-entrant. An open checks the generation, fetches
 * through the subclass's OpenResult without the lock, and installs under it. Close advances the
 * generation so that a fetch still running is discarded. Edits stay in buffer_ until Post writes
 * them to the base table through EditConnection. Every change reaches the registered TDataLinks
 * through Changed.
 */
#include "DB.h"

#include <algorithm>

#include "rtl/Classes.h"
#include "rtl/Streaming.h"
#include "rtl/SysUtils.h"

namespace {

bool IsNumeric(db::FieldType type) {
    using enum db::FieldType;
    // Numeric types are drawn right-justified, all others left-justified.
    return type == SmallInt || type == Integer || type == LargeInt || type == Float ||
           type == BCD || type == FMTBcd;
}

}  // namespace

// ---- TField

TField::TField(TDataSet* dataset, int index, db::ColumnDesc desc)
    : dataset_(dataset), index_(index), desc_(std::move(desc)) {}

TAlignment TField::Alignment() const {
    return IsNumeric(desc_.type) ? taRightJustify : taLeftJustify;
}

void TField::CheckAttached() const {
    // A field retired by a close or reopen keeps index -1, so a held TField pointer whose column
    // is gone fails with "not found" instead of reading another column.
    if (index_ < 0) dataset_->Fail("Field '" + desc_.name + "' not found");
}

AnsiString TField::AsString() const {
    std::lock_guard lock(dataset_->mutex_);
    CheckAttached();
    auto cell = dataset_->ActiveCell(index_);
    // A null cell, a closed dataset and a row outside the store all read as empty text; IsNull
    // tells a null from an empty value.
    return cell ? AnsiString(*cell) : AnsiString();
}

bool TField::IsNull() const {
    std::lock_guard lock(dataset_->mutex_);
    CheckAttached();
    return !dataset_->ActiveCell(index_).has_value();
}

void TField::SetValue(const AnsiString& value) {
    std::lock_guard lock(dataset_->mutex_);
    CheckAttached();
    if (dataset_->state_ != dsEdit && dataset_->state_ != dsInsert) {
        dataset_->Fail("Dataset not in edit or insert mode");
    }
    // assigned_ makes Post send this column, and modified_ makes CheckBrowseMode post the edit
    // rather than cancel it.
    dataset_->buffer_.at(index_) = value;
    dataset_->assigned_.at(index_) = true;
    dataset_->modified_ = true;
    dataset_->Changed();
}

void TField::Clear() {
    std::lock_guard lock(dataset_->mutex_);
    CheckAttached();
    if (dataset_->state_ != dsEdit && dataset_->state_ != dsInsert) {
        dataset_->Fail("Dataset not in edit or insert mode");
    }
    // Stores null but still marks the column assigned, so Post writes NULL to it.
    dataset_->buffer_.at(index_).reset();
    dataset_->assigned_.at(index_) = true;
    dataset_->modified_ = true;
    dataset_->Changed();
}

// ---- TDataSet: opening and closing

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}
TDataSet::~TDataSet() {
    std::lock_guard lock(mutex_);
    // Walks a copy because a link's DataSetDestroyed may call RemoveDataLink, which erases from
    // links_; that call retakes mutex_.
    for (TDataLink* link : std::vector<TDataLink*>(links_)) link->DataSetDestroyed();
}

void TDataSet::Fail(const AnsiString& text) const {
    throw EDatabaseError(Name().empty() ? text : Name() + ": " + text);
}

void TDataSet::CheckActive() const {
    if (state_ == dsInactive) Fail("Cannot perform this operation on a closed dataset");
}

// The generation is taken now, so only a Close or SetSQL after this point supersedes the open.
void TDataSet::Open() { OpenIn(Generation()); }

std::uint64_t TDataSet::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void TDataSet::CheckGeneration(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    // A Close between taking the generation and this check fails the operation: generation 4
    // taken, Close makes it 5, and the check throws the cancelled text.
    if (generation != generation_) Fail(db::kOperationCancelledText);
}

void TDataSet::OpenIn(std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        CheckGeneration(generation);
        // An open dataset is left as it is; nothing is fetched.
        if (state_ != dsInactive) return;
    }
    // The server may take long: fetch without the lock, install under it.
    std::unique_ptr<db::RowStore> rows;
    try {
        // OpenResult runs without mutex_, so grids and other threads can use the dataset while the
        // server works.
        rows = OpenResult(generation);
    } catch (...) {
        // A superseded open fails as such, whatever its cancel made the provider say.
        CheckGeneration(generation);
        throw;
    }
    std::lock_guard lock(mutex_);
    // Checked again under the lock: a Close during the fetch discards these rows.
    CheckGeneration(generation);
    // Another open of the same text came first: the dataset is open as asked.
    if (state_ != dsInactive) return;
    InstallResult(std::move(rows));
}

void TDataSet::InstallResult(std::unique_ptr<db::RowStore> rows) {
    rows_ = std::move(rows);
    // The old TField objects move to retired_fields_ by name, so each new column with the same
    // name gets the same object back and pointers that callers hold stay valid.
    RetireFields();
    for (int i = 0; i < rows_->ColumnCount(); ++i) {
        const db::ColumnDesc& column = rows_->Column(i);
        auto same_name = retired_fields_.find(column.name);
        if (same_name == retired_fields_.end()) {
            fields_.push_back(std::make_unique<TField>(this, i, column));
            continue;
        }
        fields_.push_back(std::move(same_name->second));
        retired_fields_.erase(same_name);
        // Same name: only the rest of the description may change.
        db::ColumnDesc& desc = fields_.back()->desc_;
        desc.type = column.type;
        desc.size = column.size;
        desc.precision = column.precision;
        desc.scale = column.scale;
        desc.nullable = column.nullable;
        desc.auto_increment = column.auto_increment;
        // The position may differ: a field that was column 2 and is now column 0 gets index 0.
        fields_.back()->index_ = i;
    }
    state_ = dsBrowse;
    current_ = 0;
    bof_ = true;
    // An empty result leaves current_ 0 with bof_ and eof_ both true.
    eof_ = rows_->RowCount() == 0;
    active_override_.reset();
    Changed();
}

void TDataSet::RetireFields() {
    for (auto& field : fields_) {
        field->index_ = -1;
        const AnsiString name = field->desc_.name;
        // Retired fields stay alive here, keyed by name and detached by index -1.
        retired_fields_.emplace(name, std::move(field));
    }
    fields_.clear();
}

void TDataSet::Close() {
    std::lock_guard lock(mutex_);
    ++generation_;  // also while an open fetches: its result must not land
    // Runs under mutex_ and before the inactive check, so Close on a closed dataset still stops
    // and discards a first open in flight.
    CancelSuperseded();
    if (state_ == dsInactive) return;
    state_ = dsInactive;
    rows_.reset();
    // The fields are retired rather than destroyed, so a reopen with the same columns reuses them.
    RetireFields();
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    current_ = 0;
    bof_ = eof_ = true;
    Changed();
}

bool TDataSet::Active() const {
    std::lock_guard lock(mutex_);
    return state_ != dsInactive;
}

TDataSetState TDataSet::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// ---- navigation

void TDataSet::First() {
    std::lock_guard lock(mutex_);
    CheckActive();
    // Moving settles a pending edit first, posting it when modified and cancelling it otherwise,
    // so navigating commits changes.
    CheckBrowseMode();
    current_ = 0;
    bof_ = true;
    eof_ = rows_->RowCount() == 0;
    Changed();
}

void TDataSet::Next() {
    std::lock_guard lock(mutex_);
    CheckActive();
    CheckBrowseMode();
    // At the last row Next keeps current_ and only sets eof_: with 3 rows and current_ 2, eof_
    // becomes true and the row stays 2.
    if (static_cast<std::size_t>(current_) + 1 < rows_->RowCount()) {
        ++current_;
        eof_ = false;
    } else {
        eof_ = true;
    }
    bof_ = false;
    Changed();
}

void TDataSet::Prior() {
    std::lock_guard lock(mutex_);
    CheckActive();
    CheckBrowseMode();
    if (current_ > 0) {
        --current_;
        bof_ = false;
    } else {
        bof_ = true;
    }
    // eof_ after Prior is true only for an empty store.
    eof_ = rows_->RowCount() == 0;
    Changed();
}

void TDataSet::Last() {
    std::lock_guard lock(mutex_);
    CheckActive();
    CheckBrowseMode();
    // On an empty store current_ stays 0 with both flags true.
    current_ = std::max(0, static_cast<int>(rows_->RowCount()) - 1);
    eof_ = true;
    bof_ = rows_->RowCount() == 0;
    Changed();
}

void TDataSet::MoveBy(int distance) {
    std::lock_guard lock(mutex_);
    // Steps one record at a time; Next and Prior retake mutex_, and a negative distance moves
    // back.
    for (; distance > 0; --distance) Next();
    for (; distance < 0; ++distance) Prior();
}

bool TDataSet::Eof() const {
    std::lock_guard lock(mutex_);
    return eof_;
}

bool TDataSet::Bof() const {
    std::lock_guard lock(mutex_);
    return bof_;
}

int TDataSet::RecNo() const {
    std::lock_guard lock(mutex_);
    // One-based, and -1 when closed, inserting or empty. While a painting scope is active it is
    // the drawn row's number: override 4 gives 5.
    if (state_ == dsInactive || state_ == dsInsert || rows_->RowCount() == 0) return -1;
    return (active_override_ ? *active_override_ : current_) + 1;
}

void TDataSet::SetRecNo(int value) {
    std::lock_guard lock(mutex_);
    CheckActive();
    // An out-of-range number is ignored, and the check comes before CheckBrowseMode, so it posts
    // no pending edit.
    if (value < 1 || static_cast<std::size_t>(value) > rows_->RowCount()) return;
    CheckBrowseMode();
    current_ = value - 1;
    bof_ = eof_ = false;
    Changed();
}

int TDataSet::RecordCount() const {
    std::lock_guard lock(mutex_);
    // Unlike RecNo, this throws on a closed dataset.
    CheckActive();
    return static_cast<int>(rows_->RowCount());
}

bool TDataSet::IsEmpty() const {
    std::lock_guard lock(mutex_);
    // A pending insert into an empty store counts as not empty.
    return state_ == dsInactive || (rows_->RowCount() == 0 && state_ != dsInsert);
}

// ---- fields

int TDataSet::FieldCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(fields_.size());
}

TField* TDataSet::Fields(int index) const {
    std::lock_guard lock(mutex_);
    // at() throws std::out_of_range for a bad index.
    return fields_.at(index).get();
}

TField* TDataSet::FindField(const AnsiString& name) const {
    std::lock_guard lock(mutex_);
    // Names compare upper-cased, and the first match wins.
    const AnsiString wanted = UpperCase(name);
    for (const auto& field : fields_) {
        if (UpperCase(field->FieldName()) == wanted) return field.get();
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const AnsiString& name) const {
    TField* field = FindField(name);
    if (!field) Fail("Field '" + name + "' not found");
    return field;
}

std::vector<AnsiString> TDataSet::FieldNames() const {
    std::vector<AnsiString> names;
    // Takes no lock; in this file only Post calls it, and Post already holds mutex_.
    for (const auto& field : fields_) names.push_back(field->FieldName());
    return names;
}

void TDataSet::GetFieldNames(TStringList* list) const {
    {
        std::lock_guard lock(mutex_);
        // An open dataset answers from its fields; a closed one asks the subclass to describe the
        // text without opening it.
        if (state_ != dsInactive) {
            list->Clear();
            for (const auto& field : fields_) list->Add(field->FieldName());
            return;
        }
    }
    // The server may take long: the dataset stays free meanwhile.
    const std::vector<db::ColumnDesc> definitions = DescribeResult();
    list->Clear();
    for (const db::ColumnDesc& column : definitions) list->Add(column.name);
}

// Callers hold mutex_. The row is the override when set, else current_; an insert reads buffer_
// for the row one past the store (or any row without an override), an edit for current_, and other
// rows come from the store.
std::optional<std::string_view> TDataSet::ActiveCell(int field) const {
    if (state_ == dsInactive) return std::nullopt;
    const std::size_t stored = rows_->RowCount();
    const int row = active_override_ ? *active_override_ : current_;
    const bool in_buffer =
        (state_ == dsInsert && (!active_override_ || row == static_cast<int>(stored))) ||
        (state_ == dsEdit && row == current_);
    if (in_buffer) {
        const auto& cell = buffer_.at(field);
        return cell ? std::optional<std::string_view>(*cell) : std::nullopt;
    }
    // A row outside the store reads as null.
    if (row < 0 || static_cast<std::size_t>(row) >= stored || rows_->IsNull(row, field)) {
        return std::nullopt;
    }
    return rows_->Bytes(row, field);
}

// ---- rows as a grid shows them

int TDataSet::DisplayRowCount() const {
    std::lock_guard lock(mutex_);
    if (state_ == dsInactive) return 0;
    // During an insert the grid shows one row more than the store holds.
    return static_cast<int>(rows_->RowCount()) + (state_ == dsInsert ? 1 : 0);
}

int TDataSet::CurrentRow() const {
    std::lock_guard lock(mutex_);
    if (state_ == dsInactive) return -1;
    if (state_ == dsInsert) return static_cast<int>(rows_->RowCount());
    return rows_->RowCount() == 0 ? -1 : current_;
}

void TDataSet::SetCurrentRow(int row) {
    std::lock_guard lock(mutex_);
    CheckActive();
    // Clicking the row already current does nothing, so a pending edit survives it; any other row
    // first posts or cancels the edit, even when it is out of range.
    if (row == CurrentRow()) return;
    CheckBrowseMode();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->RowCount()) return;
    current_ = row;
    bof_ = eof_ = false;
    Changed();
}

TDataSet::ActiveRecordScope::ActiveRecordScope(TDataSet& dataset, int row) : dataset_(dataset) {
    // The scope holds mutex_ for its whole life and points field reads at one row; restoring the
    // saved override lets scopes nest.
    dataset_.mutex_.lock();
    saved_ = dataset_.active_override_;
    dataset_.active_override_ = row;
}

TDataSet::ActiveRecordScope::~ActiveRecordScope() {
    dataset_.active_override_ = saved_;
    dataset_.mutex_.unlock();
}

// ---- edits, written through to the base table at once

void TDataSet::CheckBrowseMode() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (modified_) {
        Post();
    } else {
        Cancel();
    }
}

void TDataSet::Append() {
    std::lock_guard lock(mutex_);
    CheckActive();
    CheckBrowseMode();
    // The insert buffer starts all null and unassigned, so unset columns go as NULL.
    buffer_.assign(fields_.size(), std::nullopt);
    assigned_.assign(fields_.size(), false);
    modified_ = false;
    state_ = dsInsert;
    Changed();
}

void TDataSet::Edit() {
    std::lock_guard lock(mutex_);
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    // Editing an empty dataset becomes an insert.
    if (rows_->RowCount() == 0) {
        Append();
        return;
    }
    buffer_ = rows_->Row(current_);
    assigned_.assign(fields_.size(), false);
    modified_ = false;
    state_ = dsEdit;
    Changed();
}

db::RowLocator TDataSet::LocatorOf(int row) {
    db::RowLocator where;
    where.table = BaseTable();
    const std::vector<db::RowStore::Cell> values = rows_->Row(row);
    // The server's key columns locate the row. When there is no key, or a key column has no field
    // (key A,B with only A fetched), every field is used.
    std::vector<AnsiString> keys = EditConnection()->KeyColumns(where.table);
    std::vector<int> key_fields;
    for (const AnsiString& key : keys) {
        if (TField* field = FindField(key)) key_fields.push_back(field->Index());
    }
    if (keys.empty() || key_fields.size() != keys.size()) {
        key_fields.clear();
        for (std::size_t i = 0; i < fields_.size(); ++i) key_fields.push_back(static_cast<int>(i));
    }
    for (int i : key_fields) {
        where.columns.push_back(fields_[i]->FieldName());
        where.values.push_back(values[i]);
    }
    return where;
}

// The key and the changed columns as they were read: a row that someone else
// changed there meanwhile is not found, so it is reported, not overwritten.
db::RowLocator TDataSet::UpdateLocatorOf(int row) {
    db::RowLocator where = LocatorOf(row);
    const std::vector<db::RowStore::Cell> values = rows_->Row(row);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const AnsiString& name = fields_[i]->FieldName();
        // Only assigned columns are added, and none twice.
        if (!assigned_[i] ||
            std::find(where.columns.begin(), where.columns.end(), name) != where.columns.end())
            continue;
        where.columns.push_back(name);
        where.values.push_back(values[i]);
    }
    return where;
}

void TDataSet::Post() {
    std::lock_guard lock(mutex_);
    CheckActive();
    if (state_ == dsInsert) {
        // Unset columns go as NULL, which the provider leaves out for the
        // table to fill (counters, defaults); the row comes back as stored.
        // A refused row stays pending with its values.
        std::vector<db::RowStore::Cell> stored =
            EditConnection()->InsertRow(BaseTable(), FieldNames(), buffer_);
        rows_->AppendRow(stored);
        current_ = static_cast<int>(rows_->RowCount()) - 1;
    } else if (state_ == dsEdit) {
        std::vector<AnsiString> columns;
        std::vector<db::RowStore::Cell> values;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // Only columns set through a field are written.
            if (!assigned_[i]) continue;
            columns.push_back(fields_[i]->FieldName());
            values.push_back(buffer_[i]);
        }
        // The row comes back as stored, so that it shows the server's form of
        // each value and the next edit's locator matches it.
        if (!columns.empty()) {
            std::optional<std::vector<db::RowStore::Cell>> stored = EditConnection()->UpdateRow(
                UpdateLocatorOf(current_), columns, values, FieldNames());
            // The stored row replaces the buffer only when it has one cell per field; otherwise
            // the edited values stay.
            if (stored && stored->size() == fields_.size()) buffer_ = std::move(*stored);
        }
        // The store is updated even when nothing was assigned, with the row as it was read.
        rows_->ReplaceRow(current_, buffer_);
    } else {
        return;
    }
    state_ = dsBrowse;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    Changed();
}

void TDataSet::Cancel() {
    std::lock_guard lock(mutex_);
    if (state_ != dsEdit && state_ != dsInsert) return;
    state_ = dsBrowse;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    Changed();
}

void TDataSet::Delete() {
    std::lock_guard lock(mutex_);
    CheckActive();
    if (state_ == dsInsert) {
        // Deleting a pending insert just discards it; the server is not touched.
        Cancel();
        return;
    }
    if (rows_->RowCount() == 0) Fail("Cannot perform this operation on an empty dataset");
    // A pending edit is cancelled, not posted, so the locator uses the row as read.
    if (state_ == dsEdit) Cancel();
    // The server delete comes first: if it throws, the local row stays.
    EditConnection()->DeleteRow(LocatorOf(current_));
    rows_->EraseRow(current_);
    const int count = static_cast<int>(rows_->RowCount());
    // Deleting the last row selects the new last one: with 3 rows, deleting index 2 leaves
    // current_ 1.
    if (current_ >= count) current_ = std::max(0, count - 1);
    eof_ = count == 0;
    bof_ = count == 0;
    Changed();
}

// ---- links

void TDataSet::AddDataLink(TDataLink* link) {
    std::lock_guard lock(mutex_);
    links_.push_back(link);
}

void TDataSet::RemoveDataLink(TDataLink* link) {
    std::lock_guard lock(mutex_);
    // Removes every occurrence of the link.
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSet::Changed() {
    // Takes no lock; callers hold mutex_, so links run under the dataset's lock.
    for (TDataLink* link : links_) link->DataSetChanged();
}

// ---- TDataSource

bool TDataSource::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "DataSet") {
        // The dataset is named by component and resolved later through reader.Fixup, so it may be
        // declared after the data source; a non-dataset fails the read.
        reader.Fixup(value, [this](TComponent* component) {
            auto* dataset = dynamic_cast<TDataSet*>(component);
            if (!dataset) throw EReadError("Invalid property value");
            SetDataSet(dataset);
        });
        return true;
    }
    if (name == "AutoEdit") {
        SetAutoEdit(value.AsBoolean());
        return true;
    }
    return TComponent::SetProperty(name, value, reader);
}
