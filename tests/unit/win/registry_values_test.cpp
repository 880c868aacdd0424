/*
 * Checks how TRegistry stores and reads typed values: the type codes and bytes each writer leaves
 * in the hive, which stored types ReadString accepts, and the messages its ERegistryException
 * carries. Values are either written through TRegistry and inspected through a separate Hive on
 * the same file, or planted through Hive::SetValue with any type and bytes and then read through
 * TRegistry. The last test edits the hive as an SQLite database file to make a read fail after the
 * value's record was found.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "TempHive.h"
#include "win/Hive.h"
#include "win/Registry.h"

using namespace std::string_literals;
using RegistryValues = TempHive;

namespace {

// Answers the message of the ERegistryException f throws, or "(no failure)" so that a missing
// throw shows up as a wrong string; any other exception passes through.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "(no failure)";
}

}  // namespace

TEST_F(RegistryValues, WritesStoreTypeAndExactBytes) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    // String types are stored with a terminating NUL, as the expected data below shows.
    reg.WriteString("sz", "数据"_a);
    reg.WriteExpandString("ex", "%PATH%;C:\\ora");
    // A DWORD holds -2 as its 32-bit two's complement, low byte first: FE FF FF FF.
    reg.WriteInteger("dw", -2);
    // The s suffix keeps the leading NUL byte, which a plain char pointer would end the data at.
    reg.WriteBinaryData("bin", "\x00\x01\xFF"s);
    reg.WriteString("", "default");

    // A separate Hive opened while reg still holds the key already finds every write in the file.
    Hive hive(hive_);
    Hive::KeyId key = hive.FindPath(hive.Root(HKEY_LOCAL_MACHINE), {"K"});
    struct {
        AnsiString name;
        std::uint32_t type;
        std::string data;
    } expected[] = {
        {"sz", 1, "\xCA\xFD\xBE\xDD\0"s},
        {"ex", 2, "%PATH%;C:\\ora\0"s},
        {"dw", 4, "\xFE\xFF\xFF\xFF"s},
        {"bin", 3, "\x00\x01\xFF"s},
        {"", 1, "default\0"s},
    };
    for (const auto& e : expected) {
        // Preset to a code no value uses, so a ReadValue that left the type unset cannot pass.
        std::uint32_t type = 99;
        auto data = hive.ReadValue(key, e.name, &type);
        ASSERT_TRUE(data) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(*data, e.data) << e.name;
        // TRegDataType carries the same numbers as the stored type codes.
        EXPECT_EQ(static_cast<std::uint32_t>(reg.GetDataType(e.name)), e.type);
    }
    EXPECT_EQ(reg.GetDataType("missing"), TRegDataType::REG_NONE);
    // Value names come back in the order they were written, where key names come sorted.
    std::vector<AnsiString> names{"sz", "ex", "dw", "bin", ""};
    EXPECT_EQ(reg.GetValueNames(), names);

    // The unnamed value is a value like any other.
    EXPECT_TRUE(reg.ValueExists(""));
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_TRUE(reg.DeleteValue(""));
    EXPECT_FALSE(reg.ValueExists(""));
    // Deleting a value that is already gone answers false.
    EXPECT_FALSE(reg.DeleteValue(""));
}

// ReadString returns REG_SZ and REG_EXPAND_SZ data up to the first NUL or the end, reads empty
// data of any type as "", and throws for non-empty data of any other type.
TEST_F(RegistryValues, ReadStringRules) {
    struct {
        const char* name;
        std::uint32_t type;
        std::string data;
        std::string result;  // "!" + failure text for a failure
    } cases[] = {
        {"sz", 1, "abc\0"s, "abc"},
        {"sz_inner_nul", 1, "ab\0cd\0"s, "ab"},
        {"sz_no_nul", 1, "abc", "abc"},
        {"expand", 2, "%WINDIR%\\x\0"s, "%WINDIR%\\x"},
        {"sz_empty", 1, "", ""},
        {"dword_no_data", 4, "", ""},
        {"binary_no_data", 3, "", ""},
        {"none_no_data", 0, "", ""},
        {"BufferSize", 4, "\xFF\xFF\0\0"s, "!Invalid data type for 'BufferSize'"},
        {"binary", 3, "\x01", "!Invalid data type for 'binary'"},
        {"multi", 7, "a\0\0"s, "!Invalid data type for 'multi'"},
        {"none", 0, "x", "!Invalid data type for 'none'"},
        {"qword", 11, std::string(8, '\0'), "!Invalid data type for 'qword'"},
        {"odd_type", 5, "\0\0\0\1"s, "!Invalid data type for 'odd_type'"},
    };
    {
        // Hive::SetValue plants types and bytes the TRegistry writers never produce; the block
        // ends the Hive before the TRegistry opens the file.
        Hive hive(hive_);
        Hive::KeyId key = hive.OpenPath(hive.Root(HKEY_LOCAL_MACHINE), {"K"}, true);
        for (const auto& c : cases) ASSERT_TRUE(hive.SetValue(key, c.name, c.type, c.data));
    }
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    for (const auto& c : cases) {
        if (c.result[0] == '!') {
            EXPECT_EQ("!" + ErrorOf([&] { reg.ReadString(c.name); }), c.result) << c.name;
        } else {
            EXPECT_EQ(reg.ReadString(c.name), c.result) << c.name;
        }
        // Values ReadString refuses still exist.
        EXPECT_TRUE(reg.ValueExists(c.name)) << c.name;
    }
    // A missing value reads as empty text rather than throwing.
    EXPECT_EQ(reg.ReadString("missing"), "");
    // The text names the value as the caller spelt it.
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("BUFFERSIZE"); }), "Invalid data type for 'BUFFERSIZE'");
}

// Each of the four writers throws on a read-only key, and each message names the value it was
// given.
TEST_F(RegistryValues, RefusedWriteNamesTheValue) {
    TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    ASSERT_TRUE(reg.SetKeyRights("\\K", KEY_RIGHTS_READ_ONLY));
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("DSN", "x"); }), "Failed to set data for 'DSN'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteExpandString("path", "x"); }),
              "Failed to set data for 'path'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("n", 1); }), "Failed to set data for 'n'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteBinaryData("b", "x"); }), "Failed to set data for 'b'");
}

// The value's size is known from its record, its bytes lie on overflow pages:
// damage those after the hive was opened, and only the read of the data fails.
TEST_F(RegistryValues, ReadThatFailsAfterTheValueWasFound) {
    {
        // 20000 bytes are far too many for the value's record, so they spill onto overflow pages,
        // while "s" stays in its record; the scope ends the writer before the file is edited.
        TRegistry writer;
        ASSERT_TRUE(writer.OpenKey("\\K", true));
        writer.WriteString("big", AnsiString(20000, 'Z'));
        writer.WriteString("small", "s");
    }
    TRegistry reg;
    // Opened before the damage, so the key is already found when the data is later read.
    ASSERT_TRUE(reg.OpenKey("\\K", false));

    std::string bytes = ReadFile(hive_);
    // The SQLite header keeps the page size big-endian at offsets 16 and 17; bytes 0x10 and 0x00
    // would give 4096.
    std::size_t page =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    std::size_t overflow = 0;
    // Each page starts at a multiple of the page size; starting at one page skips the first, which
    // holds the header, so 0 can mean none was found.
    for (std::size_t p = page; p + page <= bytes.size(); p += page) {
        // An overflow page begins with four bytes naming the next page, then content; a run of 256
        // "Z" there marks one holding the big value.
        if (bytes.compare(p + 4, 256, std::string(256, 'Z')) == 0) {
            overflow = p;  // the first of the chain: its link to the next is followed
            break;
        }
    }
    ASSERT_NE(overflow, 0u);
    bytes.replace(overflow, 4, "\x7F\xFF\xFF\xFF");  // next page far beyond the file
    WriteFile(hive_, bytes);
    // A commit of another connection makes the open one drop its cached pages.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(hive_.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // The small value, held in its record, still reads, and only the big one fails, with a message
    // naming the value.
    EXPECT_EQ(reg.ReadString("small"), "s");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("big"); }), "Failed to get data for 'big'");
}
