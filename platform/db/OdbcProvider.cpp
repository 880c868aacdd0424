// The OLE DB provider "MSDASQL.1": opens an ODBC connection for an OLE DB
// connection string, finding the data source in the registry as the Windows
// driver manager does. It uses Extended Properties (an ODBC connection string),
// User ID and Password; DSN=name reads HKLM\SOFTWARE\ODBC\ODBC.INI\<name> and
// its driver from "ODBC Data Sources", values in the string winning over the
// data source's. An unknown data source fails with SQLSTATE IM002.
#include "db/ConnectionString.h"
#include "db/OdbcConnection.h"
#include "db/OpenConnection.h"
#include "db/OracleClient.h"
#include "win/Registry.h"

namespace db {

namespace {

const char kOdbcIni[] = "\\SOFTWARE\\ODBC\\ODBC.INI\\";

struct DataSource {
    AnsiString driver;
    std::vector<std::pair<AnsiString, AnsiString>> values;
};

[[noreturn]] void NotFound() {
    throw EProviderError(
        "[ODBC Driver Manager] Data source name not found and no default driver specified",
        "IM002");
}

AnsiString ReadText(TRegistry& registry, const AnsiString& name) {
    try {
        return registry.ReadString(name);
    } catch (const ERegistryException&) {
        return {};  // a value of another type is no text setting of the data source
    }
}

DataSource LookUp(const AnsiString& dsn) {
    if (dsn.empty()) NotFound();
    DataSource source;
    TRegistry registry;
    registry.RootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(AnsiString(kOdbcIni) + "ODBC Data Sources") ||
        !registry.ValueExists(dsn))
        NotFound();
    source.driver = ReadText(registry, dsn);
    if (source.driver.empty() || !registry.OpenKeyReadOnly(kOdbcIni + dsn)) NotFound();
    for (const AnsiString& name : registry.GetValueNames())
        source.values.emplace_back(name, ReadText(registry, name));
    registry.CloseKey();
    return source;
}

std::optional<AnsiString> Setting(const ConnectionString& given, const DataSource& source,
                                  std::string_view key) {
    if (auto v = given.Find(key)) return v;
    for (const auto& [k, v] : source.values)
        if (KeyEquals(k, key)) return v;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<Connection> OpenOdbcConnection(const ConnectionString& oledb,
                                               const ConnectOptions& options) {
    auto odbc = ConnectionString::ParseOdbc(oledb.Value("Extended Properties"));

    DataSource source;
    if (auto driver = odbc.Find("DRIVER")) {
        source.driver = *driver;
        if (!source.driver.empty() && source.driver.front() == '{' && source.driver.back() == '}')
            source.driver = source.driver.substr(1, source.driver.size() - 2);
    } else {
        AnsiString dsn = odbc.Find("DSN").value_or(oledb.Value("Data Source"));
        source = LookUp(dsn);
    }
    AnsiString user = Setting(odbc, source, "UID").value_or(oledb.Value("User ID"));
    AnsiString password = Setting(odbc, source, "PWD").value_or(oledb.Value("Password"));
    if (user.empty()) user = oledb.Value("User ID");
    if (password.empty()) password = oledb.Value("Password");

    AnsiString driver_string;
    if (KeyEquals(source.driver, oracle::kDriverName)) {
        driver_string = oracle::DriverConnectionString(Setting(odbc, source, "SERVER").value_or(""),
                                                       user, password, options.rows_per_fetch);
    } else {
        // Any other driver is unixODBC's to find; pass the settings on to it.
        driver_string = "DRIVER=" + BraceOdbcValue(source.driver) + ";";
        std::vector<AnsiString> seen;
        auto add = [&](const AnsiString& k, const AnsiString& v) {
            for (const AnsiString& s : seen)
                if (KeyEquals(s, k)) return;
            seen.push_back(k);
            if (KeyEquals(k, "DRIVER") || KeyEquals(k, "DSN") || KeyEquals(k, "UID") ||
                KeyEquals(k, "PWD"))
                return;
            driver_string += BraceOdbcValue(k) + "=" + BraceOdbcValue(v) + ";";
        };
        for (const auto& [k, v] : odbc.Pairs()) add(k, v);
        for (const auto& [k, v] : source.values) add(k, v);
        driver_string += "UID=" + BraceOdbcValue(user) + ";PWD=" + BraceOdbcValue(password) + ";";
    }
    return std::make_unique<OdbcConnection>(driver_string, options);
}

}  // namespace db
