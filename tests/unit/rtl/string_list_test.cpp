#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

class StringListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char dir_template[] = "/tmp/string_listXXXXXX";
        dir_ = mkdtemp(dir_template);
        ASSERT_TRUE(SetCurrentDir(dir_));
    }
    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};

std::vector<AnsiString> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

}  // namespace

TEST(StringList, EveryKindOfLineBreakEndsALine) {
    struct Case {
        std::string text;
        std::vector<AnsiString> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << c.text;
    }
}

TEST_F(StringListFiles, SaveWritesCrLfAfterEveryLineAndTruncatesInPlace) {
    Write("t.ora", std::string(1000, 'x'));
    struct stat before;
    ASSERT_EQ(stat("t.ora", &before), 0);
    TStringList list;
    list.Add("one");
    list.Add("");
    list.Add("数"_a);
    list.SaveToFile("t.ora");
    EXPECT_EQ(Read("t.ora"), "one\r\n\r\n\xCA\xFD\r\n");
    struct stat after;
    ASSERT_EQ(stat("t.ora", &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);  // the same file, no replacement

    TStringList back;
    back.LoadFromFile("t.ora");
    EXPECT_EQ(Lines(back), Lines(list));
}

TEST_F(StringListFiles, FailuresCarryTheFullPathAndReason) {
    TStringList list;
    try {
        list.LoadFromFile("missing.ora");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + dir_ + "/missing.ora\". No such file or directory");
    }
    mkdir("folder", 0755);
    try {
        list.SaveToFile("folder");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + dir_ + "/folder\". Is a directory");
    }
}

TEST_F(StringListFiles, ReadersAndWritersExcludeEachOther) {
    Write("busy.ora", "keep\r\n");
    int fd = open("busy.ora", O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // another writer holds the file
    TStringList list;
    EXPECT_THROW(list.LoadFromFile("busy.ora"), EFOpenError);
    list.Add("new");
    EXPECT_THROW(list.SaveToFile("busy.ora"), EFCreateError);
    EXPECT_EQ(Read("busy.ora"), "keep\r\n");  // nothing written
    close(fd);
    list.SaveToFile("busy.ora");
    EXPECT_EQ(Read("busy.ora"), "new\r\n");
}
