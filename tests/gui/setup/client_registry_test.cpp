// The client environment values and the ODBC data source in the registry.
#include "LoginFixture.h"

namespace {

// Short names for the two value types the expected tables use; EXPAND is the type that the path
// value ends up with whenever the client home gets appended to it.
constexpr auto SZ = TRegDataType::REG_SZ;
constexpr auto EXPAND = TRegDataType::REG_EXPAND_SZ;

// Each test starts with the login window already created and filled with one fixed host, port, SID
// and user, so every call to regcreat works on known input.
class ClientRegistry : public LoginFixture {
  protected:
    void SetUp() override {
        LoginFixture::SetUp();
        CreateLoginWindow();
        // The arguments are host, port, SID and user, in that order. The SID "tx52744" is also the
        // name of the data source key that the tests read back.
        Fill("h", "1521", "tx52744", "scott");
        // folder_ ends in "/", as the check GetCurrentDir() + "/" == folder_ shows, so dropping
        // its last character gives the folder without it: "/tmp/run/" becomes "/tmp/run".
        home_ = folder_.substr(0, folder_.size() - 1);
    }
    // These are the twelve values regcreat writes under a data source key. DSN, Description and
    // SERVER all carry the SID, UID carries the user and PWD is empty. Each backslash of Driver is
    // stored doubled, because the C++ literal "\\\\" is two characters.
    KeyValues ExpectedDataSource(const AnsiString& sid, const AnsiString& user) const {
        return {
            {"Driver", {SZ, "C:\\\\WINDOWS\\\\system32\\\\msorcl32.dll"}},
            {"DSN", {SZ, sid}},
            {"Description", {SZ, sid}},
            {"UID", {SZ, user}},
            {"PWD", {SZ, ""}},
            {"SERVER", {SZ, sid}},
            {"BufferSize", {SZ, "65535"}},
            {"SynonymColumns", {SZ, "1"}},
            {"Remarks", {SZ, "0"}},
            {"StdDayOfWeek", {SZ, "1"}},
            {"GuessTheColDef", {SZ, "0"}},
            {"StripTrailingZero", {SZ, "0"}},
        };
    }
    // On a fresh registry the path did not exist before, so callers pass ";" + home_: the old
    // empty text, a separator, then the client home.
    KeyValues ExpectedEnvironment(const AnsiString& path) const {
        return {
            {"NLS_LANG", {SZ, "SIMPLIFIED CHINESE_CHINA.ZHS16GBK"}},
            {"ORACLE_HOME", {SZ, home_}},
            {"TNS_ADMIN", {SZ, home_}},
            {"path", {EXPAND, path}},
        };
    }
    // Makes the current control set another than the first, so that the two
    // environment blocks are two keys.
    static void SelectControlSet(std::int32_t current) {
        // Writing Current under \SYSTEM\Select picks which ControlSet00n the second environment
        // block resolves to; OpenKey's true creates the Select key when it is missing.
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey("\\SYSTEM\\Select", true));
        reg.WriteInteger("Current", current);
    }
    // The result is the message of the Exception that regcreat threw, or "" when it returned
    // normally, so a test can compare outcomes with one EXPECT_EQ.
    AnsiString ErrorOfRegcreat() {
        try {
            frmmain->regcreat();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }

    std::string home_;  // the client home: the program's folder without its "/"
};

}  // namespace

TEST_F(ClientRegistry, FreshRegistryGetsEveryValueWithItsType) {
    frmmain->regcreat();
    // With no Select key, both blocks receive the same four values.
    EXPECT_EQ(ValuesOf(kEnvironment1), ExpectedEnvironment(";" + home_));
    EXPECT_EQ(ValuesOf(kEnvironment2), ExpectedEnvironment(";" + home_));
    EXPECT_EQ(ValuesOf(kDataSources + "tx52744"), ExpectedDataSource("tx52744", "scott"));
    EXPECT_EQ(ValuesOf(kDataSourceList),
              (KeyValues{{"tx52744", {SZ, "Microsoft ODBC for Oracle"}}}));
    EXPECT_EQ(ValuesOf(kFileDataSources),
              (KeyValues{{"DefaultDSNDir",
                          {SZ, "C:\\\\Program Files\\\\Common Files\\\\ODBC\\\\Data Sources"}}}));
    // regcreat leaves the working folder at the program's folder.
    EXPECT_EQ(GetCurrentDir() + "/", folder_);
}

