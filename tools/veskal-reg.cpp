// veskal-reg: the registry editor for the command line (query, add, delete,
// export, rights) over the hive that TRegistry uses. Texts on the command line
// and in the output are UTF-8; the hive holds code page 936.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "RegText.h"
#include "rtl/SysUtils.h"
#include "win/Hive.h"

namespace {

const char* const kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.";
const char* const kDenied = "ERROR: Access is denied.";
const char* const kDone = "The operation completed successfully.";

const char* const kUsage =
    "veskal-reg query KEY [/v NAME | /ve] [/s]\n"
    "veskal-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "veskal-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "veskal-reg export KEY FILE [/y]\n"
    "veskal-reg rights KEY [/set none|nosubkeys|readonly|nosubkeys,readonly]\n"
    "\n"
    "KEY is ROOT\\path with ROOT one of HKLM, HKCU, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER.\n"
    "TYPE is REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ (strings separated by \\0),\n"
    "REG_DWORD, REG_QWORD (decimal or 0x hex), REG_BINARY or REG_NONE (hex digits).\n"
    "The hive is $VESKAL_REGISTRY, else ${XDG_CONFIG_HOME:-~/.config}/veskal/registry.hive.\n";

// Thrown for every error shown to the user; main prints its text to stderr and exits with 1.
struct Failure {
    std::string text;
};

// The parsed command line: the command, the positional words and each option seen. Each command
// then checks which of these fields it allows.
struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> value;  // /v NAME, or "" for /ve
    bool all_values = false;           // /va
    bool force = false;                // /f or /y
    bool recursive = false;            // /s
    std::optional<std::string> type;
    std::optional<std::string> data;
    std::optional<std::string> rights;
};

// Used for any wrong shape of command line. It always throws, so callers need no return after it.
[[noreturn]] void Syntax() {
    throw Failure{"ERROR: Invalid syntax.\nType \"veskal-reg /?\" for usage."};
}

// Options start with / or - and match in any case; a lone "/" or "-" counts as positional. Options
// that take a value (/v, /t, /d, /set) take the next argument as it stands, even when it looks
// like an option, and fail when none is left. Giving /v twice, /ve twice, or /v with /ve is a
// syntax error, while repeating other options just overwrites them.
Args Parse(int argc, char** argv) {
    Args a;
    if (argc < 2) Syntax();
    a.command = LowerCase(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        std::string opt = LowerCase(arg);
        bool is_option = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-');
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) Syntax();
            return argv[++i];
        };
        if (!is_option) {
            a.positional.push_back(arg);
        } else if (opt == "/v" || opt == "-v") {
            if (a.value) Syntax();
            a.value = next();
        } else if (opt == "/ve" || opt == "-ve") {
            if (a.value) Syntax();
            a.value = "";
        } else if (opt == "/va" || opt == "-va") {
            a.all_values = true;
        } else if (opt == "/t" || opt == "-t") {
            a.type = next();
        } else if (opt == "/d" || opt == "-d") {
            a.data = next();
        } else if (opt == "/f" || opt == "-f" || opt == "/y" || opt == "-y") {
            a.force = true;
        } else if (opt == "/s" || opt == "-s") {
            a.recursive = true;
        } else if (opt == "/set" || opt == "-set") {
            a.rights = next();
        } else {
            a.positional.push_back(arg);  // a file such as /tmp/x.txt
        }
    }
    return a;
}

// A key named on the command line.
struct KeyName {
    HKEY root;
    std::vector<AnsiString> parts;  // code page 936
    std::string shown;              // UTF-8, the root spelled out
};

