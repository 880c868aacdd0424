// The writable toggle of the data grid, and edits made in the writable grid
// reaching the server's table.
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>

#include "BrowseRoad.h"
#include "grid/Confirm.h"
#include "grid/GridView.h"

namespace {

using Texts = std::vector<AnsiString>;

// Fixture whose DoubleClick runs the group box's double-click handler through vcl::Dispatch;
// ReadOnly reads the data grid's setting.
class Writable : public BrowseRoad {
  protected:
    static void DoubleClick() {
        vcl::Dispatch([] { Form1->grp1DblClick(Form1->grp1); });
    }
    static bool ReadOnly() { return Form1->dbgrdh4->ReadOnly(); }
};

TEST_F(Writable, ToggleFollowsTheCaptionAndTheGridSetting) {
    const AnsiString marker = " 数据可写"_a;
    // The marker is a space plus four double-byte characters, 1 + 4 × 2 = 9 bytes.
    ASSERT_EQ(marker.size(), 9u);
    const AnsiString loader = "数据表：ZHDEMO.ZH_T12 12"_a;
    const AnsiString odd = "数据表：AB数据可写 1"_a;  // the cut ends inside a double-byte character
    struct Case {
        const char* what;
        AnsiString caption;
        bool read_only;
        AnsiString after;
        bool read_only_after;
    } cases[] = {
        {"unmarked, read-only", loader, true, loader + marker, false},
        {"marked, writable", loader + marker, false, loader, true},
        {"unmarked, writable", loader, false, loader + marker, false},
        {"the reference holds the characters", "数据表：ZH.数据可写X 3"_a, true, "数据表：ZH.数"_a,
         true},
        {"cut inside a character", odd, false, odd.substr(0, 11), true},
        {"nine bytes or fewer", "数据可写"_a, false, "", true},
        {"the design caption", "数据表"_a, true, "数据表"_a + marker, false},
        {"empty", "", true, marker, false},
    };
    // In these cases, a caption that holds 数据可写 anywhere loses its last nine bytes (all of them
    // when it has nine or fewer) and the grid turns read-only. Any other caption gains the marker
    // and the grid turns writable. For example, "数据表：AB数据可写 1" is 8+2+8+1+1 = 20 bytes; cutting 9
    // leaves 11, which ends on the first byte of 数.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1->grp1->SetCaption(c.caption);
        Form1->dbgrdh4->SetReadOnly(c.read_only);
        DoubleClick();
        EXPECT_EQ(Form1->grp1->Caption(), c.after);
        EXPECT_EQ(ReadOnly(), c.read_only_after);
    }
    // The last case left the caption as the marker alone.
    EXPECT_EQ(Form1->grp1->Caption().size(), 9u);
    // Toggling leaves the query open and shows no message box.
    EXPECT_TRUE(Form1->qry4->Active());  // the rows stay
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Writable, ALoaderCaptionComesBackToItsBytesAndAnOpenedTableKeepsTheGridWritable) {
    const AnsiString loader = "数据表：ZHDEMO.ZH_T12 12"_a;
    Form1->grp1->SetCaption(loader);
    // Two toggles restore the loader caption byte for byte and make the grid read-only again.
    DoubleClick();
    DoubleClick();
    EXPECT_EQ(Form1->grp1->Caption(), loader);
    EXPECT_TRUE(ReadOnly());

    DoubleClick();
    // The marker is gone while the grid is still writable, so the next toggle takes the unmarked,
    // writable case: it adds the marker and the grid stays writable.
    Form1->grp1->SetCaption(loader);  // a loader opened a table meanwhile
    EXPECT_FALSE(ReadOnly());
    DoubleClick();
    EXPECT_FALSE(ReadOnly());
    DoubleClick();
    EXPECT_TRUE(ReadOnly());
    EXPECT_EQ(Form1->grp1->Caption(), loader);
}

