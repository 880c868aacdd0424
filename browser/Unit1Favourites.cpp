// The favourites commands and the writable toggle of the data grid.
#include "Unit1.h"

void TForm1::N2Click(TObject* Sender) {}
void TForm1::N3Click(TObject* Sender) {}
void TForm1::grp1DblClick(TObject* Sender) {}
