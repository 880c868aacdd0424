// The grid's OK/Cancel questions (the delete confirmation). Tests answer them
// through the hook instead of a modal box appearing.
#pragma once

#include <functional>

#include "rtl/AnsiString.h"

namespace grid {

// Returns true for OK. Without a hook a modal box asks the user.
using ConfirmHook = std::function<bool(const AnsiString& text)>;
void SetConfirmHook(ConfirmHook hook);
bool Confirm(const AnsiString& text);

}  // namespace grid
