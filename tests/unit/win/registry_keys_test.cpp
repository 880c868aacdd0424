/*
 * Checks how TRegistry opens, creates, names and deletes keys in the fixture's hive, and how Hive
 * folds names and splits paths on its own. Paths beginning with "\" start at the root chosen with
 * RootKey, others at the open key; a second TRegistry on the same hive sees what the first wrote.
 * Rights marks set through SetKeyRights decide which opens, creates and deletes answer false. The
 * last tests move the hive to other files through VESKAL_REGISTRY, XDG_CONFIG_HOME and HOME.
 */
#include <gtest/gtest.h>

#include "TempHive.h"
#include "win/Hive.h"
#include "win/Registry.h"

using RegistryKeys = TempHive;

// Ends in a separator so that a data source name can be appended as is; PathRules shows what an
// empty name or one holding "\" then gives.
const AnsiString kOdbcIni = "\\SOFTWARE\\ODBC\\ODBC.INI\\";

TEST_F(RegistryKeys, OpenKeyCreatesMissingKeysAboveAndFindsThemAgain) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    // In a fresh hive nothing exists yet, so only the creating open below succeeds, and it makes
    // every missing level above orcl as well.
    EXPECT_FALSE(reg.OpenKey(kOdbcIni + "orcl", false));
    ASSERT_TRUE(reg.OpenKey(kOdbcIni + "orcl", true));
    // CurrentPath is reported without the leading separator that marked the path as absolute.
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\ODBC\\ODBC.INI\\orcl");
    reg.WriteString("DSN", "orcl");

    // A TRegistry that was never given HKEY_LOCAL_MACHINE looks under another root, so the same
    // absolute path finds nothing until RootKey is called.
    TRegistry other;  // a second accessor sees the keys, but under the other root nothing
    EXPECT_FALSE(other.OpenKey("\\SOFTWARE", false));
    other.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(other.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\orcl", false));
    EXPECT_EQ(other.ReadString("DSN"), "orcl");
    // GetKeyNames lists direct children only: ODBC holds ODBC.INI, and orcl one level further down
    // is not listed.
    ASSERT_TRUE(other.OpenKey("\\SOFTWARE\\ODBC", false));
    EXPECT_EQ(other.GetKeyNames(), std::vector<AnsiString>{"ODBC.INI"});
}

