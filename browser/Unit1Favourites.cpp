// The favourites commands and the writable toggle of the data grid.
#include "Unit1.h"

void TForm1::N2Click(TObject* Sender) {
    SharedGuard guard(Shared());
    qry3->Append();
    const AnsiString owner = qry1->FieldByName("用户"_a)->AsString();
    const AnsiString table = qry2->FieldByName("用户表"_a)->AsString();
    const AnsiString favourite = owner + "." + table;
    qry3->FieldByName("常用数据表"_a)->SetValue(favourite);
    qry3->Post();
}

// A pending new row (left by a failed add) is discarded instead.
void TForm1::N3Click(TObject* Sender) {
    SharedGuard guard(Shared());
    qry3->Delete();
}

// Decided by the caption alone; lengths and the cut count bytes.
void TForm1::grp1DblClick(TObject* Sender) {
    SharedGuard guard(Shared());
    const AnsiString caption = grp1->Caption();
    if (caption.find("数据可写"_a) != AnsiString::npos) {
        grp1->SetCaption(caption.substr(0, caption.size() > 9 ? caption.size() - 9 : 0));
        dbgrdh4->SetReadOnly(true);
    } else {
        grp1->SetCaption(caption + " 数据可写"_a);
        dbgrdh4->SetReadOnly(false);
    }
}
