// The grids' clicks, navigation keys and row colouring.
#include "Unit1.h"

void TForm1::dbgrdh1CellClick(TColumnEh* Column) {}
void TForm1::dbgrdh1DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::dbgrdh1KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {}
void TForm1::dbgrdh2DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::dbgrdh2KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {}
void TForm1::dbgrdh3CellClick(TColumnEh* Column) {}
void TForm1::dbgrdh3DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
void TForm1::dbgrdh3KeyUp(TObject* Sender, Word& Key, TShiftState Shift) {}
void TForm1::dbgrdh4DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                                   TGridDrawState State) {}
