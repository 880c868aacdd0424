// What the grid does with the user's input: moving the current row and column,
// the cell-click and key-up events, editing, inserting and deleting.
#include <algorithm>
#include <mutex>

#include "grid/Confirm.h"
#include "grid/GridView.h"

int TDBGridEh::PageRows() const {
    // This is the number of rows that fit in the viewport, at least 1. For example, 200 px with
    // 22-px rows gives 9, and a row height of 0 is taken as 1.
    return std::max(1, view_->viewport()->height() / std::max(1, view_->RowHeight()));
}

void TDBGridEh::MoveToRow(int row) {
    TDataSet* dataset = DataSet();
    if (!dataset || !dataset->Active()) return;
    const int count = dataset->RecordCount();
    if (count == 0) return;
    // For example, with 10 records, row 15 becomes 9 and row -3 becomes 0.
    dataset->SetCurrentRow(std::clamp(row, 0, count - 1));
}

void TDBGridEh::MoveBy(int rows) {
    TDataSet* dataset = DataSet();
    if (!dataset || !dataset->Active() || rows == 0) return;
    // Only a single step down on a writable grid may append a row past the last.
    const bool append_at_end = rows == 1 && Writable();
    if (dataset->State() == dsInsert) {
        // Leaving the new row settles it: posted when it holds a value, else dropped.
        const int before = dataset->RecordCount();
        dataset->Last();
        // A larger record count after Last means the new row was posted rather than dropped.
        const bool posted = dataset->RecordCount() > before;
        // Moving down off a posted new row starts another new row only on a single step of a
        // writable grid. Otherwise the cursor stays where Last put it.
        if (rows > 0) {
            if (posted && append_at_end) dataset->Append();
            return;
        }
        // A dropped row uses up one step. Up (-1) then stays where Last left the cursor, while
        // after a post it moves one row above that.
        MoveToRow(dataset->CurrentRow() + (posted ? rows : rows + 1));
        return;
    }
    const int count = dataset->RecordCount();
    const int current = dataset->CurrentRow();
    // Down on the last row appends a new row instead of stopping there.
    if (append_at_end && current >= count - 1) {
        dataset->Append();
        return;
    }
    MoveToRow(current + rows);
}

void TDBGridEh::Tab(bool forward) {
    // The editor's text is committed first, so it lands in the cell it was typed into, before the
    // column or row changes.
    view_->CommitEditing();
    TDataSet* dataset = DataSet();
    const int columns = columns_.Count();
    if (!dataset || !dataset->Active() || columns == 0) return;
    if (forward) {
        if (selected_col_ < columns - 1) {
            ++selected_col_;
        } else if (dataset->State() == dsInsert ||
                   dataset->CurrentRow() < dataset->RecordCount() - 1 || Writable()) {
            selected_col_ = 0;
            MoveBy(1);
        }
    } else {
        if (selected_col_ > 0) {
            --selected_col_;
        } else if (dataset->State() == dsInsert || dataset->CurrentRow() > 0) {
            selected_col_ = columns - 1;
            MoveBy(-1);
        }
    }
    SyncWithDataSet();
}