TEST_F(Writable, OnlyTheGroupsOwnSurfaceTakesTheDoubleClick) {
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vcl::WidgetOf(Form1)));
    auto* view = static_cast<QAbstractItemView*>(vcl::WidgetOf(Form1->dbgrdh4));
    Form1->lbl1->SetCaption("progress");
    QApplication::processEvents();
    const AnsiString before = Form1->grp1->Caption();
    // Double-clicks on the grid's cells and on the label must not reach the group box's handler.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseDClick(vcl::WidgetOf(Form1->lbl1), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(Form1->grp1->Caption(), before);
    EXPECT_TRUE(ReadOnly());
    // A point on the group box's own surface: only this toggles the caption and the grid.
    QTest::mouseDClick(vcl::WidgetOf(Form1->grp1), Qt::LeftButton, Qt::NoModifier, QPoint(3, 200));
    EXPECT_EQ(Form1->grp1->Caption(), before + " 数据可写"_a);
    EXPECT_FALSE(ReadOnly());
}

// A table of the server's with a counter key, a column with a default, and
// columns that store their own form of what is typed.
class WritableGrid : public Writable {
  protected:
    void SetUp() override {
        Writable::SetUp();
        // The process id in the name keeps runs that share the server from using the same table.
        table_ = "public.grid_" + std::to_string(getpid());
        // serial gives the server-assigned key, STATE has a default, numeric(5,2) rounds to two
        // decimals and timestamp(0) rounds to whole seconds.
        Run("CREATE TABLE " + table_ +
            " (\"ID\" serial PRIMARY KEY, \"NAME\" varchar(40), \"STATE\" varchar(10) DEFAULT "
            "'new', \"AMOUNT\" numeric(5,2), \"AT\" timestamp(0))");
        Run("INSERT INTO " + table_ +
            " (\"NAME\", \"STATE\") VALUES ('one', 'old'), ('two', 'old')");
        Form1->qry4->SetSQL(DataQuery(table_));
        Form1->qry4->Open();
        Form1->grp1->SetCaption("数据表："_a + table_);
        // The caption has no marker and the grid starts read-only, so this toggle makes the grid
        // writable.
        DoubleClick();
        ASSERT_FALSE(ReadOnly());
        Form1->Show();
        // The key helpers send their events to the grid's view, so the window must be active and
        // the grid focused.
        ASSERT_TRUE(QTest::qWaitForWindowActive(vcl::WidgetOf(Form1)));
        QApplication::processEvents();
        Form1->dbgrdh4->SetFocus();
        // Every confirmation is answered yes, so the Ctrl+Delete deletes go ahead without a
        // dialog.
        grid::SetConfirmHook([](const AnsiString&) { return true; });
    }
    void TearDown() override {
        grid::SetConfirmHook(nullptr);
        // Runs before the base TearDown because Run borrows qry4's connection string.
        Run("DROP TABLE IF EXISTS " + table_);
        Writable::TearDown();
    }
    // A separate query on the same connection string leaves the grid's dataset and its current row
    // alone.
    void Run(const std::string& sql) {
        TADOQuery q;
        q.SetConnectionString(Form1->qry4->ConnectionString());
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // Each row comes back as "ID:NAME:STATE", in ID order.
    Texts Stored() {
        TADOQuery q;
        q.SetConnectionString(Form1->qry4->ConnectionString());
        q.SetSQL("SELECT \"ID\" || ':' || \"NAME\" || ':' || \"STATE\" FROM " + table_ +
                 " ORDER BY \"ID\"");
        q.Open();
        Texts rows;
        for (; !q.Eof(); q.Next()) rows.push_back(q.Fields(0)->AsString());
        return rows;
    }
    static grid::GridView* View() {
        return static_cast<grid::GridView*>(vcl::WidgetOf(Form1->dbgrdh4));
    }
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(View(), static_cast<Qt::Key>(key), modifiers);
    }
    // Types into the current cell's editor and ends with Return (which posts).
    static void Type(int column, const QString& text) {
        // F2 opens the editor on the selected column; selectAll then insert replaces its whole
        // text, and Return posts the row.
        Form1->dbgrdh4->SetSelectedIndex(column);
        Key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(View()->indexWidget(View()->currentIndex()));
        // A fatal assertion here only leaves Type; the caller carries on.
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    AnsiString Field(const char* name) const { return Form1->qry4->FieldByName(name)->AsString(); }

    std::string table_;
};

TEST_F(WritableGrid, EditsInsertsAndDeletesReachTheServer) {
    Type(1, "uno");
    Key(Qt::Key_Insert);
    // The new row gets only a NAME: the serial column gives it ID 3 after rows 1 and 2, and the
    // column default gives STATE 'new'.
    Type(1, QString::fromUtf8("三"));  // the counter and the default are left to the server
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(Form1->qry4->State(), dsBrowse);
    EXPECT_EQ(Field("ID"), "3");  // the row as the server stored it
    EXPECT_EQ(Field("STATE"), "new");
    Form1->qry4->SetRecNo(2);
    // Removes row 2; the confirm hook set in SetUp accepts.
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(Stored(), (Texts{"1:uno:old", "3:三:new"_a}));
}

TEST_F(WritableGrid, AnEditShowsWhatTheServerStoredAndTheRowCanBeEditedAgain) {
    auto shown = [](int column) {
        return View()
            ->model()
            ->index(Form1->qry4->CurrentRow(), column)
            .data()
            .toString()
            .toStdString();
    };
    // 123.456 is stored as 123.46 and 10:00:00.7 as 10:00:01; the grid shows the server's values,
    // not the typed ones.
    Type(3, "123.456");
    Type(4, "2024-02-29 10:00:00.7");
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(shown(3), "123.46");
    EXPECT_EQ(shown(4), "2024-02-29 10:00:01");
    // The next edits locate the row by what it now shows.
    Type(3, "1.5");
    Type(4, "2024-03-01 08:00:00");
    Type(1, "again");
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
    EXPECT_EQ(shown(3), "1.50");
    EXPECT_EQ(Stored(), (Texts{"1:again:old", "2:two:old"}));
    EXPECT_EQ(Field("AT"), "2024-03-01 08:00:00");
}

TEST_F(WritableGrid, ARowChangedOnTheServerMeanwhileIsReportedNotOverwritten) {
    Run("UPDATE " + table_ + " SET \"NAME\" = 'theirs' WHERE \"ID\" = 1");
    Run("UPDATE " + table_ + " SET \"STATE\" = 'theirs' WHERE \"ID\" = 2");
    // Row 1's NAME changed on the server, so this edit of NAME cannot find the row and one message
    // box reports it.
    Type(1, "mine");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(
        boxes_[0].text,
        "Row cannot be located for updating. Some values may have been changed since it was last "
        "read.");
    // Cancel drops the edit that failed so that the next row can be edited.
    Form1->qry4->Cancel();
    // Another column changed meanwhile: the edit goes, that change stays.
    Form1->qry4->SetRecNo(2);
    // Only STATE changed on row 2, so editing NAME succeeds and adds no message box.
    Type(1, "mine");
    EXPECT_EQ(boxes_.size(), 1u) << BoxTexts();
    EXPECT_EQ(Stored(), (Texts{"1:theirs:old", "2:mine:theirs"}));
}

TEST_F(WritableGrid, AnAccountWithoutRightsGetsTheServersError) {
    // Without these rights every change fails on the server; each case expects exactly one box
    // naming the table.
    Run("REVOKE INSERT, UPDATE, DELETE ON " + table_ + " FROM CURRENT_USER");
    const Texts before = Stored();
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"edit", [] { Type(1, "x"); }},
        {"insert", [] { Key(Qt::Key_Insert), Type(1, "x"); }},
        {"delete", [] { Key(Qt::Key_Delete, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.clear();
        c.change();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find("permission denied for table grid_"), AnsiString::npos)
            << cp936::ToUtf8(boxes_[0].text);
        // Cancel drops the change that failed, so the stored rows stay as they were before.
        Form1->qry4->Cancel();
        EXPECT_EQ(Stored(), before);
    }
    // The failed insert and the failed delete both leave the dataset with its two rows.
    EXPECT_EQ(Form1->qry4->RecordCount(), 2);
}

}  // namespace
