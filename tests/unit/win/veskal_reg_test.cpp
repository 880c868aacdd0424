/*
 * Runs the veskal-reg tool through RunTool against the fixture's hive and compares exit code,
 * standard output and standard error exactly. The tests cover add, query, delete, export and
 * rights, prompts answered through standard input, error texts, reading commands that must not
 * create a hive, and the CurrentControlSet link under HKLM\SYSTEM. Some tests check afterwards
 * through TRegistry that the tool and the library see the same keys, rights and bytes.
 */
#include <gtest/gtest.h>

#include "RunTool.h"
#include "TempHive.h"
#include "win/Registry.h"

using VeskalReg = TempHive;

namespace {

const char* const kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";
const char* const kDone = "The operation completed successfully.\n";

// Feeds input to the tool's standard input and joins the arguments with spaces so each failed
// check names the command that ran.
void ExpectRun(const std::vector<std::string>& args, int rc, const std::string& out,
               const std::string& err = "", const std::string& input = "") {
    ToolResult r = RunTool(args, input);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.rc, rc) << shown;
    EXPECT_EQ(r.out, out) << shown;
    EXPECT_EQ(r.err, err) << shown;
}

}  // namespace

TEST_F(VeskalReg, AddThenQueryEveryType) {
    // Added through the tool in UTF-8, this key is found by TRegistry below under the
    // code-page-936 bytes the _a literal gives.
    const std::string key = "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\數據";
    struct {
        std::vector<std::string> add;
    } adds[] = {
        {{"/v", "DSN", "/d", "orcl 数据"}},
        {{"/ve", "/d", "默认"}},
        {{"/v", "path", "/t", "REG_EXPAND_SZ", "/d", "%SystemRoot%;C:\\ora"}},
        {{"/v", "BufferSize", "/t", "reg_dword", "/d", "65535"}},
        {{"/v", "Mask", "/t", "REG_DWORD", "/d", "0xFFFFFFFF"}},
        {{"/v", "Big", "/t", "REG_QWORD", "/d", "0x100000000"}},
        {{"/v", "Blob", "/t", "REG_BINARY", "/d", "00ff7A"}},
        {{"/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0数\\0c"}},
        {{"/v", "Nothing", "/t", "REG_NONE"}},
    };
    // A type name may be given in any letter case, and an add without /t stores REG_SZ; every add
    // here reports success.
    for (const auto& a : adds) {
        std::vector<std::string> args{"add", key};
        args.insert(args.end(), a.add.begin(), a.add.end());
        ExpectRun(args, 0, kDone);
    }
    // An add without a value makes just the key.
    ExpectRun({"add", "HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\數據\\Sub"}, 0, kDone);

    // Each value prints indented four spaces with four-space gaps; DWORDs print in lower-case hex
    // without padding, so 65535 gives 0xffff, binary prints in upper-case hex pairs, and the
    // unnamed value as "(Default)". Subkeys follow a blank line by path, without their values.
    ExpectRun({"query", key}, 0,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\數據\n"
              "    DSN    REG_SZ    orcl 数据\n"
              "    (Default)    REG_SZ    默认\n"
              "    path    REG_EXPAND_SZ    %SystemRoot%;C:\\ora\n"
              "    BufferSize    REG_DWORD    0xffff\n"
              "    Mask    REG_DWORD    0xffffffff\n"
              "    Big    REG_QWORD    0x100000000\n"
              "    Blob    REG_BINARY    00FF7A\n"
              "    List    REG_MULTI_SZ    a\\0数\\0c\n"
              "    Nothing    REG_NONE    \n"
              "\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\數據\\Sub\n");
    // The value is found in any letter case and printed under its stored name, while the path
    // after the root is echoed as it was typed.
    ExpectRun({"query", "hkey_local_machine\\software\\odbc\\odbc.ini\\數據", "/v", "PATH"}, 0,
              "HKEY_LOCAL_MACHINE\\software\\odbc\\odbc.ini\\數據\n"
              "    path    REG_EXPAND_SZ    %SystemRoot%;C:\\ora\n");
    // /ve prints only the unnamed value.
    ExpectRun({"query", key, "/ve"}, 0,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\數據\n"
              "    (Default)    REG_SZ    默认\n");

    // What the tool stores is what TRegistry reads, in code page 936.
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\數據"_a, false));
    EXPECT_EQ(reg.ReadString("DSN"), "orcl \xCA\xFD\xBE\xDD");
    EXPECT_EQ(reg.ReadString("path"), "%SystemRoot%;C:\\ora");
    EXPECT_EQ(reg.GetDataType("BufferSize"), TRegDataType::REG_DWORD);
}

