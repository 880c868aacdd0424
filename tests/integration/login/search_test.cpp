// The keyword search window against the stand-in server's ZHDEMO tables,
// whose first rows are laid out for it.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "BrowseRoad.h"

namespace {

class Search : public BrowseRoad {
  protected:
    void SetUp() override {
        BrowseRoad::SetUp();
        PickUser("ZHDEMO");
        Form1->grp1->SetCaption("数据表：MVQN572906004387.KJBASEUNITINFO 3 数据可写"_a);
        Form1->dbgrdh4->SetReadOnly(false);
        vcl::Dispatch([] { Form1->N1Click(Form1->N1); });
    }
    static void Find(const AnsiString& text) {
        Form2->edt1->SetText(text);
        Find();
    }
    static void Find() {
        vcl::Dispatch([] { Form2->btn1Click(Form2->btn1); });
    }
    static AnsiString SelectedTable() { return Form1->qry2->FieldByName("用户表"_a)->AsString(); }

    // The server sessions this process holds: its own TCP connections to the
    // server's port, as the server lists them.
    int Sessions() {
        std::set<std::string> inodes;
        if (DIR* fds = opendir("/proc/self/fd")) {
            while (dirent* e = readdir(fds)) {
                char target[256] = {};
                const std::string link = std::string("/proc/self/fd/") + e->d_name;
                if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                    std::string(target).rfind("socket:[", 0) == 0)
                    inodes.insert(std::string(target).substr(8, std::strlen(target) - 9));
            }
            closedir(fds);
        }
        std::ifstream tcp("/proc/net/tcp");
        std::string line;
        std::getline(tcp, line);
        std::string ports;
        while (std::getline(tcp, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            const int remote_port = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
            if (remote_port != std::stoi(server_.port) || !inodes.count(inode)) continue;
            ports += (ports.empty() ? "" : ",") +
                     std::to_string(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
        }
        TADOQuery q;
        q.SetConnectionString(Form1->qry4->ConnectionString());
        q.SetSQL("SELECT count(*) FROM pg_stat_activity WHERE client_port IN (" + ports + ")");
        q.Open();
        return std::stoi(q.Fields(0)->AsString());  // the question connects after the count
    }
};

}  // namespace

TEST_F(Search, TheFirstTableWhoseFirstRowHoldsTheValueOpens) {
    struct Case {
        const char* what;
        AnsiString text;
        const char* table;
    } cases[] = {
        // ZH_T07 holds it but cannot be read; ZH_T12 only with another case and a
        // leading blank; ZH_T15 only in its second row.
        {"a value", "FINDME", "ZH_T23"},
        {"double-byte text", "关键字"_a, "ZH_T27"},
        {"empty text: the first table without rows", "", "ZH_T08"},
        {"a blank in front", " FINDME", "ZH_T12"},
        {"a number in its text form", "2.4285714286", "ZH_T17"},
    };
    const AnsiString caption = Form1->grp1->Caption();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Find(c.text);
        EXPECT_EQ(SelectedTable(), c.table);
        EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM ZHDEMO."_a + c.table);
        EXPECT_TRUE(Form1->qry4->Active());
        EXPECT_EQ(Form1->grp1->Caption(), caption);
        EXPECT_FALSE(Form1->dbgrdh4->ReadOnly());
        EXPECT_TRUE(Form2->Visible());
    }
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
}

TEST_F(Search, NoMatchLeavesTheTableListOnItsLastRowAndTheRestAsItWas) {
    const AnsiString shown = Form1->qry4->SQL();
    const int rows = Form1->qry4->RecordCount();
    // The text is searched as it stands, untouched: "edt1" is in no table.
    EXPECT_EQ(Form2->edt1->Text(), "edt1");
    for (const AnsiString& text :
         {AnsiString("edt1"), AnsiString("Findme"), AnsiString("FINDME "), AnsiString("Z15-1x")}) {
        SCOPED_TRACE(text);
        Find(text);
        EXPECT_EQ(SelectedTable(), "ZH_T40");
        EXPECT_TRUE(Form1->qry2->Eof());
        EXPECT_EQ(Form1->qry4->SQL(), shown);
        EXPECT_EQ(Form1->qry4->RecordCount(), rows);
    }
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
}

TEST_F(Search, AUserWithoutTablesChangesNothing) {
    PickUser("ZHEMPTY");
    const AnsiString shown = Form1->qry4->SQL();
    Find("");
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(Form1->qry4->SQL(), shown);
    EXPECT_TRUE(Form1->qry4->Active());
}

TEST_F(Search, TableNamesAreTriedUnderTheSelectedUser) {
    // The users grid moved without the table list following it: ZHDEMO's
    // names do not exist under this owner and are skipped.
    MoveTo(Form1->qry1, "用户"_a, "MVQN572906004387");
    const AnsiString shown = Form1->qry4->SQL();
    Find("");
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(SelectedTable(), "ZH_T40");
    EXPECT_EQ(Form1->qry4->SQL(), shown);
}

TEST_F(Search, AClosedListStopsTheSearchWithTheErrorBox) {
    struct Case {
        TADOQuery* closed;
        AnsiString text;
    } cases[] = {
        {Form1->qry2, "qry2: Cannot perform this operation on a closed dataset."},
        {Form1->qry1, "qry1: Field '用户' not found."_a},
    };
    const int before = Sessions();
    for (const Case& c : cases) {
        boxes_.clear();
        c.closed->Close();
        if (c.closed == Form1->qry1) ListTablesOf("ZHDEMO");
        Find("FINDME");
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text);
        c.closed->Open();
    }
    EXPECT_EQ(Sessions(), before);  // the search query went with the failure
}

TEST_F(Search, EnterInTheEditDoesNotSearch) {
    Form2->edt1->SetText("FINDME");
    Form2->edt1->SetFocus();
    Form1->qry2->Last();
    QTest::keyClick(vcl::WidgetOf(Form2->edt1), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(SelectedTable(), "ZH_T40");
    EXPECT_EQ(Form1->qry4->SQL(), "SELECT * FROM " + kFirstFavourite);
}

TEST_F(Search, TwoSearchesLeaveNoSessionBehind) {
    const int before = Sessions();
    ASSERT_EQ(before, 3);  // qry1, qry2 and qry4
    Find("FINDME");
    Find("edt1");
    EXPECT_EQ(Sessions(), before);
    EXPECT_EQ(Form2->ComponentCount(), 2);  // no query left in the window
}
