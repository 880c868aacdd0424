// The Oracle client's environment values and the ODBC data source of the SID.
#include <memory>

#include "main.h"
#include "rtl/SysUtils.h"
#include "win/Registry.h"

namespace {

// Both control sets' Session Manager environment keys get the same values, so the client settings
// apply under either control set.
const char* const kEnvironmentBlocks[] = {
    "\\SYSTEM\\ControlSet001\\Control\\Session Manager\\Environment",
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
};
const char* const kNlsLang = "SIMPLIFIED CHINESE_CHINA.ZHS16GBK";
const char* const kDataSourcesKey = "\\SOFTWARE\\ODBC\\ODBC.INI\\";
const char* const kDataSourceList = "\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
const char* const kFileDataSourceKey = "\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC File DSN";
const char* const kDriverName = "Microsoft ODBC for Oracle";

// Every backslash doubled; a 0x5C that is the second byte of a double-byte
// character is no backslash.
AnsiString DoubleBackslashes(const AnsiString& s) {
    // Copies byte by byte: a lead byte and the byte after it go over together untouched, and only
    // a lone backslash gets a second one, so "C:\Windows" becomes "C:\\Windows" while a
    // double-byte character whose second byte is 0x5C stays two bytes.
    AnsiString out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (cp936::IsLeadByte(s, i)) {
            out.append(s, i++, 2);
        } else {
            out.push_back(s[i]);
            if (s[i] == '\\') out.push_back('\\');
        }
    }
    return out;
}

// Leaves an existing value alone, even an empty one; only a missing name is written.
void WriteWhenMissing(TRegistry& reg, const AnsiString& name, const AnsiString& content) {
    if (!reg.ValueExists(name)) reg.WriteString(name, content);
}

// An equal value is not written again; a missing value reads back as whatever ReadString gives and
// is written when that differs.
void RewriteWhenDifferent(TRegistry& reg, const AnsiString& name, const AnsiString& content) {
    if (reg.ReadString(name) != content) reg.WriteString(name, content);
}

}  // namespace

void Tfrmmain::regcreat() {
    const AnsiString windir = DoubleBackslashes(GetEnvironmentVariable("WINDIR"));
    const AnsiString programs = DoubleBackslashes(GetEnvironmentVariable("PROGRAMFILES"));
    const AnsiString folder = ExtractFilePath(Application->ExeName());
    // The current folder becomes the program's folder, so relative names used later in the log-in,
    // such as table.mdb and sqlplus.exe, resolve there.
    SetCurrentDir(folder);
    // ExtractFilePath keeps the trailing separator, which is cut off here: "D:\client\" gives
    // "D:\client"; an empty folder stays empty instead of underflowing the length.
    const AnsiString client_home = folder.substr(0, folder.empty() ? 0 : folder.size() - 1);

    auto reg = std::make_unique<TRegistry>();
    reg->RootKey(HKEY_LOCAL_MACHINE);
    // Each block is opened with creation allowed and closed again before the next, whether or not
    // it opened.
    for (const char* block : kEnvironmentBlocks) {
        if (reg->OpenKey(block, true)) WriteEnvironmentBlock(*reg, client_home);
        reg->CloseKey();
    }

    // The data source's key is named after the SID typed in the login window and is created when
    // missing.
    if (reg->OpenKey(kDataSourcesKey + frmmain->ipsid->Text(), true)) {
        // windir already has doubled backslashes, and the added separators are written doubled
        // too.
        const AnsiString driver = windir + "\\\\system32\\\\msorcl32.dll";
        WriteDataSource(*reg, driver);
    }

    const AnsiString sid = frmmain->ipsid->Text();
    if (reg->OpenKey(kDataSourceList, true)) {
        // After both steps the entry holds the driver name whether it was missing or different
        // before.
        WriteWhenMissing(*reg, sid, kDriverName);
        RewriteWhenDifferent(*reg, sid, kDriverName);
    }
    reg->CloseKey();

    const AnsiString dsn_dir = programs + "\\\\Common Files\\\\ODBC\\\\Data Sources";
    if (reg->OpenKey(kFileDataSourceKey, true)) {
        WriteWhenMissing(*reg, "DefaultDSNDir", dsn_dir);
        RewriteWhenDifferent(*reg, "DefaultDSNDir", dsn_dir);
    }
    reg->CloseKey();
}

void Tfrmmain::WriteEnvironmentBlock(TRegistry& reg, const AnsiString& client_home) {
    WriteWhenMissing(reg, "NLS_LANG", kNlsLang);
    WriteWhenMissing(reg, "ORACLE_HOME", client_home);
    WriteWhenMissing(reg, "TNS_ADMIN", client_home);
    RewriteWhenDifferent(reg, "NLS_LANG", kNlsLang);
    RewriteWhenDifferent(reg, "ORACLE_HOME", client_home);
    RewriteWhenDifferent(reg, "TNS_ADMIN", client_home);
    const AnsiString path = reg.ReadString("path");
    // The client folder is appended only when it appears nowhere in the current path: "C:\x"
    // becomes "C:\x;D:\client"; the value is written as an expandable string.
    if (path.find(client_home) == AnsiString::npos)
        reg.WriteExpandString("path", path + ";" + client_home);
}

void Tfrmmain::WriteDataSource(TRegistry& reg, const AnsiString& driver) {
    const AnsiString sid = frmmain->ipsid->Text();
    const AnsiString user = frmmain->uname->Text();
    const struct {
        const char* name;
        AnsiString content;
    } values[] = {
        {"Driver", driver},
        {"DSN", sid},
        {"Description", sid},
        {"UID", user},
        {"PWD", ""},
        {"SERVER", sid},
        {"BufferSize", "65535"},
        {"SynonymColumns", "1"},
        {"Remarks", "0"},
        {"StdDayOfWeek", "1"},
        {"GuessTheColDef", "0"},
        {"StripTrailingZero", "0"},
    };
    // First every missing value is created, PWD empty among them.
    for (const auto& value : values) WriteWhenMissing(reg, value.name, value.content);
    for (const auto& value : values) {
        // Then every value but PWD is brought back to these contents, so a password already stored
        // in the data source is kept.
        if (AnsiString(value.name) != "PWD") RewriteWhenDifferent(reg, value.name, value.content);
    }
}
