// The stand-in for the ODBC driver "Microsoft ODBC for Oracle" and the client
// behind it: resolves a net service name through tnsnames.ora in TNS_ADMIN
// and builds the connection string of the real driver registered under the
// same name in odbcinst.ini.
#pragma once

#include <cstddef>

#include "rtl/AnsiString.h"

namespace db::oracle {

inline constexpr char kDriverName[] = "Microsoft ODBC for Oracle";
// The driver's own settings that make it stream results: without them it
// caches the whole result before the first row.
inline constexpr char kFetchSettings[] = "UseDeclareFetch=1;Fetch=1000;";
inline constexpr std::size_t kRowsPerFetch = 1000;  // the Fetch= above
// The same settings for a query that needs at most rows_per_fetch rows a round
// trip (0: the usual kRowsPerFetch).
AnsiString FetchSettings(std::size_t rows_per_fetch);

// TNS_ADMIN from the process environment, else from the registry's system
// environment block; empty when neither names a folder.
AnsiString TnsAdminFolder();

// Resolves server (a net service name) with the tnsnames.ora of TNS_ADMIN and
// answers the driver connection string; every value in it is brace-escaped.
// Raises EProviderError with the client's ORA- errors.
// rows_per_fetch: fewer rows a round trip than the client's usual (0: usual).
AnsiString DriverConnectionString(const AnsiString& server, const AnsiString& user,
                                  const AnsiString& password, std::size_t rows_per_fetch = 0);

}  // namespace db::oracle
