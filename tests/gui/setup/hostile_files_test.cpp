// FIFOs and devices where the program expects its files: each is reported with
// the file's name, nothing waits on it, and the login window still comes up.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "LoginFixture.h"

using HostileFiles = LoginFixture;

TEST_F(HostileFiles, SpecialFilesAtStartAreReportedAndTheWindowComesUp) {
    // The field what names the case in the trace. make creates the special file at file and
    // returns 0 on success, as mkfifo and symlink do. text is the one message the start must show.
    const struct {
        const char* what;
        std::string file;
        std::function<int(const char*)> make;
        AnsiString text;
    } cases[] = {
        {"a FIFO as tnsnames.ora", folder_ + "tnsnames.ora",
         [](const char* f) { return mkfifo(f, 0644); },
         "Cannot open file \"" + folder_ + "tnsnames.ora\". Not a regular file."},
        {"tnsnames.ora linked to /dev/zero", folder_ + "tnsnames.ora",
         [](const char* f) { return symlink("/dev/zero", f); },
         "Cannot open file \"" + folder_ + "tnsnames.ora\". Not a regular file."},
        {"a FIFO as the hive", hive_, [](const char* f) { return mkfifo(f, 0600); },
         "Cannot open registry hive \"" + hive_ + "\": Not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Creating the FIFO or link must succeed, or the case proves nothing.
        ASSERT_EQ(c.make(c.file.c_str()), 0);
        alarm(30);  // a start that waited on the file would end the run here
        CreateLoginWindow();
        // Cancels the pending alarm once the start has returned.
        alarm(0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(frmmain->ipport->Text(), "1521");  // the window still comes up
        // Window, boxes and file are cleared, because the next case reuses the tnsnames.ora path
        // and symlink fails if anything already sits there.
        DestroyWindows();
        boxes_.clear();
        std::filesystem::remove(c.file);
    }
}

// A link to a regular file is followed both ways: the prefill reads the target, and creatora
// writes through the link.
TEST_F(HostileFiles, SharedNetServiceNamesFileLinkedInIsReadAndWrittenThrough) {
    const std::string shared = dir_ + "/shared.ora";
    WriteFile(shared, "(ADDRESS = (PROTOCOL = TCP)(HOST = 127.0.0.1)(PORT = 1))\r\n");
    ASSERT_EQ(symlink(shared.c_str(), (folder_ + "tnsnames.ora").c_str()), 0);
    CreateLoginWindow();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(frmmain->ipadd->Text(), "127.0.0.1");
    EXPECT_EQ(frmmain->ipport->Text(), "1");
    Fill("127.0.0.1", "2", "s", "u");
    frmmain->creatora();
    // The new port reached the shared target, and the link is still a link rather than a file that
    // replaced it.
    EXPECT_NE(ReadFile(shared).find("(PORT = 2)"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "tnsnames.ora"));
}

TEST_F(HostileFiles, FifoAsTheNetServiceNamesFileStopsTheLogInAtOnce) {
    CreateLoginWindow();
    // The FIFO appears only after the start, so creatora is the first call to meet it.
    ASSERT_EQ(mkfifo((folder_ + "tnsnames.ora").c_str(), 0644), 0);
    Fill("127.0.0.1", "1", "s", "u");
    alarm(30);
    try {
        frmmain->creatora();
        ADD_FAILURE() << "wrote into a FIFO";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot create file \"" + folder_ + "tnsnames.ora\". Not a regular file");
    }
    alarm(0);
}
