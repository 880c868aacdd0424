// Creating automation objects by ProgID, as COM does: ProgIDs compare without
// regard to case and resolve through a table of the classes this system has.
#pragma once

#include <functional>
#include <memory>

#include "ole/OleObject.h"

using OleFactory = std::function<std::shared_ptr<OleObject>()>;

// A new object of the class registered under prog_id. Unknown (or
// unregistered) ProgID: EOleSysError "Invalid class string"; a thread without
// COM: EOleSysError "CoInitialize has not been called.".
Variant CreateOleObject(const AnsiString& prog_id);

// Adds or replaces a class; removing answers whether it was there.
void RegisterOleClass(const AnsiString& prog_id, OleFactory factory);
bool UnregisterOleClass(const AnsiString& prog_id);
