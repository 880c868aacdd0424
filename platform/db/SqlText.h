// Pieces of SQL text made from names that come from outside (a catalog, a
// stored favourite): what counts as a plain identifier, and a name quoted as
// one identifier whatever it holds.
#pragma once

#include "rtl/AnsiString.h"

namespace db {

// Letters, digits, "_", "$", "#" and double-byte characters, at least one.
bool IsPlainIdentifier(std::string_view name);
// name between double quotes, inner double quotes doubled: always one name.
AnsiString QuotedIdentifier(std::string_view name);

}  // namespace db
