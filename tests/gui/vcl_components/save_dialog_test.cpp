// The save dialog: answered by the application's hook in tests, and the real
// dialog starting with the file name and handing back the confirmed name.
// Also Show on a window already shown bringing it to the front.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

#include "BrowseForm.h"

namespace {

using SaveDialogTest = BrowseTest;

TEST_F(SaveDialogTest, HookAnswersWithTheNameItWasGiven) {
    std::vector<AnsiString> offered;
    Application->SetSaveDialogHook([&](TSaveDialog& dialog) {
        offered.push_back(dialog.FileName());
        if (offered.size() == 2) return false;  // cancelled
        dialog.SetFileName("/tmp/chosen.xls");
        return true;
    });
    form->dlgSave1->SetFileName("oracle导出数据表.xls"_a);
    EXPECT_TRUE(form->dlgSave1->Execute());
    EXPECT_EQ(form->dlgSave1->FileName(), "/tmp/chosen.xls");
    form->dlgSave1->SetFileName("oracle导出数据表.xls"_a);
    EXPECT_FALSE(form->dlgSave1->Execute());
    Application->SetSaveDialogHook(nullptr);
    EXPECT_EQ(offered, std::vector<AnsiString>(2, "oracle导出数据表.xls"_a));
    EXPECT_EQ(form->dlgSave1->FileName(), "oracle导出数据表.xls"_a);

    // Another thread reads the name, as an export does.
    AnsiString read;
    std::thread([&] { read = form->dlgSave1->FileName(); }).join();
    EXPECT_EQ(read, "oracle导出数据表.xls"_a);
}

TEST_F(SaveDialogTest, RealDialogStartsWithTheNameAndReturnsTheConfirmedPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile existing(dir.filePath(QString::fromUtf8("oracle导出数据表.xls")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));  // chosen again without a question
    existing.close();
    TSaveDialog* dialog = form->dlgSave1;
    dialog->SetInitialDir(vcl::FromQString(dir.path()));

    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        dialog->SetFileName("oracle导出数据表.xls"_a);
        QString shown_name;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (auto* name_field = box->findChild<QLineEdit*>("fileNameEdit"))
                shown_name = name_field->text();
            EXPECT_EQ(box->acceptMode(), QFileDialog::AcceptSave);
            if (accept)
                static_cast<QDialog*>(box)->accept();
            else
                box->reject();
        });
        EXPECT_EQ(dialog->Execute(), accept);
        EXPECT_EQ(shown_name, QString::fromUtf8("oracle导出数据表.xls"));
        const AnsiString expected =
            accept ? vcl::FromQString(
                         QDir(dir.path()).filePath(QString::fromUtf8("oracle导出数据表.xls")))
                   : "oracle导出数据表.xls"_a;
        EXPECT_EQ(dialog->FileName(), expected);
    }
}

TEST_F(SaveDialogTest, ShowBringsAWindowAlreadyShownToTheFront) {
    std::unique_ptr<TTestForm> other(NewForm<TTestForm>(Application));
    ShowActive(other.get());
    form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(vcl::WidgetOf(form)));
    // The close box of a window that is not the main form only hides it.
    vcl::WidgetOf(form)->close();
    EXPECT_FALSE(form->Visible());
    form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(vcl::WidgetOf(form)));
}

}  // namespace
