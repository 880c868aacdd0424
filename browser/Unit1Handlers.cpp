// Handlers of the main window that its browsing commands fill in.
#include "Unit1.h"

// Bound to dbgrdh1's OnCellClick through the name that both the form description and
// DeclarePublished use; only the clicked column is passed.
void TForm1::dbgrdh1CellClick(TColumnEh* Column) {}
// A DrawColumnCell handler receives the cell rectangle, the data column index, the column and the
// cell's draw state.
void TForm1::dbgrdh1DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::dbgrdh1KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {}
void TForm1::dbgrdh2CellClick(TColumnEh* Column) {}
void TForm1::dbgrdh2DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::dbgrdh2KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {}
void TForm1::dbgrdh3CellClick(TColumnEh* Column) {}
void TForm1::dbgrdh3DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::dbgrdh3KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {}
void TForm1::dbgrdh4DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::grp1DblClick(TObject* Sender) {}
// Bound to the button whose description caption is btn1.
void TForm1::btn1Click(TObject* Sender) {}
// Bound to OnExit of lbledt6, whose text starts as 1000.
void TForm1::lbledt6Exit(TObject* Sender) {}
// Bound to tmr1, which the description leaves disabled.
void TForm1::tmr1Timer(TObject* Sender) {}
void TForm1::N2Click(TObject* Sender) {}
void TForm1::N1Click(TObject* Sender) {}
void TForm1::N3Click(TObject* Sender) {}
void TForm1::S1Click(TObject* Sender) {}
