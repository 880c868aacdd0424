// Message boxes. Every box of the program goes through TApplication::MessageBox,
// so tests can watch them instead of a modal box appearing.
#pragma once

#include "rtl/AnsiString.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A plain box with an OK button, captioned with the application title.
void ShowMessage(const AnsiString& text);
