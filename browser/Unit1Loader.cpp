// The table loader threads and auto-browse.
#include "Unit1.h"

void TForm1::dbgrdh2CellClick(TColumnEh* Column) {}
void TForm1::btn1Click(TObject* Sender) {}
void TForm1::lbledt6Exit(TObject* Sender) {}
void TForm1::tmr1Timer(TObject* Sender) {}