// A missing key or value, even one only deleted, gives exit code 1 and the not-found text on
// standard error only.
TEST_F(VeskalReg, MissingKeysValuesAndBadInput) {
    ExpectRun({"add", "HKCU\\Software\\V", "/v", "x", "/d", "1"}, 0, kDone);
    ExpectRun({"query", "HKCU\\Software\\Nope"}, 1, "", kNotFound);
    ExpectRun({"query", "HKCU\\Software\\V", "/v", "y"}, 1, "", kNotFound);
    ExpectRun({"query", "HKCU\\Software\\V", "/ve"}, 1, "", kNotFound);
    ExpectRun({"query", "HKLM\\Software\\V"}, 1, "", kNotFound);  // the other root
    ExpectRun({"delete", "HKCU\\Software\\V", "/v", "y", "/f"}, 1, "", kNotFound);
    ExpectRun({"query", "HKXX\\Software"}, 1, "", "ERROR: Invalid key name.\n");
    // A doubled separator is refused by the tool just as OpenKey refuses it.
    ExpectRun({"query", "HKCU\\a\\\\b"}, 1, "", "ERROR: Invalid key name.\n");
    // 0x100000000 is 2 to the 32nd, one more than a DWORD holds, though the same number was stored
    // as a QWORD above.
    ExpectRun({"add", "HKCU\\V", "/v", "n", "/t", "REG_DWORD", "/d", "0x100000000"}, 1, "",
              "ERROR: Invalid data for REG_DWORD.\n");
    ExpectRun({"add", "HKCU\\V", "/v", "n", "/t", "REG_WORD"}, 1, "",
              "ERROR: Invalid type: REG_WORD\n");
    ExpectRun({"frobnicate", "HKCU\\V"}, 1, "",
              "ERROR: Invalid syntax.\nType \"veskal-reg /?\" for usage.\n");
}

