// The login window as the user meets it: layout, prefill, keyboard, ending.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "LoginFixture.h"

namespace {

// The application title set here becomes the caption of every error box, as checked for the locked
// file.
class LoginWindow : public LoginFixture {
  protected:
    void SetUp() override {
        LoginFixture::SetUp();
        Application->SetTitle("Kestrivo Dunmarel　编写：Tovanek"_a);
    }
    // Waiting for the window to become active gives the key presses a focus widget to go to.
    void ShowActive() {
        frmmain->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(vcl::WidgetOf(frmmain)));
    }
    static TControl* Focused() { return vcl::ControlOf(QApplication::focusWidget()); }
    // Each key goes to whatever widget holds the focus now, so a sequence of presses follows the
    // focus as it moves.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // The presence of tnsnames.ora in the program folder serves as the mark that a log-in ran.
    bool LoggedIn() const { return FileExists(folder_ + "tnsnames.ora"); }
    // A value of the data source key of a SID.
    void PutDataSource(const AnsiString& sid, const AnsiString& dsn, const AnsiString& uid) {
        Put(kDataSources + sid, "DSN", dsn);
        Put(kDataSources + sid, "UID", uid);
    }
};

bool IsPrivateIPv4(const AnsiString& text) {
    in_addr address{};
    // Text that does not parse as a dotted IPv4 address is not private.
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    const std::uint32_t a = ntohl(address.s_addr);
    return (a >> 24) == 10 || (a >> 20) == (172 << 4 | 1) || (a >> 16) == (192 << 8 | 168);
}

}  // namespace

TEST_F(LoginWindow, LayoutAsDescribed) {
    // Putting the design texts into the key keeps the prefill from changing the SID and user shown
    // in the window.
    PutDataSource("tx52744", "tx52744", "system");  // the prefill keeps the design texts
    CreateLoginWindow();
    QWidget* window = vcl::WidgetOf(frmmain);
    EXPECT_EQ(frmmain->Caption(), "登录窗口"_a);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("登录窗口"));
    // The size is the height of grp1 (167) plus that of grp2 (49), 216 in all, at the full width
    // of 249.
    EXPECT_EQ(window->size(), QSize(249, 216));
    EXPECT_FALSE(window->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window->isVisible());
    // A tab_order of -1 skips the tab check for labels, and a null caption skips the caption check
    // for ipadd, whose text the prefill sets.
    struct Row {
        TControl* control;
        TControl* parent;
        QRect geometry;
        const char* caption;
        int tab_order;
    } rows[] = {
        {frmmain->grp1, frmmain, {0, 0, 249, 167}, "数据库连接设置", 0},
        {frmmain->Label1, frmmain->grp1, {7, 22, 63, 13}, "主机地址:", -1},
        {frmmain->Label2, frmmain->grp1, {15, 51, 55, 13}, "端口:", -1},
        {frmmain->Label5, frmmain->grp1, {15, 80, 55, 13}, "SID:", -1},
        {frmmain->Label4, frmmain->grp1, {19, 109, 51, 13}, "　用户名:", -1},
        {frmmain->Label3, frmmain->grp1, {15, 138, 55, 13}, "密码:", -1},
        {frmmain->ipadd, frmmain->grp1, {72, 16, 169, 21}, nullptr, 0},
        {frmmain->ipport, frmmain->grp1, {72, 48, 169, 21}, "1521", 1},
        {frmmain->ipsid, frmmain->grp1, {72, 76, 169, 21}, "tx52744", 2},
        {frmmain->uname, frmmain->grp1, {72, 104, 169, 21}, "system", 3},
        {frmmain->upass, frmmain->grp1, {72, 134, 169, 21}, "", 4},
        {frmmain->grp2, frmmain, {0, 167, 249, 49}, "", 1},
        {frmmain->btn1, frmmain->grp2, {8, 11, 114, 33}, "登录(&L)", 0},
        {frmmain->btn2, frmmain->grp2, {125, 10, 114, 33}, "取消(&C)", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control->Name());
        EXPECT_EQ(row.control->Parent(), row.parent);
        EXPECT_EQ(vcl::WidgetOf(row.control)->geometry(), row.geometry);
        // Captions are given in UTF-8 and converted before comparing, since controls hold text in
        // the program's encoding.
        if (row.caption) EXPECT_EQ(row.control->Caption(), cp936::FromUtf8(row.caption));
        if (auto* win = dynamic_cast<TWinControl*>(row.control); win && row.tab_order >= 0) {
            EXPECT_EQ(win->TabOrder(), row.tab_order);
        }
    }
    EXPECT_EQ("　用户名:"_a.substr(0, 2), "\xA1\xA1");  // begins with U+3000
    EXPECT_EQ(frmmain->Label1->Alignment(), taRightJustify);
    EXPECT_EQ(frmmain->upass->PasswordChar(), '*');
    auto* password = qobject_cast<QLineEdit*>(vcl::WidgetOf(frmmain->upass));
    ASSERT_NE(password, nullptr);
    frmmain->upass->SetText("abc");
    // The edit keeps "abc" while showing one * per character.
    EXPECT_EQ(password->displayText(), "***");
    // No button is the default or cancel button, so Enter and Escape rely on other handling.
    EXPECT_FALSE(frmmain->btn1->Default() || frmmain->btn1->Cancel() || frmmain->btn2->Default() ||
                 frmmain->btn2->Cancel());
}