// Splits at the first backslash: the root is matched in any case, and the rest is converted to
// cp936 and split by Hive::SplitPath. "hkcu" alone gives no parts and the shown name
// "HKEY_CURRENT_USER". The shown name is rebuilt from the parts, so the root always appears in
// full.
KeyName ParseKey(const std::string& utf8) {
    std::size_t slash = utf8.find('\\');
    std::string root = LowerCase(utf8.substr(0, slash));
    KeyName key{};
    if (root == "hklm" || root == "hkey_local_machine") {
        key.root = HKEY_LOCAL_MACHINE;
        key.shown = "HKEY_LOCAL_MACHINE";
    } else if (root == "hkcu" || root == "hkey_current_user") {
        key.root = HKEY_CURRENT_USER;
        key.shown = "HKEY_CURRENT_USER";
    } else {
        throw Failure{"ERROR: Invalid key name."};
    }
    AnsiString rest =
        slash == std::string::npos ? AnsiString() : cp936::FromUtf8(utf8.substr(slash + 1));
    if (!Hive::SplitPath(rest, key.parts)) throw Failure{"ERROR: Invalid key name."};
    for (const AnsiString& part : key.parts) key.shown += "\\" + cp936::ToUtf8(part);
    return key;
}

// Only y or yes, in any case, confirms. End of input counts as No, so a closed stdin cancels the
// operation instead of going ahead.
bool Confirm(const std::string& question) {
    std::cout << question << " (Yes/No)? " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    answer = LowerCase(answer);
    return answer == "y" || answer == "yes";
}

// Builds one output line: the name or (Default), the type name and the shown data, each preceded
// by four spaces. A value that is listed but cannot be read raises the not-found error.
std::string ValueLine(Hive& hive, Hive::KeyId key, const AnsiString& name) {
    std::uint32_t type = 0;
    std::optional<std::string> data = hive.ReadValue(key, name, &type);
    if (!data) throw Failure{kNotFound};
    return "    " + (name.empty() ? std::string("(Default)") : cp936::ToUtf8(name)) + "    " +
           regtext::TypeName(type) + "    " + regtext::ShowData(type, *data) + "\n";
}

// The key's line, its values and, when asked, every key below in the same form.
void ListTree(Hive& hive, Hive::KeyId key, const std::string& shown, std::string& out) {
    out += shown + "\n";
    for (const AnsiString& name : hive.ValueNames(key)) out += ValueLine(hive, key, name);
    out += "\n";
    // Walks depth first: each subkey's block follows its parent's values and blank line, so /s
    // output and exports list parents before their children.
    for (const AnsiString& sub : hive.SubkeyNames(key)) {
        ListTree(hive, hive.FindPath(key, {sub}), shown + "\\" + cp936::ToUtf8(sub), out);
    }
}

// FindPath returning key id 0 means the path does not exist.
Hive::KeyId FindOrFail(Hive& hive, const KeyName& name) {
    Hive::KeyId key = hive.FindPath(hive.Root(name.root), name.parts);
    if (key == 0) throw Failure{kNotFound};
    return key;
}

// /v or /ve takes priority over /s. Without either, the query lists values and then only the
// subkeys one level down.
int Query(Hive& hive, const Args& a) {
    if (a.positional.size() != 1 || a.type || a.data || a.all_values || a.rights) Syntax();
    KeyName name = ParseKey(a.positional[0]);
    Hive::KeyId key = FindOrFail(hive, name);
    std::string out;
    if (a.value) {
        // The wanted name and each stored name are compared after Hive::Fold, and every match is
        // printed.
        AnsiString wanted = Hive::Fold(cp936::FromUtf8(*a.value));
        out = name.shown + "\n";
        bool found = false;
        for (const AnsiString& value : hive.ValueNames(key)) {
            if (Hive::Fold(value) != wanted) continue;
            out += ValueLine(hive, key, value);  // in its stored spelling
            found = true;
        }
        if (!found) throw Failure{kNotFound};
    } else if (a.recursive) {
        ListTree(hive, key, name.shown, out);
    } else {
        out = name.shown + "\n";
        for (const AnsiString& value : hive.ValueNames(key)) out += ValueLine(hive, key, value);
        std::vector<AnsiString> subkeys = hive.SubkeyNames(key);
        // The blank line appears only when subkeys follow.
        if (!subkeys.empty()) out += "\n";
        for (const AnsiString& sub : subkeys) out += name.shown + "\\" + cp936::ToUtf8(sub) + "\n";
    }
    std::cout << out;
    return 0;
}

