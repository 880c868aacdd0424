// The grids' clicks, navigation keys and row colouring.
#include "TableListQuery.h"
#include "Unit1.h"

namespace {

// The keys whose release reruns a grid's cell-click handler: page up and down, arrow up and down,
// and Tab.
bool IsNavigationKey(Word key) {
    return key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN || key == VK_TAB;
}

// Whatever handler the grid's cell click has at this moment, with no column.
void RunCellClick(TDBGridEh* grid) {
    try {
        // The handler is read once and called only when set; exceptions from it are swallowed so
        // that none leaves the key handler.
        const TDBGridEhClickEvent handler = grid->OnCellClick;
        if (handler) handler(nullptr);
    } catch (...) {
    }
}

// Runs while the grid paints under the dataset's lock, with the drawn row as
// the query's active record: it must not take the shared lock.
void ColourByRecNo(TDBGridEh* grid, TDataSet* query, const TRect& Rect, TColumnEh* Column,
                   TGridDrawState State) {
    // RecNo is one-based, so row 1 draws red and row 2 blue; RecNo returns -1 for a closed or
    // empty query, and -1 % 2 is -1 in C++, which draws red.
    const int r = query->RecNo() % 2;
    grid->Canvas()->Font().SetColor(r != 0 ? clRed : clBlue);
    // A null column draws with no field.
    grid->DefaultDrawDataCell(Rect, Column ? Column->Field() : nullptr, State);
}

}  // namespace

void TForm1::dbgrdh1CellClick(TColumnEh* Column) {
    // Lists the tables of the owner selected in qry1 into qry2 under the shared lock; a failure is
    // swallowed and leaves qry2 as the failing step left it.
    SharedGuard guard(Shared());
    try {
        const AnsiString owner = qry1->FieldByName("用户"_a)->AsString();
        const AnsiString query = TableListQuery(owner);
        qry2->SetSQL(query);
        qry2->Open();
        qry2->First();
    } catch (...) {
    }
}

void TForm1::dbgrdh3CellClick(TColumnEh* Column) {
    SharedGuard guard(Shared());
    try {
        // Closing first advances qry4's generation, so a loader open still fetching for it cannot
        // install its rows afterwards.
        qry4->Close();
        const AnsiString favourite = qry3->FieldByName("常用数据表"_a)->AsString();
        qry4->SetSQL(DataQuery(favourite));
        qry4->Open();
        grp1->SetCaption("数据表："_a + qry3->FieldByName("常用数据表"_a)->AsString());
    } catch (...) {
    }
}

void TForm1::dbgrdh1KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    // Each grid reacts only to navigation keys.
    if (!IsNavigationKey(Key)) return;
    RunCellClick(dbgrdh1);
}

void TForm1::dbgrdh2KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    if (!IsNavigationKey(Key)) return;
    RunCellClick(dbgrdh2);
}

void TForm1::dbgrdh3KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
    if (!IsNavigationKey(Key)) return;
    RunCellClick(dbgrdh3);
}

void TForm1::dbgrdh1DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol,
                                   TColumnEh* Column, TGridDrawState State) {
    // Each grid is coloured by the record numbers of its paired query.
    ColourByRecNo(dbgrdh1, qry1, Rect, Column, State);
}

void TForm1::dbgrdh2DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol,
                                   TColumnEh* Column, TGridDrawState State) {
    ColourByRecNo(dbgrdh2, qry2, Rect, Column, State);
}

void TForm1::dbgrdh3DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol,
                                   TColumnEh* Column, TGridDrawState State) {
    ColourByRecNo(dbgrdh3, qry3, Rect, Column, State);
}

void TForm1::dbgrdh4DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol,
                                   TColumnEh* Column, TGridDrawState State) {
    ColourByRecNo(dbgrdh4, qry4, Rect, Column, State);
}