TEST_F(LoginWindow, FirstStartShowsDefaultsAndCreatesAnEmptyKey) {
    CreateLoginWindow();
    EXPECT_TRUE(IsPrivateIPv4(frmmain->ipadd->Text())) << frmmain->ipadd->Text();
    EXPECT_EQ(frmmain->ipport->Text(), "1521");
    // The SID is empty rather than the design text, because the start creates an empty key and the
    // prefill then reads nothing from it.
    EXPECT_EQ(frmmain->ipsid->Text(), "");
    EXPECT_EQ(frmmain->uname->Text(), "");
    EXPECT_EQ(frmmain->upass->Text(), "");
    EXPECT_TRUE(KeyExists(kDataSources + "tx52744"));
    EXPECT_TRUE(ValuesOf(kDataSources + "tx52744").empty());
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : cp936::ToUtf8(boxes_[0].text));
    EXPECT_EQ(GetCurrentDir() + "/", folder_);
}

TEST_F(LoginWindow, WithoutTheRightToCreateTheKeyTheInitialTextsStay) {
    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        // ODBC.INI is made and then stripped of the right to get subkeys, so the start cannot
        // create the data source key.
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI", true));
        ASSERT_TRUE(reg.SetKeyRights("\\SOFTWARE\\ODBC\\ODBC.INI", KEY_RIGHTS_NO_SUBKEYS));
    }
    CreateLoginWindow();
    EXPECT_EQ(frmmain->ipsid->Text(), "tx52744");
    EXPECT_EQ(frmmain->uname->Text(), "system");
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : cp936::ToUtf8(boxes_[0].text));
}

TEST_F(LoginWindow, StartAfterALogInShowsWhatItWrote) {
    CreateLoginWindow();
    Fill("127.0.0.1", "1", "Sales1", "scott");
    frmmain->btn1Click(frmmain->btn1);
    DestroyWindows();
    // Moves the working folder away from the program folder before the second start.
    SetCurrentDir(dir_);

    CreateLoginWindow();
    EXPECT_EQ(frmmain->ipadd->Text(), "127.0.0.1");
    EXPECT_EQ(frmmain->ipport->Text(), "1");
    EXPECT_EQ(frmmain->ipsid->Text(), "Sales1");  // the key "SALES1" is the key "Sales1"
    EXPECT_EQ(frmmain->uname->Text(), "scott");
}

TEST_F(LoginWindow, FileWithoutSidReadsTheDataSourceOfTheInitialSid) {
    WriteFile(folder_ + "tnsnames.ora", "(HOST = h)(PORT = 7)\r\n");
    PutDataSource("tx52744", "fromkey", "keyuser");
    CreateLoginWindow();
    // The host read from the file comes back in upper case.
    EXPECT_EQ(frmmain->ipadd->Text(), "H");
    EXPECT_EQ(frmmain->ipport->Text(), "7");
    EXPECT_EQ(frmmain->ipsid->Text(), "fromkey");
    EXPECT_EQ(frmmain->uname->Text(), "keyuser");
}

TEST_F(LoginWindow, FileThatCannotBeOpenedIsReportedAndStopsThePrefill) {
    WriteFile(folder_ + "tnsnames.ora", "(HOST = h)\r\n");
    int fd = open((folder_ + "tnsnames.ora").c_str(), O_RDONLY);
    // An exclusive lock held by this process makes the window's open of the file fail.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    CreateLoginWindow();
    close(fd);
    ASSERT_NE(frmmain, nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].type, mtError);
    EXPECT_EQ(boxes_[0].caption, "Kestrivo Dunmarel　编写：Tovanek"_a);
    EXPECT_EQ(boxes_[0].text.rfind("Cannot open file \"" + folder_ + "tnsnames.ora\". ", 0), 0u);
    // This message ends with a full stop; the type errors in the next test end without one.
    EXPECT_EQ(boxes_[0].text.back(), '.');
    EXPECT_EQ(frmmain->ipsid->Text(), "tx52744");
    EXPECT_EQ(frmmain->uname->Text(), "system");
    // The failed open stops the prefill before the data source step, so no key gets created.
    EXPECT_FALSE(KeyExists(kDataSources + "tx52744"));  // the data source step did not run
}

