/*
 * Exposes one automation method, Create, whose lambda takes exactly one argument as text and
 * forwards it to the static Create. That parses the OLE DB connection string, refuses any provider
 * but the one named, requires a Data Source and makes the store file at that path.
 */
#include "ole/AdoxCatalog.h"

#include "db/ConnectionString.h"
#include "db/OpenConnection.h"
#include "db/SqliteConnection.h"

AdoxCatalog::AdoxCatalog() : OleObject("ADOX.Catalog") {
    DefineMethod("Create", [](const std::vector<Variant>& args) {
        CheckArgCount(args, 1, 1);
        Create(args[0].AsString());
        return Variant();
    });
}

void AdoxCatalog::Create(const AnsiString& connection_string) {
    db::ConnectionString parsed = db::ConnectionString::ParseOleDb(connection_string);
    if (!db::KeyEquals(parsed.Value("Provider"), "Microsoft.Jet.OLEDB.4.0")) {
        throw EDatabaseError(db::ProviderNotFoundText());
    }
    AnsiString file = parsed.Value("Data Source");
    if (file.empty()) throw EDatabaseError("The connection string names no Data Source.");
    db::CreateSqliteStore(file);
}