// The current control set is the first one: the second block is the first
// block's key, finds every value in place and writes nothing.
TEST_F(ClientRegistry, TheSecondBlockIsTheFirstWhenTheFirstControlSetIsCurrent) {
    frmmain->regcreat();
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SYSTEM", false));
    // No ControlSet002 key appears, so the second block made no key of its own.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<AnsiString>{"ControlSet001", "CurrentControlSet"}));
    EXPECT_EQ(ValuesOf(kEnvironment2), ExpectedEnvironment(";" + home_));

    // A value put through the second block's path shows up under the first one's, which proves
    // both paths name one key.
    Put(kEnvironment2, "Other", "one key");
    EXPECT_EQ(ValuesOf(kEnvironment1).at("Other").text, "one key");
}

TEST_F(ClientRegistry, TheSecondBlockFollowsTheControlSetSelectedAsCurrent) {
    SelectControlSet(2);
    // This value is placed in ControlSet002 before the run, so it shows whether regcreat keeps
    // values it does not own.
    Put("\\SYSTEM\\ControlSet002\\Control\\Session Manager\\Environment", "Other", "kept");
    frmmain->regcreat();
    KeyValues second = ExpectedEnvironment(";" + home_);
    // The first block holds only the four values; "Other" lives in the second block alone.
    EXPECT_EQ(ValuesOf(kEnvironment1), second);
    second["Other"] = {SZ, "kept"};
    EXPECT_EQ(ValuesOf(kEnvironment2), second);
}

TEST_F(ClientRegistry, SecondIdenticalRunWritesNothing) {
    frmmain->regcreat();
    // The whole hive file is compared byte for byte, so even a rewrite of an unchanged value would
    // make the test fail.
    const std::string before = ReadFile(hive_);
    frmmain->regcreat();
    EXPECT_EQ(ReadFile(hive_), before);
}

TEST_F(ClientRegistry, NewUserRewritesUidAndKeepsAStoredPassword) {
    frmmain->regcreat();
    Put(kDataSources + "tx52744", "PWD", "secret");
    // The driver path is planted with single backslashes; the new expectation holds doubled ones,
    // so regcreat compares the text and rewrites it.
    Put(kDataSources + "tx52744", "Driver",
        "C:\\WINDOWS\\system32\\msorcl32.dll");  // single backslashes
    // A different driver name in the list entry is set back to the expected one, just as the
    // Driver value is.
    Put(kDataSourceList, "tx52744", "Another driver");
    frmmain->uname->SetText("adams");
    frmmain->regcreat();
    KeyValues expected = ExpectedDataSource("tx52744", "adams");
    // Only PWD departs from a fresh run: regcreat never rewrites a password that is already
    // stored.
    expected["PWD"] = {SZ, "secret"};
    EXPECT_EQ(ValuesOf(kDataSources + "tx52744"), expected);
    EXPECT_EQ(ValuesOf(kDataSourceList).at("tx52744").text, "Microsoft ODBC for Oracle");
}

TEST_F(ClientRegistry, PathGetsTheClientHomeOnlyWhenItLacksIt) {
    // Each case holds the path placed before the run, its type, and the text and type regcreat
    // must leave. For example, "C:\bin" as REG_SZ becomes "C:\bin;" + home_ as REG_EXPAND_SZ. When
    // the home counts as present, both text and type stay as they were.
    struct Case {
        std::string path;
        TRegDataType type;
        std::string expected;
        TRegDataType expected_type;
    } cases[] = {
        {"C:\\bin", SZ, "C:\\bin;" + home_, EXPAND},
        {"C:\\bin;", EXPAND, "C:\\bin;;" + home_, EXPAND},
        {"x;" + home_ + "/sub", SZ, "x;" + home_ + "/sub", SZ},          // a longer entry counts
        {UpperCase(home_), SZ, UpperCase(home_) + ";" + home_, EXPAND},  // case counts
        {"%SystemRoot%", EXPAND, "%SystemRoot%;" + home_, EXPAND},       // not expanded
    };
    // The cases run in order on one key; each one overwrites Path before calling regcreat again.
    for (const auto& c : cases) {
        // The name is written as "Path", while a fresh run creates "path".
        Put(kEnvironment1, "Path", c.path, c.type);
        frmmain->regcreat();
        const KeyValues values = ValuesOf(kEnvironment1);
        ASSERT_EQ(values.size(), 4u);  // value names ignore case: one "path"
        for (const auto& [name, value] : values) {
            // The stored name's case can be either "Path" or "path", so the lookup compares names
            // in upper case.
            if (UpperCase(name) == "PATH") {
                EXPECT_EQ(value, (StoredValue{c.expected_type, c.expected})) << c.path;
            }
        }
    }
}