bool TDBGridEh::KeyDown(Word key, TShiftState shift) {
    const bool ctrl = shift.Contains(ssCtrl);
    // Without dghDialogFind, Ctrl+F reaches the switch below, which does not handle it and returns
    // false.
    if (key == 'F' && ctrl && options_eh_.Contains(dghDialogFind)) {
        view_->OpenFindDialog();
        return true;
    }
    switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
        case VK_INSERT:
        case VK_DELETE:
        case VK_RETURN:
            // The editor's text belongs to the row being left or posted.
            view_->CommitEditing();
            break;
        default:
            break;
    }
    TDataSet* dataset = DataSet();
    const bool active = dataset && dataset->Active();
    const int last_col = std::max(0, columns_.Count() - 1);
    switch (key) {
        case VK_UP:
            MoveBy(-1);
            break;
        case VK_DOWN:
            MoveBy(1);
            break;
        case VK_PRIOR:
            if (ctrl && active) {
                dataset->First();
            } else {
                MoveBy(-PageRows());
            }
            break;
        case VK_NEXT:
            if (ctrl && active) {
                dataset->Last();
            } else {
                MoveBy(PageRows());
            }
            break;
        case VK_HOME:
            // Plain Home and End change only the column; with Ctrl they also go to the first or
            // last record.
            if (ctrl && active) dataset->First();
            selected_col_ = 0;
            break;
        case VK_END:
            if (ctrl && active) dataset->Last();
            selected_col_ = last_col;
            break;
        case VK_LEFT:
            selected_col_ = std::max(0, selected_col_ - 1);
            break;
        case VK_RIGHT:
            selected_col_ = std::min(last_col, selected_col_ + 1);
            break;
        case VK_INSERT:
            // Ctrl+Insert, or Insert on a grid that is not writable, is reported as not handled.
            if (ctrl || !Writable()) return false;
            dataset->Insert();
            break;
        case VK_DELETE:
            // Only Ctrl+Delete deletes the record; plain Delete returns false.
            if (!ctrl || !Writable()) return false;
            DeleteCurrent();
            break;
        case VK_ESCAPE:
            if (!active || (dataset->State() != dsEdit && dataset->State() != dsInsert)) {
                return false;
            }
            dataset->Cancel();
            break;
        case VK_RETURN:
            if (!Writable()) return false;
            if (dataset->State() == dsEdit || dataset->State() == dsInsert) {
                dataset->Post();
            } else {
                // Return on a row that is only being browsed opens the editor on the current cell
                // instead of posting.
                view_->edit(view_->currentIndex());
            }
            break;
        default:
            return false;
    }
    // Every handled key ends with a sync, so the view shows the row and column the key moved to.
    SyncWithDataSet();
    return true;
}

void TDBGridEh::KeyUp(Word key, TShiftState shift) {
    if (!OnKeyUp) return;
    // OnKeyUp takes the key by reference. A copy is passed, so any change the handler makes is not
    // seen here.
    Word changeable = key;
    OnKeyUp(this, changeable, shift);
}

void TDBGridEh::CellPressed(int row, int col) {
    selected_col_ = col;
    TDataSet* dataset = DataSet();
    // A press on the current row does not move the dataset; only the column changes.
    if (dataset && row != dataset->CurrentRow()) MoveToRow(row);
    SyncWithDataSet();
}

void TDBGridEh::CellClicked(int col) {
    if (OnCellClick && col >= 0 && col < columns_.Count()) OnCellClick(columns_[col]);
}

void TDBGridEh::DeleteCurrent() {
    TDataSet* dataset = DataSet();
    if (!dataset || dataset->IsEmpty()) return;
    // With dgConfirmDelete set, answering Cancel leaves the record in place.
    if (options_.Contains(dgConfirmDelete) && !grid::Confirm("Delete record?")) return;
    dataset->Delete();
}

void TDBGridEh::SetCellText(int row, int col, const AnsiString& text) {
    TDataSet* dataset = DataSet();
    if (!dataset) return;
    // The field check, the row move and the write all happen under one hold of the lock.
    std::lock_guard lock(dataset->Lock());
    if (col >= dataset->FieldCount()) return;
    if (row != dataset->CurrentRow()) MoveToRow(row);
    if (dataset->State() == dsBrowse) {
        // Without AutoEdit, text typed into a browsed row is discarded.
        if (data_source_ && !data_source_->AutoEdit()) return;
        dataset->Edit();
    }
    dataset->Fields(col)->SetValue(text);
}

void TDBGridEh::PostEdits() {
    TDataSet* dataset = DataSet();
    if (!dataset) return;
    const TDataSetState state = dataset->State();
    // Only a pending edit or insert is posted; in any other state nothing happens.
    if (state == dsEdit || state == dsInsert) dataset->Post();
}
