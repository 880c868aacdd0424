#include "db/OracleClient.h"

#include <algorithm>

#include "db/ConnectionString.h"
#include "db/TnsNames.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "win/Registry.h"

namespace db::oracle {

namespace {

const char kEnvironmentKey[] = "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The user as the driver must read it back. The driver takes a plain UID as
// it stands but leaves the braces of an escaped one on the name, so a name
// that needs escaping goes in its options for the client library instead, in
// that library's quoting: 'text' with \ before every ' and \.
AnsiString UserSettings(const AnsiString& user) {
    if (BraceOdbcValue(user) == user) return "UID=" + user + ";";
    AnsiString quoted = "user='";
    for (std::size_t i = 0; i < user.size(); ++i) {
        if (cp936::IsLeadByte(user, i)) {
            quoted.append(user, i++, 2);
            continue;
        }
        if (user[i] == '\\' || user[i] == '\'') quoted += '\\';
        quoted += user[i];
    }
    return "pqopt=" + BracedOdbcValue(quoted + "'") + ";";
}

[[noreturn]] void Unresolved() {
    throw EProviderError("ORA-12154: TNS:could not resolve the connect identifier specified",
                         "08001", 12154);
}

}  // namespace

AnsiString TnsAdminFolder() {
    AnsiString folder = GetEnvironmentVariable("TNS_ADMIN");
    if (!folder.empty()) return folder;
    TRegistry registry;
    registry.RootKey(HKEY_LOCAL_MACHINE);
    if (registry.OpenKeyReadOnly(kEnvironmentKey) && registry.ValueExists("TNS_ADMIN")) {
        try {
            folder = registry.ReadString("TNS_ADMIN");
        } catch (const ERegistryException&) {
            folder.clear();  // not a text: as if unset
        }
    }
    registry.CloseKey();
    return folder;
}

AnsiString DriverConnectionString(const AnsiString& server, const AnsiString& user,
                                  const AnsiString& password, std::size_t rows_per_fetch) {
    AnsiString folder = TnsAdminFolder();
    if (folder.empty()) Unresolved();
    if (folder.back() != '/') folder += '/';
    TStringList file;
    try {
        file.LoadFromFile(folder + "tnsnames.ora");
    } catch (const EStreamError&) {
        Unresolved();  // missing, unreadable, or no regular file: as the client says
    }
    tns::Target target = tns::Resolve(tns::Parse(file.Text()), server);

    AnsiString s = AnsiString("DRIVER={") + kDriverName + "};";
    s += "Servername=" + BraceOdbcValue(target.host) + ";";
    s += "Port=" + std::to_string(target.port) + ";";
    s += "Database=" + BraceOdbcValue(target.database) + ";";
    s += UserSettings(user);
    // Always braced: the driver reads a bare password URL-decoded ("+" as a
    // blank, "%41" as "A"), a braced one exactly.
    s += "PWD=" + BracedOdbcValue(password) + ";";
    return s + FetchSettings(rows_per_fetch);
}

AnsiString FetchSettings(std::size_t rows_per_fetch) {
    const std::size_t rows =
        rows_per_fetch ? std::min(rows_per_fetch, kRowsPerFetch) : kRowsPerFetch;
    return "UseDeclareFetch=1;Fetch=" + std::to_string(rows) + ";";
}

}  // namespace db::oracle
