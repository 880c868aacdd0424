#include "standin_road.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rtl/SysUtils.h"
#include "win/Registry.h"

namespace {

std::string Variable(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable reads as empty, so the check in FromEnvironment treats unset and empty
    // alike.
    return v ? v : "";
}

[[noreturn]] void Die(const std::string& text) {
    std::fprintf(stderr, "bench: %s\n", text.c_str());
    std::exit(1);
}

}  // namespace

StandInRoad StandInRoad::FromEnvironment() {
    StandInRoad road{Variable("STANDIN_HOST"),     Variable("STANDIN_PORT"),
                     Variable("STANDIN_SID"),      Variable("STANDIN_USER"),
                     Variable("STANDIN_PASSWORD"), {}};
    // The password may be empty, and ODBCSYSINI is only checked for presence, never stored.
    if (road.host.empty() || road.port.empty() || road.sid.empty() || road.user.empty() ||
        Variable("ODBCSYSINI").empty())
        Die("the stand-in server's variables are missing; run scripts/standin-db start DIR and "
            "export the assignments of DIR/standin.env");
    // Only this exact text passes, so localhost or ::1 is refused.
    if (road.host != "127.0.0.1") Die("the stand-in server must listen on 127.0.0.1");
    return road;
}

void StandInRoad::Install() {
    // mkdtemp fills in the X's in place, so the pattern must be a writable array and not a string
    // literal.
    char pattern[] = "/tmp/veskal-bench-XXXXXX";
    if (!mkdtemp(pattern)) Die("cannot make a temporary folder");
    dir = pattern;
    setenv("VESKAL_REGISTRY", (dir + "/hive.db").c_str(), 1);
    // TNS_ADMIN comes from the registry's system environment, as the log-in sets it.
    unsetenv("TNS_ADMIN");
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey("\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", true))
        Die("cannot write the private registry hive");
    reg.WriteString("TNS_ADMIN", dir);
    if (!reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\" + sid, true))
        Die("cannot write the data source key");
    reg.WriteString("Driver", "C:\\\\WINDOWS\\\\system32\\\\msorcl32.dll");
    reg.WriteString("DSN", sid);
    reg.WriteString("UID", user);
    // The hive keeps an empty password; the real one goes only into LoginString and DriverString.
    reg.WriteString("PWD", "");
    reg.WriteString("SERVER", sid);
    if (!reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", true))
        Die("cannot write the data source list");
    reg.WriteString(sid, "Microsoft ODBC for Oracle");
    reg.CloseKey();

    std::ofstream f(dir + "/tnsnames.ora", std::ios::binary);
    f << sid << " =\r\n  (DESCRIPTION =\r\n    (ADDRESS_LIST =\r\n"
      << "      (ADDRESS = (PROTOCOL = TCP)(HOST = " << host << ")(PORT = " << port << "))\r\n"
      << "    )\r\n    (CONNECT_DATA =\r\n       (SID = " << sid << ")\r\n    )\r\n  )\r\n";
    if (!f) Die("cannot write tnsnames.ora");
}

void StandInRoad::Remove() {
    // Without an error_code argument, remove_all throws when the folder cannot be deleted; the
    // empty check makes a second Remove do nothing.
    if (!dir.empty()) std::filesystem::remove_all(dir);
    dir.clear();
}

std::string StandInRoad::LoginString() const {
    return Format(
        "Provider=MSDASQL.1;Password=%s;Persist Security Info=True;User ID=%s;Mode=Read;"
        "Extended Properties=\"DSN=%s;UID=%s;PWD=%s;SERVER=%s;\"",
        {password, user, sid, user, password, sid});
}

std::string StandInRoad::DriverString(const std::string& extra) const {
    return "DRIVER={Microsoft ODBC for Oracle};Servername=" + host + ";Port=" + port +
           ";Database=" + sid + ";UID=" + user + ";PWD={" + password + "};" + extra;
}
