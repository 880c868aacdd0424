#include <mutex>

#include "grid/GridView.h"
#include "vcl/Dispatch.h"

namespace grid {

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    TDataSet* dataset = grid_->DataSet();
    if (!dataset || !index.isValid()) return {};
    // Counts may lag a change made on another thread: read only what exists now.
    std::lock_guard lock(dataset->Lock());
    if (index.row() >= dataset->DisplayRowCount() || index.column() >= dataset->FieldCount()) {
        return {};
    }
    TDataSet::ActiveRecordScope scope(*dataset, index.row());
    return vcl::ToQString(dataset->Fields(index.column())->DisplayText());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section < 0 || section >= grid_->Columns().Count()) return {};
    return vcl::ToQString(grid_->Columns()[section]->TitleCaption());
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->Writable()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !grid_->Writable()) return false;
    const AnsiString text = vcl::FromQString(value.toString());
    return vcl::Dispatch([&] { grid_->SetCellText(index.row(), index.column(), text); });
}

// Qt submits on every change of the current row, an inserted row's included;
// the grid posts itself when an editor is accepted or the row is left.
bool GridModel::submit() { return true; }

void GridModel::Update(int rows, int columns, bool layout_changed) {
    if (layout_changed || columns != columns_) {
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
        return;
    }
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
}

}  // namespace grid
