/*
 * Tests TStringList's text splitting and its file load and save. It covers the line breaks, CRLF
 * output written into the existing file and errors that carry the absolute path and system reason.
 * It also covers refusal while another descriptor holds an flock, and refusal of anything but
 * regular files without blocking. StringListFiles gives each file test a fresh temporary folder as
 * current directory, so relative names land there, and Lines copies a list into a vector for
 * comparison.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

class StringListFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir_template[] = "/tmp/string_listXXXXXX";
        // mkdtemp fills in the XXXXXX in place. Making the folder current is why messages show
        // dir_ before the relative name.
        dir_ = mkdtemp(dir_template);
        ASSERT_TRUE(SetCurrentDir(dir_));
    }
    static void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the next line runs.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        // The file is read whole and in binary, so CR bytes stay.
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
};

std::vector<AnsiString> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

}  // namespace

// Per the cases, CRLF, a lone CR and a lone LF each end a line. A final break adds no empty line,
// and NUL bytes stay inside a line.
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
    // The content is longer than what is saved later, so any tail left over would show in the
    // comparison.
    Write("t.ora", std::string(1000, 'x'));
    struct stat before;
    ASSERT_EQ(stat("t.ora", &before), 0);
    TStringList list;
    list.Add("one");
    list.Add("");
    list.Add("数"_a);
    list.SaveToFile("t.ora");
    // Every line, the last one included, ends in CRLF, and the cp936 bytes are written as they
    // are.
    EXPECT_EQ(Read("t.ora"), "one\r\n\r\n\xCA\xFD\r\n");
    struct stat after;
    ASSERT_EQ(stat("t.ora", &after), 0);
    // The same inode means the file was truncated and rewritten, not swapped for a new one.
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
        // The reason is the system's text for ENOENT.
        EXPECT_EQ(e.Message(),
                  "Cannot open file \"" + dir_ + "/missing.ora\". No such file or directory");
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
    // The lock sits on a separate descriptor, and both load and save must fail at once rather than
    // wait for it.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);  // another writer holds the file
    TStringList list;
    EXPECT_THROW(list.LoadFromFile("busy.ora"), EFOpenError);
    list.Add("new");
    EXPECT_THROW(list.SaveToFile("busy.ora"), EFCreateError);
    // The failed save did not truncate, so the lock is tested before anything is written.
    EXPECT_EQ(Read("busy.ora"), "keep\r\n");  // nothing written
    close(fd);
    // Closing the descriptor released the lock.
    list.SaveToFile("busy.ora");
    EXPECT_EQ(Read("busy.ora"), "new\r\n");
}

TEST_F(StringListFiles, OnlyRegularFilesAreReadOrWrittenAndNothingWaits) {
    // SIGALRM ends the process if any load or save below blocks.
    alarm(20);  // a FIFO that blocked would end the run here instead of hanging it
    mkfifo("pipe.ora", 0644);
    // The link points to a character device, so the refusal must come from the type of the link's
    // target.
    symlink("/dev/zero", "zero.ora");
    mkdir("folder.ora", 0755);
    struct Case {
        const char* name;
        const char* load_reason;
        const char* save_reason;
    } cases[] = {
        {"pipe.ora", "Not a regular file", "Not a regular file"},
        {"zero.ora", "Not a regular file", "Not a regular file"},
        {"folder.ora", "Is a directory", "Is a directory"},
    };
    TStringList list;
    list.Add("x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString path = dir_ + "/" + c.name;
        try {
            list.LoadFromFile(c.name);
            ADD_FAILURE() << "loaded";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". " + c.load_reason);
        }
        try {
            list.SaveToFile(c.name);
            ADD_FAILURE() << "saved";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"" + path + "\". " + c.save_reason);
        }
    }
    // A link to a regular file is a normal set-up: read and written through.
    Write("shared.ora", "a\r\nb\r\n");
    symlink((dir_ + "/shared.ora").c_str(), "linked.ora");
    TStringList linked;
    linked.LoadFromFile("linked.ora");
    EXPECT_EQ(Lines(linked), (std::vector<AnsiString>{"a", "b"}));
    linked.Add("c");
    linked.SaveToFile("linked.ora");
    EXPECT_EQ(Read("shared.ora"), "a\r\nb\r\nc\r\n");
    struct stat st;
    // lstat still sees a link, so the save wrote through it instead of replacing it with a file.
    ASSERT_EQ(lstat("linked.ora", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Cancels the alarm so it cannot fire during later tests.
    alarm(0);
}
