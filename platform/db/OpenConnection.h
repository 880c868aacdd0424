// Opens a provider connection for an OLE DB connection string, chosen by its
// Provider: the favourites store for Jet, the ODBC provider for MSDASQL.
#pragma once

#include <memory>

#include "db/ConnectionString.h"
#include "db/Provider.h"

namespace db {

// Raises EDatabaseError "Provider cannot be found. It may not be properly
// installed." for a provider that is not here, or the provider's own failure.
// rows_per_fetch: see ConnectOptions.
std::unique_ptr<Connection> OpenConnection(const AnsiString& connection_string,
                                           std::size_t rows_per_fetch = 0);

// The ODBC provider's entry (implemented with that provider).
std::unique_ptr<Connection> OpenOdbcConnection(const ConnectionString& parsed,
                                               const ConnectOptions& options);

// The text for a provider that is not installed.
AnsiString ProviderNotFoundText();

}  // namespace db
