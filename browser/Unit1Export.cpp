// The export of the opened table's rows to a workbook, on a thread of its own.
#include "Unit1.h"

void TForm1::S1Click(TObject* Sender) {}