TEST_F(RegistryKeys, PathRules) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kOdbcIni + "a\\b", true));  // a SID holding "\" makes nested keys
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\ODBC\\ODBC.INI\\a\\b");

    // Empty SID: the trailing "\" opens ODBC.INI itself.
    ASSERT_TRUE(reg.OpenKey(kOdbcIni + "", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\ODBC\\ODBC.INI");
    EXPECT_EQ(reg.GetKeyNames(), std::vector<AnsiString>{"a"});

    // Relative to the open key; a failed open leaves it open.
    ASSERT_TRUE(reg.OpenKey("a", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\ODBC\\ODBC.INI\\a");
    // A doubled separator anywhere, or a path starting with two, is refused whether or not
    // creation is asked for, while a single trailing separator is accepted.
    for (const char* bad :
         {"\\SOFTWARE\\\\ODBC", "\\\\SOFTWARE", "b\\\\", "\\SOFTWARE\\ODBC\\\\"}) {
        EXPECT_FALSE(reg.OpenKey(bad, true)) << bad;
        EXPECT_FALSE(reg.OpenKey(bad, false)) << bad;
    }
    // None of the eight refused opens moved the open key.
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\ODBC\\ODBC.INI\\a");
    ASSERT_TRUE(reg.OpenKey("b\\", false));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\ODBC\\ODBC.INI\\a\\b");

    // The trail byte 0x5C of a double-byte character is no separator.
    const AnsiString kana = "\x81\x5C";  // 乗
    // Had the 0x5C trail byte been taken as a separator, this would have made two keys under
    // SOFTWARE instead of one named kana followed by "x".
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\" + kana + "x", true));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
    std::vector<AnsiString> expected{"ODBC", kana + "x"};  // in byte order of the folded names
    EXPECT_EQ(reg.GetKeyNames(), expected);

    reg.CloseKey();
    // CloseKey leaves no key open, so CurrentPath turns empty.
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_TRUE(reg.OpenKey("SOFTWARE", false));  // with no key open, relative means the root
}

// Lookups of keys and values fold ASCII letters only; the first spelling a name was created with
// is the one stored and listed.
TEST_F(RegistryKeys, NamesIgnoreAsciiCaseOnlyAndKeepTheirSpelling) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\Software\\MixedCase", true));
    reg.WriteString("Path", "1");
    // Opened again in other letter cases, the same key is found rather than a second one created.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\mixedcase", false));
    EXPECT_EQ(reg.ReadString("PATH"), "1");
    reg.WriteString("path", "2");  // replaces the value, keeps its stored spelling
    EXPECT_EQ(reg.GetValueNames(), std::vector<AnsiString>{"Path"});
    EXPECT_EQ(reg.ReadString("pAtH"), "2");
    ASSERT_TRUE(reg.OpenKey("\\software", false));
    // The key still lists under the spelling of its creating open, not the lower-case one used
    // just now.
    EXPECT_EQ(reg.GetKeyNames(), std::vector<AnsiString>{"MixedCase"});

    // 資 is D9 59 and 賧 is D9 79: their trail bytes are "Y" and "y", yet they
    // are different characters, so folding must not touch trail bytes.
    const AnsiString zi = "資料"_a, tan = "賧料"_a;
    // These pin the bytes the comment above relies on; if the _a literals produced others, the
    // rest of the test would prove nothing.
    ASSERT_EQ(zi, "\xD9\x59\xC1\xCF");
    ASSERT_EQ(tan, "\xD9\x79\xC1\xCF");
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\" + zi + "A", true));
    reg.WriteString(zi, "zi");
    reg.WriteString(tan, "tan");
    EXPECT_EQ(reg.ReadString(zi), "zi");
    EXPECT_EQ(reg.ReadString(tan), "tan");
    // Only the final ASCII letter of these names folds, so tan with "a" is a key of its own while
    // zi with "a" matches zi with "A".
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\" + tan + "a", true));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\" + zi + "a", false));  // same key as ...A
    EXPECT_EQ(reg.ReadString(zi), "zi");
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
    // Compared folded, "mixedcase" comes first, and of the two D9-led names the 0x59 trail byte
    // sorts before 0x79.
    std::vector<AnsiString> expected{"MixedCase", zi + "A", tan + "a"};
    EXPECT_EQ(reg.GetKeyNames(), expected);
}

TEST(HiveText, FoldAndSplit) {
    // Fold lowers ASCII capitals only outside double-byte characters: a lead byte takes the next
    // byte along untouched, so both 0x58 trail bytes in the last case stay as they are.
    struct {
        AnsiString in, folded;
    } folds[] = {
        {"ABC xyz_09", "abc xyz_09"},
        {"網Z"_a, "網z"_a},  // BE 57 5A: the W after the lead byte stays
        {"\xD9\x59Y", "\xD9\x59y"},
        {"A\x81", "a\x81"},  // a lone lead byte at the end is a single byte
        {"\xC4\x58\xC4\x58", "\xC4\x58\xC4\x58"},
    };
    for (const auto& f : folds) EXPECT_EQ(Hive::Fold(f.in), f.folded) << f.in;

    // SplitPath splits at single separators and keeps spaces inside the parts; an empty path is
    // valid with no parts, and one trailing separator is dropped, while a doubled or leading
    // separator makes it answer false.
    struct {
        AnsiString path;
        bool ok;
        std::vector<AnsiString> parts;
    } splits[] = {
        {"", true, {}},
        {"a", true, {"a"}},
        {"a\\", true, {"a"}},
        {"a\\b", true, {"a", "b"}},
        {" a \\ b ", true, {" a ", " b "}},
        {"\x81\x5C\\b", true, {"\x81\x5C", "b"}},
        {"a\\\\b", false, {}},
        {"a\\\\", false, {}},
        {"\\a", false, {}},
    };
    for (const auto& s : splits) {
        std::vector<AnsiString> parts;
        EXPECT_EQ(Hive::SplitPath(s.path, parts), s.ok) << s.path;
        // The parts are compared only when the split succeeds; what they hold after a failure is
        // not checked.
        if (s.ok) {
            EXPECT_EQ(parts, s.parts) << s.path;
        }
    }
}

// A nosubkeys mark blocks creating any key below the marked one, at any depth, but existing
// children still open even when creation is asked for.
TEST_F(RegistryKeys, RightsMarksMakeOpenAndCreateAnswerFalse) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\old", true));
    reg.WriteString("DSN", "old");
    ASSERT_TRUE(reg.SetKeyRights("\\SOFTWARE\\ODBC\\ODBC.INI", KEY_RIGHTS_NO_SUBKEYS));

    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\new", true));
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\new\\deeper", true));
    EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\old", true));  // exists: opens
    EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI", false));
    // The refused deeper create left no "new" key behind.
    EXPECT_EQ(reg.GetKeyNames(), std::vector<AnsiString>{"old"});  // nothing half-created

    ASSERT_TRUE(reg.SetKeyRights("\\SOFTWARE\\ODBC\\ODBC.INI\\old", KEY_RIGHTS_READ_ONLY));
    // A read-only mark refuses opening for full access, creating or not.
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\old", false));
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\old", true));
    EXPECT_FALSE(reg.DeleteKey("\\SOFTWARE\\ODBC\\ODBC.INI\\old"));
    EXPECT_FALSE(reg.DeleteKey("\\SOFTWARE\\ODBC"));  // a read-only key below stops it

    // A mark on the root: no key can be created under HKEY_LOCAL_MACHINE.
    ASSERT_TRUE(reg.SetKeyRights("\\", KEY_RIGHTS_NO_SUBKEYS));
    // SYSTEM does not exist yet and would need creating under the marked root, while SOFTWARE on
    // the next line already exists and opens.
    EXPECT_FALSE(reg.OpenKey("\\SYSTEM\\ControlSet001", true));
    EXPECT_TRUE(reg.OpenKey("\\SOFTWARE", true));
    // Marking a key that is not there answers false rather than creating it.
    EXPECT_FALSE(reg.SetKeyRights("\\MISSING", KEY_RIGHTS_NONE));
}

// The mark set through a second accessor reaches a key reg already holds open, so writes and
// deletes are checked against the mark each time they are made.
TEST_F(RegistryKeys, MarkingAnOpenKeyReadOnlyRefusesItsWrites) {
    TRegistry reg, admin;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    admin.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\K", true));
    reg.WriteString("a", "1");
    ASSERT_TRUE(admin.SetKeyRights("\\SOFTWARE\\K", KEY_RIGHTS_READ_ONLY));
    try {
        reg.WriteString("b", "2");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for 'b'");
    }
    EXPECT_FALSE(reg.DeleteValue("a"));
    EXPECT_EQ(reg.ReadString("a"), "1");
    EXPECT_FALSE(reg.ValueExists("b"));
}

// DeleteKey takes the whole subtree with its values, resolves a relative name against the open key
// ignoring ASCII case, and answers false for a missing or empty name.
TEST_F(RegistryKeys, DeleteKeyRemovesTheWholeTree) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    reg.WriteString("v", "x");
    ASSERT_TRUE(reg.OpenKey("\\A\\D", true));
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    EXPECT_FALSE(reg.DeleteKey("missing"));
    EXPECT_FALSE(reg.DeleteKey(""));
    EXPECT_TRUE(reg.DeleteKey("b"));  // relative to the open key, any case
    EXPECT_EQ(reg.GetKeyNames(), std::vector<AnsiString>{"D"});
    EXPECT_FALSE(reg.OpenKey("\\A\\B\\C", false));
    // Creating the deleted path again yields a new key without the old value.
    EXPECT_TRUE(reg.OpenKey("\\A\\B\\C", true));  // created anew, empty
    EXPECT_FALSE(reg.ValueExists("v"));
    // An absolute path can delete the very key that is open.
    EXPECT_TRUE(reg.DeleteKey("\\A"));
    EXPECT_FALSE(reg.OpenKey("\\A", false));
}

