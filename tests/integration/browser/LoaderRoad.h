// The main window logged in to the stand-in server, with an owner of the
// test's own whose tables the test makes, and the means to drive the loaders.
#pragma once

#include <unistd.h>

#include <QTableView>
#include <chrono>
#include <mutex>

#include "integration/login/LoginRoad.h"

// Records every text that qry4 was opened with, in order, from any thread.
class OpenedTexts : public TDataLink {
  public:
    explicit OpenedTexts(TDataSet* query) : query_(query) { query_->AddDataLink(this); }
    ~OpenedTexts() override { query_->RemoveDataLink(this); }
    void DataSetChanged() override {
        if (!query_->Active()) return;
        auto* q = static_cast<TADOQuery*>(query_);
        std::lock_guard lock(mutex_);
        if (texts_.empty() || texts_.back() != q->SQL()) texts_.push_back(q->SQL());
    }
    std::vector<AnsiString> Texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

  private:
    TDataSet* query_;
    std::mutex mutex_;
    std::vector<AnsiString> texts_;
};

class LoaderRoad : public LoginRoad {
  protected:
    void SetUp() override {
        LoginRoad::SetUp();
        if (HasFatalFailure()) return;
        static int serial = 0;
        owner_ = "ZZLDR" + std::to_string(getpid()) + "X" + std::to_string(++serial);
        admin_ = Connect();
        admin_->Execute("CREATE SCHEMA " + owner_);
    }
    void TearDown() override {
        if (Form1 && LoaderThread) LoaderThread->Stop([] { Form1->qry4->CancelRunning(); });
        LoaderThread.reset();
        locker_.reset();
        if (admin_) admin_->Execute("DROP SCHEMA " + owner_ + " CASCADE");
        admin_.reset();
        LoginRoad::TearDown();
    }

    // Small tables T01.. of the owner, each with one row holding its number.
    void MakeTables(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string name = owner_ + ".t" + (i < 10 ? "0" : "") + std::to_string(i);
            admin_->Execute("CREATE TABLE " + name + " (\"ID\" integer)");
            admin_->Execute("INSERT INTO " + name + " VALUES (" + std::to_string(i) + ")");
        }
    }
    // Another session holds the table locked: every read of it waits.
    void LockTable(const std::string& table) {
        locker_ = Connect();
        locker_->Execute("BEGIN");
        locker_->Execute("LOCK TABLE " + owner_ + "." + table + " IN ACCESS EXCLUSIVE MODE");
    }
    void Unlock() {
        locker_->Execute("COMMIT");
        locker_.reset();
    }

    // Logs in and shows the owner's tables, as a click on the owner does.
    void LogInAndShowOwner(const AnsiString& owner) {
        LogIn();
        ASSERT_TRUE(boxes_.empty()) << cp936::ToUtf8(boxes_[0].text);
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::WidgetOf(Form1)));
        SharedGuard guard(Form1->Shared());
        TADOQuery* users = Form1->qry1;
        for (users->First(); !users->Eof(); users->Next()) {
            if (users->FieldByName("用户"_a)->AsString() == owner) break;
        }
        ASSERT_EQ(users->FieldByName("用户"_a)->AsString(), owner);
        Form1->qry2->SetSQL(TableListQuery(owner));
        Form1->qry2->Open();
    }
    void ShowOwnTables() { LogInAndShowOwner(Owner()); }
    AnsiString Owner() const { return UpperCase(owner_); }

    static QTableView* View(TDBGridEh* grid) {
        return qobject_cast<QTableView*>(vcl::WidgetOf(grid));
    }
    // A real click on a data cell of the grid (row 0-based).
    static void ClickRow(TDBGridEh* grid, int row) {
        QTableView* view = View(grid);
        view->scrollTo(view->model()->index(row, 1));
        QTest::qWait(1);
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // A pick of a row that may lie below the grid's visible rows.
    static void Pick(int row) {
        {
            SharedGuard guard(Form1->Shared());
            Form1->qry2->SetRecNo(row + 1);
        }
        vcl::Dispatch([] { Form1->dbgrdh2CellClick(nullptr); });
    }
    // Pumps events until no loader works. With auto-browse on, any pump may let
    // a tick start the next loader, so it must be switched off first.
    static bool WaitIdle(int timeout_ms = 10000) {
        EXPECT_FALSE(Form1->tmr1->Enabled()) << "auto-browse still on: a tick starts a loader";
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (LoaderBusy && std::chrono::steady_clock::now() < end) QTest::qWait(2);
        QTest::qWait(5);  // the queued widget updates
        return !LoaderBusy;
    }
    static bool WaitFor(const std::function<bool()>& done, int timeout_ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done() && std::chrono::steady_clock::now() < end) QTest::qWait(2);
        return done();
    }
    static AnsiString Caption() { return Form1->grp1->Caption(); }
    static int RecNo(TDataSet* query) {
        SharedGuard guard(Form1->Shared());
        return query->RecNo();
    }
    void SetInterval(const AnsiString& text) {
        Form1->lbledt6->SetText(text);
        vcl::Dispatch([] { Form1->lbledt6Exit(Form1->lbledt6); });
    }
    void StartAutoBrowse() {
        vcl::Dispatch([] { Form1->btn1Click(Form1->btn1); });
    }
    AnsiString DataQueryOf(const std::string& table) const {
        return "SELECT * FROM " + Owner() + "." + table;
    }

    std::string owner_;
    std::unique_ptr<db::Connection> admin_;
    std::unique_ptr<db::Connection> locker_;
};
