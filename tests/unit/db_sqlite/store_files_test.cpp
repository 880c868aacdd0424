// Opening store files: what is not a store is refused and left as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/OpenConnection.h"
#include "db/SqliteConnection.h"
#include "rtl/SysUtils.h"
#include "unit/db_sqlite/TempFolder.h"

namespace {

// The connection string the system uses, built by concatenation; every test here passes a full
// path except the relative-name test.
AnsiString Jet(const std::string& file) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file +
           ";Mode=ReadWrite;Persist Security Info=false;";
}

// Returns the message of the EDatabaseError raised by opening, or "<opened>" when the open
// succeeds; other exception types propagate.
std::string OpenError(const AnsiString& connection_string) {
    try {
        db::OpenConnection(connection_string);
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return "<opened>";
}

TEST(StoreFiles, WhatIsNotAStoreIsRefusedAndLeftUntouched) {
    TempFolder folder;
    std::string garbage;
    // Deterministic pseudo-random bytes, so a failure can be reproduced.
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919 + 13) & 0xFF);
    // Sixteen bytes matching the SQLite header string, padded to 4096 bytes with filler, so a
    // check on the magic alone would accept it.
    std::string header_only("SQLite format 3\0", 16);
    header_only += std::string(4080, '\xEE');  // the right magic, nonsense behind it
    struct Case {
        const char* name;
        std::string bytes;
        // Every case expects the same message, with the file's full path put in its place.
        const char* error;  // %s: the full path
    };
    const Case cases[] = {
        {"garbage.mdb", garbage, "Unrecognized database format '%s'."},
        {"notes.mdb", "Provider list\nnot a database\n", "Unrecognized database format '%s'."},
        {"empty.mdb", "", "Unrecognized database format '%s'."},
        {"header.mdb", header_only, "Unrecognized database format '%s'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = folder / c.name;
        WriteBytes(file, c.bytes);
        // The file must also read back byte for byte unchanged afterwards, so a refused open
        // writes nothing into it.
        EXPECT_EQ(OpenError(Jet(file)), Format(c.error, {file}));
        EXPECT_EQ(ReadBytes(file), c.bytes);
    }
    // A directory with a store's name is refused with a different message that names the path.
    std::filesystem::create_directory(folder / "folder.mdb");
    EXPECT_EQ(OpenError(Jet(folder / "folder.mdb")),
              "Cannot open database '" + folder / "folder.mdb" + "'. Is a directory");
    // Nothing beside them either: no journal, no new file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              5);
}

// Opening a missing file reports it and does not create it, unlike SQLite's default of creating a
// new database.
TEST(StoreFiles, MissingFileIsNotCreated) {
    TempFolder folder;
    std::string file = folder / "table.mdb";
    EXPECT_EQ(OpenError(Jet(file)), "Could not find file '" + file + "'.");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The path is resolved when the connection opens: after the current folder is changed back, the
// connection still writes into the original folder.
TEST(StoreFiles, RelativeNamesResolveInTheCurrentFolder) {
    TempFolder folder;
    AnsiString previous = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(folder.Path().string()));
    db::CreateSqliteStore("table.mdb");
    auto connection = db::OpenConnection(Jet("table.mdb"));
    ASSERT_TRUE(SetCurrentDir(previous));
    connection->Execute("create table t (x int)");
    EXPECT_TRUE(std::filesystem::exists(folder / "table.mdb"));
    // FileName() is the absolute path, built from the folder and the relative name.
    EXPECT_EQ(static_cast<db::SqliteConnection&>(*connection).FileName(), folder / "table.mdb");
}

// Creation refuses to overwrite, keeps the existing bytes, and fails when the parent folder does
// not exist.
TEST(StoreFiles, CreateRefusesAnExistingFileAndAMissingFolder) {
    TempFolder folder;
    std::string file = folder / "table.mdb";
    WriteBytes(file, "keep me");
    try {
        db::CreateSqliteStore(file);
        ADD_FAILURE() << "created over an existing file";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + file + "\". File exists");
    }
    EXPECT_EQ(ReadBytes(file), "keep me");
    std::string nowhere = folder / "no/such/table.mdb";
    EXPECT_THROW(db::CreateSqliteStore(nowhere), EDatabaseError);
}

// Provider names and keys match without regard to case, and Mode may be left out; an unknown
// provider gets its own message.
TEST(StoreFiles, ProvidersAreChosenByName) {
    TempFolder folder;
    std::string file = folder / "table.mdb";
    db::CreateSqliteStore(file);
    EXPECT_NO_THROW(db::OpenConnection("provider=MICROSOFT.JET.OLEDB.4.0;data source=" + file));
    EXPECT_EQ(OpenError("Provider=Nonesuch.1;Data Source=x"),
              "Provider cannot be found. It may not be properly installed.");
}

}  // namespace