TEST_F(ClientRegistry, OtherEnvironmentValuesAreBroughtToTheirContent) {
    SelectControlSet(2);
    // Environment values other than path are set to their expected text whatever they held before,
    // in both blocks, while the unrelated "Other" survives.
    Put(kEnvironment1, "NLS_LANG", "AMERICAN_AMERICA.WE8ISO8859P1");
    Put(kEnvironment2, "NLS_LANG", "AMERICAN_AMERICA.WE8ISO8859P1");
    Put(kEnvironment2, "ORACLE_HOME", "/elsewhere");
    Put(kEnvironment2, "Other", "kept");
    frmmain->regcreat();
    EXPECT_EQ(ValuesOf(kEnvironment1), ExpectedEnvironment(";" + home_));
    KeyValues second = ExpectedEnvironment(";" + home_);
    second["Other"] = {SZ, "kept"};
    EXPECT_EQ(ValuesOf(kEnvironment2), second);
}

TEST_F(ClientRegistry, EmptySidUsesTheDataSourcesKeyItself) {
    frmmain->ipsid->SetText("");
    frmmain->regcreat();
    // With an empty SID, the data source values land in the ODBC.INI key itself, and the list gets
    // an entry whose name is empty.
    EXPECT_EQ(ValuesOf("\\SOFTWARE\\ODBC\\ODBC.INI"), ExpectedDataSource("", "scott"));
    EXPECT_EQ(ValuesOf(kDataSourceList), (KeyValues{{"", {SZ, "Microsoft ODBC for Oracle"}}}));
}

TEST_F(ClientRegistry, SidWithBackslashNestsKeysButNamesOneListEntry) {
    frmmain->ipsid->SetText("a\\b");
    // The backslash in the SID splits the key path, so a key "a" holding "b" is created, while the
    // list keeps "a\b" as a single value name.
    frmmain->regcreat();
    EXPECT_EQ(ValuesOf(kDataSources + "a\\b"), ExpectedDataSource("a\\b", "scott"));
    EXPECT_TRUE(KeyExists(kDataSources + "a"));
    EXPECT_EQ(ValuesOf(kDataSourceList), (KeyValues{{"a\\b", {SZ, "Microsoft ODBC for Oracle"}}}));
}

TEST_F(ClientRegistry, BlanksAroundSidAndUserAreStored) {
    // regcreat trims nothing: the blanks appear in the key name and in the UID and DSN values.
    Fill("h", "1", " s ", " u ");
    frmmain->regcreat();
    EXPECT_EQ(ValuesOf(kDataSources + " s "), ExpectedDataSource(" s ", " u "));
}

