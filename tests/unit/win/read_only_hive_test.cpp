// Keys that cannot be written still read: a read-only open needs only read
// access, and only writes fail.
#include <functional>
#include <memory>

#include "support/ImmutableFile.h"
#include "unit/win/TempHive.h"
#include "win/Hive.h"
#include "win/Registry.h"

using ReadOnlyKeys = TempHive;

namespace {

const AnsiString kSource = "\\SOFTWARE\\ODBC\\ODBC.INI\\tx52744";

}  // namespace

TEST_F(ReadOnlyKeys, ReadOnlyOpenReadsAndRefusesWrites) {
    struct Case {
        const char* what;
        // Takes the write access away; answers what keeps it away, if anything.
        // The file system's mark comes last: without it the test skips.
        std::function<std::shared_ptr<void>()> lock;
    } cases[] = {
        {"a key marked read-only",
         []() -> std::shared_ptr<void> {
             TRegistry admin;
             admin.RootKey(HKEY_LOCAL_MACHINE);
             return admin.SetKeyRights(kSource, KEY_RIGHTS_READ_ONLY) ? std::make_shared<int>()
                                                                      : nullptr;
         }},
        {"a hive file nobody may change",
         [this]() -> std::shared_ptr<void> {
             auto frozen = std::make_shared<ImmutableFile>(hive_);
             return frozen->Marked() ? frozen : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(hive_);
        {
            TRegistry reg;
            reg.RootKey(HKEY_LOCAL_MACHINE);
            ASSERT_TRUE(reg.OpenKey(kSource, true));
            reg.WriteString("DSN", "tx52744");
        }
        std::shared_ptr<void> locked = c.lock();
        if (!locked) GTEST_SKIP() << "the file system of " << dir_ << " has no immutable mark";

        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(reg.OpenKey(kSource, false));  // full access cannot be had
        ASSERT_TRUE(reg.OpenKeyReadOnly(kSource));
        EXPECT_EQ(reg.CurrentPath(), kSource.substr(1));
        EXPECT_EQ(reg.ReadString("DSN"), "tx52744");
        EXPECT_EQ(reg.GetValueNames(), std::vector<AnsiString>{"DSN"});
        try {
            reg.WriteString("UID", "scott");
            ADD_FAILURE() << "wrote through a read-only key";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Failed to set data for 'UID'");
        }
        EXPECT_FALSE(reg.DeleteValue("DSN"));
        EXPECT_EQ(reg.ReadString("DSN"), "tx52744");
        EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\missing"));
        EXPECT_EQ(reg.CurrentPath(), kSource.substr(1));  // a failed open keeps the key open
    }
}

TEST_F(ReadOnlyKeys, WritableHiveStillRefusesWritesThroughAReadOnlyOpen) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSource, true));
    reg.WriteString("DSN", "tx52744");
    ASSERT_TRUE(reg.OpenKeyReadOnly(kSource));
    EXPECT_THROW(reg.WriteInteger("BufferSize", 1), ERegistryException);
    EXPECT_FALSE(reg.ValueExists("BufferSize"));
    ASSERT_TRUE(reg.OpenKey(kSource, false));  // full access again
    reg.WriteInteger("BufferSize", 1);
    EXPECT_TRUE(reg.ValueExists("BufferSize"));
}
