/*
 * Parses an OLE DB connection string and picks the provider by its Provider value: the Jet name
 * opens the SQLite store at Data Source, an empty or MSDASQL name goes to the ODBC provider, and
 * any other raises EDatabaseError.
 */
#include "db/OpenConnection.h"

#include "db/SqliteConnection.h"

namespace db {

AnsiString ProviderNotFoundText() {
    return "Provider cannot be found. It may not be properly installed.";
}

std::unique_ptr<Connection> OpenConnection(const AnsiString& connection_string,
                                           std::size_t rows_per_fetch) {
    ConnectionString parsed = ConnectionString::ParseOleDb(connection_string);
    ConnectOptions options;
    options.rows_per_fetch = rows_per_fetch;
    // Only Mode=Read makes the connection read-only; other modes leave it writable.
    options.read_only = KeyEquals(parsed.Value("Mode"), "Read");
    AnsiString provider = parsed.Value("Provider");
    if (KeyEquals(provider, "Microsoft.Jet.OLEDB.4.0")) {
        return std::make_unique<SqliteConnection>(parsed.Value("Data Source"), options.read_only);
    }
    // ADO takes a string without a provider as one for the ODBC provider.
    if (provider.empty() || KeyEquals(provider, "MSDASQL.1") || KeyEquals(provider, "MSDASQL")) {
        return OpenOdbcConnection(parsed, options);
    }
    throw EDatabaseError(ProviderNotFoundText());
}

}  // namespace db