TEST_F(ClientRegistry, NumberWhereTextBelongsStopsTheStep) {
    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kDataSources + "tx52744", true));
        // A DWORD sits where BufferSize expects text.
        reg.WriteInteger("BufferSize", 4096);
        reg.WriteBinaryData("Remarks", "");  // another type without data reads as empty
        reg.WriteString("DSN", "old");
    }
    // The error names the first value whose type is wrong and ends the step, so the keys after
    // this one are never touched.
    EXPECT_EQ(ErrorOfRegcreat(), "Invalid data type for 'BufferSize'");
    KeyValues values = ValuesOf(kDataSources + "tx52744");
    EXPECT_EQ(values.at("DSN").text, "tx52744");  // Driver to SERVER were brought up to date
    EXPECT_EQ(values.at("SERVER").text, "tx52744");
    // The DWORD is left as it was, not replaced by text.
    EXPECT_EQ(values.at("BufferSize").type, TRegDataType::REG_DWORD);
    EXPECT_EQ(values.count("SynonymColumns"), 1u);  // pass 1 ran to its end
    // Neither the list key nor the file data sources key gets created once the step has thrown.
    EXPECT_FALSE(KeyExists(kDataSourceList));
    EXPECT_FALSE(KeyExists(kFileDataSources));
    EXPECT_EQ(ErrorOfRegcreat(), "Invalid data type for 'BufferSize'");  // every later log-in too

    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kDataSources + "tx52744", true));
        // Deleting the offending value lets the next run complete.
        reg.DeleteValue("BufferSize");
    }
    EXPECT_EQ(ErrorOfRegcreat(), "");
    // The binary Remarks now reads "0": a value of another type that holds no data is rewritten,
    // unlike the DWORD.
    EXPECT_EQ(ValuesOf(kDataSources + "tx52744"), ExpectedDataSource("tx52744", "scott"));
}

TEST_F(ClientRegistry, KeysThatCanNeitherBeOpenedNorCreatedAreSkipped) {
    SelectControlSet(2);
    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        // Three keys are locked: the first environment block becomes read-only, ODBC.INI may not
        // get subkeys, and the existing data source key becomes read-only.
        ASSERT_TRUE(reg.OpenKey(kEnvironment1, true));
        ASSERT_TRUE(reg.SetKeyRights(kEnvironment1, KEY_RIGHTS_READ_ONLY));
        ASSERT_TRUE(reg.SetKeyRights("\\SOFTWARE\\ODBC\\ODBC.INI", KEY_RIGHTS_NO_SUBKEYS));
        // The login window's start made the data source key; it is read-only now.
        ASSERT_TRUE(reg.SetKeyRights(kDataSources + "tx52744", KEY_RIGHTS_READ_ONLY));
    }
    // The locked keys raise no error; regcreat skips them and goes on.
    EXPECT_EQ(ErrorOfRegcreat(), "");
    EXPECT_TRUE(ValuesOf(kEnvironment1).empty());
    // The second block, in ControlSet002, is still writable and gets all four values.
    EXPECT_EQ(ValuesOf(kEnvironment2), ExpectedEnvironment(";" + home_));
    EXPECT_TRUE(ValuesOf(kDataSources + "tx52744").empty());
    // Both of these keys would be subkeys of ODBC.INI, which may not get new subkeys, so neither
    // exists.
    EXPECT_FALSE(KeyExists(kDataSourceList));
    EXPECT_FALSE(KeyExists(kFileDataSources));
}

TEST_F(ClientRegistry, UnsetFoldersAndDoubleByteBackslashes) {
    unsetenv("WINDIR");
    setenv("PROGRAMFILES", "D:\\乗", 1);  // 乗 is 81 5C: its second byte is a backslash
    frmmain->regcreat();
    // With WINDIR unset, the folder part is empty, so Driver begins with the doubled separator.
    EXPECT_EQ(ValuesOf(kDataSources + "tx52744").at("Driver").text, "\\\\system32\\\\msorcl32.dll");
    // Only the real separators are doubled; the backslash that is the trail byte of the
    // double-byte character stays single.
    EXPECT_EQ(ValuesOf(kFileDataSources).at("DefaultDSNDir").text,
              "D:\\\\\x81\x5C\\\\Common Files\\\\ODBC\\\\Data Sources");
}

TEST_F(ClientRegistry, ProgramInTheRootFolderHasAnEmptyClientHome) {
    // A program in "/" has a folder "/" and therefore an empty client home.
    SetProgramFileNameForTesting("/Veskal");
    Put(kEnvironment1, "path", "/usr/bin", EXPAND);
    frmmain->regcreat();
    // An empty home adds nothing to the path, not even a ";".
    EXPECT_EQ(ValuesOf(kEnvironment1).at("path").text, "/usr/bin");
    EXPECT_EQ(ValuesOf(kEnvironment1).at("ORACLE_HOME").text, "");
}