TEST_F(VeskalReg, ReadingCommandsCreateNoHive) {
    // A hive in a folder of its own, so that a created folder shows too.
    const std::string hive = dir_ + "/veskal/registry.hive";
    setenv("VESKAL_REGISTRY", hive.c_str(), 1);
    const std::string none = "ERROR: There is no registry hive \"" + hive + "\".\n";
    const std::string file = dir_ + "/export.txt";
    // Every reading command, the recursive query, export and rights among them, fails with the
    // no-hive message without making the folder or the export file.
    ExpectRun({"query", "HKLM\\SOFTWARE"}, 1, "", none);
    ExpectRun({"query", "HKLM\\SOFTWARE", "/s"}, 1, "", none);
    ExpectRun({"export", "HKLM\\SOFTWARE", file}, 1, "", none);
    ExpectRun({"rights", "HKLM\\SOFTWARE"}, 1, "", none);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/veskal"));
    EXPECT_FALSE(std::filesystem::exists(file));

    // An empty file is no hive yet, and reading it leaves it empty.
    std::filesystem::create_directory(dir_ + "/veskal");
    WriteFile(hive, "");
    // An empty hive file counts as a hive that lacks the key, so the answer is not-found rather
    // than no-hive.
    ExpectRun({"query", "HKLM\\SOFTWARE"}, 1, "", kNotFound);
    EXPECT_EQ(std::filesystem::file_size(hive), 0u);

    ExpectRun({"add", "HKLM\\SOFTWARE\\V"}, 0, kDone);  // a writing command makes it
    // SOFTWARE has no values, so a blank line follows its path straight away, before the subkey's.
    ExpectRun({"query", "HKLM\\SOFTWARE"}, 0,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\n\nHKEY_LOCAL_MACHINE\\SOFTWARE\\V\n");
}

TEST_F(VeskalReg, OverwriteAndDeleteAskUnlessForced) {
    const std::string key = "HKLM\\SOFTWARE\\T";
    ExpectRun({"add", key + "\\Sub", "/v", "a", "/d", "1"}, 0, kDone);
    // "A" matches the stored "a" by folding, so the tool asks; "no" cancels, yet the exit code
    // stays 0.
    ExpectRun({"add", key + "\\Sub", "/v", "A", "/d", "2"}, 0,
              "Value A exists, overwrite (Yes/No)? The operation was canceled by the user.\n", "",
              "no\n");
    ExpectRun({"add", key + "\\Sub", "/v", "A", "/d", "2"}, 0,
              "Value A exists, overwrite (Yes/No)? " + std::string(kDone), "", "yes\n");
    // After "yes" the data is 2 while the name keeps its first spelling "a".
    ExpectRun({"query", key + "\\Sub", "/v", "a"}, 0,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Sub\n    a    REG_SZ    2\n");

    // With no input at all, the delete prompt counts as no and cancels.
    ExpectRun({"delete", key}, 0,
              "Permanently delete the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\T (Yes/No)? "
              "The operation was canceled by the user.\n");
    // /f skips every prompt, and /va removes all values of the key, the unnamed one as well, as
    // the bare query below shows.
    ExpectRun({"delete", key + "\\Sub", "/v", "a", "/f"}, 0, kDone);
    ExpectRun({"add", key + "\\Sub", "/v", "b", "/f"}, 0, kDone);
    ExpectRun({"add", key + "\\Sub", "/ve", "/f"}, 0, kDone);
    ExpectRun({"delete", key + "\\Sub", "/va", "/f"}, 0, kDone);
    ExpectRun({"query", key + "\\Sub"}, 0, "HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Sub\n");
    ExpectRun({"delete", key, "/f"}, 0, kDone);
    ExpectRun({"query", key}, 1, "", kNotFound);
    // The root itself cannot be deleted.
    ExpectRun({"delete", "HKLM", "/f"}, 1, "", "ERROR: Access is denied.\n");
}

TEST_F(VeskalReg, RightsMarksAndExport) {
    const std::string key = "HKLM\\SOFTWARE\\ODBC\\ODBC.INI";
    ExpectRun({"add", key + "\\orcl", "/v", "DSN", "/d", "orcl"}, 0, kDone);
    // rights with /set marks the key, and rights alone lists its marks.
    ExpectRun({"rights", key, "/set", "nosubkeys"}, 0, kDone);
    ExpectRun({"rights", key}, 0, "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\n    nosubkeys\n");
    // The tool and TRegistry both refuse creating a new subkey below the marked key, while an
    // existing one still opens.
    ExpectRun({"add", key + "\\new"}, 1, "", "ERROR: Access is denied.\n");
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\new", true));
    EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\orcl", true));

    // Mark names are read in any letter case and listed in lower case, sorted and comma-joined.
    ExpectRun({"rights", key + "\\orcl", "/set", "readonly,NOSUBKEYS"}, 0, kDone);
    ExpectRun({"rights", key + "\\orcl"}, 0,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\orcl\n    nosubkeys,readonly\n");
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\orcl", false));
    // With the read-only mark, an add of a value is denied too.
    ExpectRun({"add", key + "\\orcl", "/v", "UID", "/d", "x"}, 1, "", "ERROR: Access is denied.\n");
    // "none" clears every mark, so the key opens for full access again.
    ExpectRun({"rights", key + "\\orcl", "/set", "none"}, 0, kDone);
    EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\orcl", false));

    std::string file = dir_ + "/export.txt";
    // The export file holds what a recursive query would print, each key followed by a blank line.
    ExpectRun({"export", "HKLM\\SOFTWARE\\ODBC", file}, 0, kDone);
    EXPECT_EQ(ReadFile(file),
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\orcl\n"
              "    DSN    REG_SZ    orcl\n"
              "\n");
    // The file already exists, so the tool asks, and empty input cancels.
    ExpectRun({"export", "HKLM\\SOFTWARE", file}, 0,
              "File " + file +
                  " already exists. Overwrite (Yes/No)? "
                  "The operation was canceled by the user.\n");
    // These first 32 characters are the whole "HKEY_LOCAL_MACHINE\SOFTWARE\ODBC" line of the
    // earlier export, which a new export of SOFTWARE would have replaced.
    EXPECT_EQ(ReadFile(file).substr(0, 32), "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC");
}

// HKLM\SYSTEM\CurrentControlSet resolves to the ControlSet key numbered by the Current value under
// SYSTEM\Select, both for reading and for writing.
TEST_F(VeskalReg, CurrentControlSetLinksToTheControlSetSelectedAsCurrent) {
    const std::string control = "\\Control\\Session Manager\\Environment";
    // A new hive has no Select key: the first control set is current.
    ExpectRun({"add", "HKLM\\SYSTEM\\CurrentControlSet" + control, "/v", "NLS_LANG", "/d", "one"},
              0, kDone);
    // The link lists as a subkey of SYSTEM next to the control set it leads to.
    ExpectRun({"query", "HKLM\\SYSTEM"}, 0,
              "HKEY_LOCAL_MACHINE\\SYSTEM\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\n"
              "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\n");
    ExpectRun({"query", "HKLM\\SYSTEM\\ControlSet001" + control}, 0,
              "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001" + control +
                  "\n    NLS_LANG    REG_SZ    one\n");
    // The link's name matches in any letter case and is echoed as typed.
    ExpectRun({"query", "hklm\\system\\currentcontrolset" + control, "/v", "nls_lang"}, 0,
              "HKEY_LOCAL_MACHINE\\system\\currentcontrolset" + control +
                  "\n    NLS_LANG    REG_SZ    one\n");

    // Another current control set: the link follows it, and writes through it land there.
    ExpectRun({"add", "HKLM\\SYSTEM\\Select", "/v", "Current", "/t", "REG_DWORD", "/d", "2"}, 0,
              kDone);
    // ControlSet002 does not exist yet, so the key is not found through the link.
    ExpectRun({"query", "HKLM\\SYSTEM\\CurrentControlSet" + control}, 1, "", kNotFound);
    // Writing through the link now creates the keys under ControlSet002 and leaves ControlSet001
    // as it was.
    ExpectRun({"add", "HKLM\\SYSTEM\\CurrentControlSet" + control, "/v", "NLS_LANG", "/d", "two"},
              0, kDone);
    ExpectRun({"query", "HKLM\\SYSTEM\\ControlSet002" + control}, 0,
              "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002" + control +
                  "\n    NLS_LANG    REG_SZ    two\n");
    ExpectRun({"query", "HKLM\\SYSTEM\\ControlSet001" + control, "/v", "NLS_LANG"}, 0,
              "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001" + control +
                  "\n    NLS_LANG    REG_SZ    one\n");

    // A "Current" that names no usable control set counts as the first.
    ExpectRun({"add", "HKLM\\SYSTEM\\Select", "/v", "Current", "/d", "2", "/f"}, 0, kDone);
    // Once more the link reads ControlSet001's "one".
    ExpectRun({"query", "HKLM\\SYSTEM\\CurrentControlSet" + control, "/v", "NLS_LANG"}, 0,
              "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet" + control +
                  "\n    NLS_LANG    REG_SZ    one\n");
}
