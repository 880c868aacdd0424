// The find dialog of Ctrl+F: finds the next cell whose display text holds the
// entered text, ASCII letters compared without regard to case.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <mutex>

#include "grid/GridView.h"
#include "rtl/SysUtils.h"
#include "vcl/Dispatch.h"

namespace {

// Byte search that only matches at character starts: one forward pass, the
// character boundary carried along from one candidate to the next.
bool Contains(const AnsiString& haystack, const AnsiString& needle) {
    // Example: in the bytes A, L, X, B, where L is a lead byte starting the two-byte character L
    // X, a needle X is found at 2. The boundary walks 0, 1, 3 and passes 2, so that match inside a
    // character is skipped and the search goes on from 3.
    std::size_t boundary = 0;  // a character start at or before the candidate
    for (std::size_t at = haystack.find(needle); at != AnsiString::npos;
         at = haystack.find(needle, at + 1)) {
        while (boundary < at) boundary += cp936::IsLeadByte(haystack, boundary) ? 2 : 1;
        if (boundary == at) return true;
    }
    return false;
}

}  // namespace

bool TDBGridEh::FindNext(const AnsiString& text) {
    TDataSet* dataset = DataSet();
    // An empty search text finds nothing, rather than matching every cell.
    if (!dataset || text.empty()) return false;
    std::unique_lock lock(dataset->Lock());
    const int rows = dataset->DisplayRowCount();
    const int columns = dataset->FieldCount();
    if (rows == 0 || columns == 0) return false;
    // Both sides are uppercased, so ASCII letters match regardless of case.
    const AnsiString wanted = UpperCase(text);
    // Cells are numbered row by row as row * columns + col, and a current row of -1 counts as row
    // 0. Example: with 3 rows and 4 columns, row 1 and column 2 give 6. The steps then visit 7 to
    // 11, then 0 to 6, so each cell is checked once and the current cell last.
    const int start = std::max(0, dataset->CurrentRow()) * columns + selected_col_;
    const long total = static_cast<long>(rows) * columns;
    for (long step = 1; step <= total; ++step) {
        const long cell = (start + step) % total;
        const int row = static_cast<int>(cell / columns);
        const int col = static_cast<int>(cell % columns);
        bool hit;
        {
            // The scope points the dataset at this row only while its display text is read.
            TDataSet::ActiveRecordScope scope(*dataset, row);
            hit = Contains(UpperCase(dataset->Fields(col)->DisplayText()), wanted);
        }
        if (hit) {
            selected_col_ = col;
            if (row != dataset->CurrentRow()) MoveToRow(row);
            // The lock is released first, because SyncWithDataSet locks the dataset again.
            lock.unlock();
            SyncWithDataSet();
            return true;
        }
    }
    return false;
}

namespace grid {

void GridView::OpenFindDialog() {
    // The dialog is built once and kept as a child of the view, so the entered text survives
    // between openings.
    if (!find_dialog_) {
        find_dialog_ = new QDialog(this);
        find_dialog_->setObjectName(QStringLiteral("FindDialog"));
        find_dialog_->setWindowTitle(QStringLiteral("Find"));
        auto* text = new QLineEdit(find_dialog_);
        text->setObjectName(QStringLiteral("FindText"));
        auto* next = new QPushButton(QStringLiteral("Find next"), find_dialog_);
        next->setObjectName(QStringLiteral("FindNext"));
        next->setDefault(true);
        auto* layout = new QHBoxLayout(find_dialog_);
        layout->addWidget(text);
        layout->addWidget(next);
        connect(next, &QPushButton::clicked, find_dialog_, [this, text] {
            TDBGridEh* grid = Grid();
            if (!grid) return;
            bool found = false;
            // The search runs through vcl::Dispatch, the same path the view uses to hand input to
            // the grid. A miss beeps.
            vcl::Dispatch([&] { found = grid->FindNext(vcl::FromQString(text->text())); });
            if (!found) QApplication::beep();
        });
    }
    find_dialog_->show();
    find_dialog_->raise();
    find_dialog_->activateWindow();
    find_dialog_->findChild<QLineEdit*>(QStringLiteral("FindText"))->setFocus();
}

}  // namespace grid