// Type and data are parsed before the key is opened, so invalid input fails before anything
// changes in the hive. Without /v, /ve, /t or /d, only OpenPath is called, with its last argument
// true. Otherwise the data defaults to REG_SZ parsed from empty text.
int Add(Hive& hive, const Args& a) {
    if (a.positional.size() != 1 || a.all_values || a.recursive || a.rights) Syntax();
    KeyName name = ParseKey(a.positional[0]);
    std::optional<std::string> value = a.value;
    if (!value && (a.type || a.data)) value = "";  // data without a name goes to the default
    std::uint32_t type = 1;
    std::string data;
    if (value) {
        std::optional<std::uint32_t> t = regtext::ParseType(a.type.value_or("REG_SZ"));
        // Only an explicit /t can fail here, because the default REG_SZ is in the table, so a.type
        // always holds a value at this point.
        if (!t) throw Failure{"ERROR: Invalid type: " + *a.type};
        type = *t;
        std::optional<std::string> bytes = regtext::ParseData(type, a.data.value_or(""));
        if (!bytes) throw Failure{"ERROR: Invalid data for " + regtext::TypeName(type) + "."};
        data = *bytes;
    }
    // A key id of 0 is reported as access denied.
    Hive::KeyId key = hive.OpenPath(hive.Root(name.root), name.parts, true);
    if (key == 0) throw Failure{kDenied};
    if (value) {
        AnsiString value_name = cp936::FromUtf8(*value);
        // /f skips the prompt. Declining leaves the value untouched and still exits with 0.
        if (!a.force && hive.QueryValue(key, value_name)) {
            std::string shown = value->empty() ? "(Default)" : *value;
            if (!Confirm("Value " + shown + " exists, overwrite")) {
                std::cout << "The operation was canceled by the user.\n";
                return 0;
            }
        }
        if (!hive.SetValue(key, value_name, type, data)) throw Failure{kDenied};
    }
    std::cout << kDone << "\n";
    return 0;
}

// /v and /va cannot be combined; with neither, the key itself is deleted.
int Delete(Hive& hive, const Args& a) {
    if (a.positional.size() != 1 || a.type || a.data || a.recursive || a.rights) Syntax();
    if (a.value && a.all_values) Syntax();
    KeyName name = ParseKey(a.positional[0]);
    Hive::KeyId key = FindOrFail(hive, name);
    if (a.value) {
        AnsiString value_name = cp936::FromUtf8(*a.value);
        // Existence is checked before the prompt, so a missing value fails without asking
        // anything.
        if (!hive.QueryValue(key, value_name)) throw Failure{kNotFound};
        std::string shown = a.value->empty() ? "(Default)" : *a.value;
        if (!a.force && !Confirm("Delete the registry value " + shown)) {
            std::cout << "The operation was canceled by the user.\n";
            return 0;
        }
        if (!hive.DeleteValue(key, value_name)) throw Failure{kDenied};
    } else if (a.all_values) {
        if (!a.force && !Confirm("Delete all values under the registry key " + name.shown)) {
            std::cout << "The operation was canceled by the user.\n";
            return 0;
        }
        // Deletes values in the order ValueNames lists them. A failure stops the loop, and the
        // values deleted before it stay deleted.
        for (const AnsiString& value_name : hive.ValueNames(key)) {
            if (!hive.DeleteValue(key, value_name)) throw Failure{kDenied};
        }
    } else {
        // A bare root has no parts and is refused before any prompt.
        if (name.parts.empty()) throw Failure{kDenied};
        if (!a.force && !Confirm("Permanently delete the registry key " + name.shown)) {
            std::cout << "The operation was canceled by the user.\n";
            return 0;
        }
        if (!hive.DeleteKey(key)) throw Failure{kDenied};
    }
    std::cout << kDone << "\n";
    return 0;
}