TEST_F(LoginWindow, ValuesOfTheWrongTypeAreReportedWithoutAFullStop) {
    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kDataSources + "tx52744", true));
        // A DWORD DSN stops the prefill at once, so neither the SID nor the user changes.
        reg.WriteInteger("DSN", 1);
        reg.WriteString("UID", "u");
    }
    CreateLoginWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Invalid data type for 'DSN'");
    EXPECT_EQ(frmmain->ipsid->Text(), "tx52744");
    EXPECT_EQ(frmmain->uname->Text(), "system");
    DestroyWindows();
    boxes_.clear();

    {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kDataSources + "tx52744", true));
        reg.WriteString("DSN", "fromkey");
        // This time DSN is read and shown, then the DWORD UID stops the prefill, which shows that
        // DSN is read before UID.
        reg.WriteInteger("UID", 1);
    }
    CreateLoginWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Invalid data type for 'UID'");
    EXPECT_EQ(frmmain->ipsid->Text(), "fromkey");
    EXPECT_EQ(frmmain->uname->Text(), "system");
}

TEST_F(LoginWindow, EnterMovesOnAndASecondEnterOnTheButtonLogsIn) {
    CreateLoginWindow();
    ShowActive();
    EXPECT_EQ(Focused(), frmmain->ipadd);
    frmmain->ipadd->SetText("127.0.0.1");
    frmmain->ipport->SetText("1");  // nothing listens there: the log-in fails quietly
    for (TControl* next : std::initializer_list<TControl*>{
             frmmain->ipport, frmmain->ipsid, frmmain->uname, frmmain->upass, frmmain->btn1}) {
        Press(Qt::Key_Return);
        EXPECT_EQ(Focused(), next);
    }
    EXPECT_FALSE(LoggedIn());  // Enter in the password field only moves the focus
    // Key_Enter on the focused button logs in, whereas Return in the password field only moved the
    // focus on.
    Press(Qt::Key_Enter);
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : cp936::ToUtf8(boxes_[0].text));
}

TEST_F(LoginWindow, EscapeDoesNothingAndTabCycles) {
    CreateLoginWindow();
    ShowActive();
    Press(Qt::Key_Escape);
    EXPECT_TRUE(vcl::WidgetOf(frmmain)->isVisible());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(Focused(), frmmain->ipadd);
    // Tab walks all seven controls in TabOrder and wraps from btn2 back to ipadd.
    for (TControl* next : std::initializer_list<TControl*>{
             frmmain->ipport, frmmain->ipsid, frmmain->uname, frmmain->upass, frmmain->btn1,
             frmmain->btn2, frmmain->ipadd}) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), next);
    }
    Press(Qt::Key_Backtab);
    EXPECT_EQ(Focused(), frmmain->btn2);
}

TEST_F(LoginWindow, CancelCloseBoxAndAltF4EndTheProgramWritingNothing) {
    const std::function<void()> ways[] = {
        [] { QTest::mouseClick(vcl::WidgetOf(frmmain->btn2), Qt::LeftButton); },
        [] { vcl::WidgetOf(frmmain)->close(); },
        [] { QTest::keyClick(vcl::WidgetOf(frmmain), Qt::Key_F4, Qt::AltModifier); },
        [] { QTest::keyClick(vcl::WidgetOf(frmmain->btn2), Qt::Key_Return); },
    };
    for (const auto& way : ways) {
        CreateLoginWindow();
        ShowActive();
        // The hive bytes are kept so the check after each way can show that nothing was written.
        const std::string hive = ReadFile(hive_);
        way();
        EXPECT_TRUE(Application->Terminated());
        EXPECT_FALSE(LoggedIn());
        EXPECT_EQ(ReadFile(hive_), hive);
        DestroyWindows();
    }
}

TEST_F(LoginWindow, DamagedHiveIsReportedAndLeftAsItIs) {
    // A file of 3000 identical bytes is not a hive the program can open.
    const std::string garbage(3000, '\x5A');
    WriteFile(hive_, garbage);
    CreateLoginWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find(hive_), AnsiString::npos) << cp936::ToUtf8(boxes_[0].text);
    // The damaged file is neither repaired nor replaced.
    EXPECT_EQ(ReadFile(hive_), garbage);
    EXPECT_EQ(frmmain->ipport->Text(), "1521");  // the window still comes up
}