TEST_F(RegistryKeys, HiveThatCannotBeCreatedReadsEmptyAndRefusesEverything) {
    // Because "plain" is a regular file, the folder that should hold the hive cannot be made, so
    // every open fails, reads give empty results, and a write throws.
    WriteFile(dir_ + "/plain", "x");  // a file where the hive's folder should be
    setenv("VESKAL_REGISTRY", (dir_ + "/plain/registry.hive").c_str(), 1);
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\orcl", true));
    EXPECT_FALSE(reg.OpenKey("\\", false));
    EXPECT_FALSE(reg.ValueExists("DSN"));
    EXPECT_EQ(reg.ReadString("DSN"), "");
    EXPECT_TRUE(reg.GetKeyNames().empty());
    EXPECT_THROW(reg.WriteString("DSN", "x"), ERegistryException);
    // The failed attempts left the blocking file as it was.
    EXPECT_EQ(ReadFile(dir_ + "/plain"), "x");
}

// With VESKAL_REGISTRY unset the hive lies in veskal/registry.hive under XDG_CONFIG_HOME, or, when
// that is unset too, under HOME/.config.
TEST_F(RegistryKeys, DefaultFileFollowsTheEnvironment) {
    unsetenv("VESKAL_REGISTRY");
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    EXPECT_EQ(Hive::DefaultFileName(), dir_ + "/config/veskal/registry.hive");
    {
        TRegistry reg;
        // A creating open makes both the missing veskal folder and the hive file.
        EXPECT_TRUE(reg.OpenKey("\\x", true));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ + "/config/veskal/registry.hive"));
    unsetenv("XDG_CONFIG_HOME");
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Hive::DefaultFileName(), "/home/someone/.config/veskal/registry.hive");
    setenv("HOME", home.c_str(), 1);
}