// The tree text is built first, so a missing key fails before the user is asked about the file.
// The text has the same form as query /s.
int Export(Hive& hive, const Args& a) {
    if (a.positional.size() != 2 || a.value || a.type || a.data || a.all_values || a.rights) {
        Syntax();
    }
    KeyName name = ParseKey(a.positional[0]);
    Hive::KeyId key = FindOrFail(hive, name);
    std::string out;
    ListTree(hive, key, name.shown, out);
    const std::string& file = a.positional[1];
    // The user is asked only when the target exists and neither /y nor /f was given.
    if (!a.force && FileExists(cp936::FromUtf8(file)) &&
        !Confirm("File " + file + " already exists. Overwrite")) {
        std::cout << "The operation was canceled by the user.\n";
        return 0;
    }
    // Written beside the target and renamed, so a failed export leaves the old file.
    std::string temp = file + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << out;
        f.close();
        // Closing the stream before the check means a failed flush of the buffered text also
        // counts as a write error.
        if (!f) {
            std::remove(temp.c_str());
            throw Failure{"ERROR: Cannot write the file " + file + "."};
        }
    }
    // If the rename fails, the temp file is removed and the target file is left in place.
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        throw Failure{"ERROR: Cannot write the file " + file + "."};
    }
    std::cout << kDone << "\n";
    return 0;
}

// Without /set, prints the key's rights by name. With /set, a bad list is a syntax error, and the
// parsed flags go to SetRights.
int Rights(Hive& hive, const Args& a) {
    if (a.positional.size() != 1 || a.value || a.type || a.data || a.all_values) Syntax();
    KeyName name = ParseKey(a.positional[0]);
    Hive::KeyId key = FindOrFail(hive, name);
    if (!a.rights) {
        std::cout << name.shown << "\n    " << regtext::RightsName(hive.GetRights(key)) << "\n";
        return 0;
    }
    std::optional<unsigned> rights = regtext::ParseRights(*a.rights);
    if (!rights) Syntax();
    if (!hive.SetRights(key, *rights)) throw Failure{kDenied};
    std::cout << kDone << "\n";
    return 0;
}

}  // namespace

// Help is printed only when /? or --help is the sole argument. Each command checks its own options
// once the command name is known. A Failure or an ERegistryException both end with exit code 1,
// and other exceptions are not caught here.
int main(int argc, char** argv) {
    try {
        if (argc == 2 && (std::string(argv[1]) == "/?" || std::string(argv[1]) == "--help")) {
            std::cout << kUsage;
            return 0;
        }
        Args a = Parse(argc, argv);
        if (a.command != "query" && a.command != "add" && a.command != "delete" &&
            a.command != "export" && a.command != "rights") {
            Syntax();
        }
        // A command that only reads leaves a missing hive missing.
        const bool reads_only =
            a.command == "query" || a.command == "export" || (a.command == "rights" && !a.rights);
        // Commands that only read open the hive in ReadOnly mode; add, delete and rights with /set
        // open it in ReadWrite mode.
        const AnsiString file = Hive::DefaultFileName();
        if (reads_only && !FileExists(file)) {
            throw Failure{"ERROR: There is no registry hive \"" + cp936::ToUtf8(file) + "\"."};
        }
        Hive hive(file, reads_only ? Hive::Mode::ReadOnly : Hive::Mode::ReadWrite);
        if (a.command == "query") return Query(hive, a);
        if (a.command == "add") return Add(hive, a);
        if (a.command == "delete") return Delete(hive, a);
        if (a.command == "export") return Export(hive, a);
        return Rights(hive, a);
    } catch (const Failure& f) {
        std::cerr << f.text << "\n";
    } catch (const ERegistryException& e) {
        std::cerr << "ERROR: " << cp936::ToUtf8(e.Message()) << "\n";
    }
    return 1;
}
