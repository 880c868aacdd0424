// An export from the main window after a log-in against the stand-in server:
// the save dialog answered by the test, the export waited for, the workbook
// read back with an independent reader.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "integration/login/LoginRoad.h"
#include "support/XlsCells.h"

class ExportRoad : public LoginRoad {
  protected:
    void SetUp() override {
        LoginRoad::SetUp();
        LogIn();
        ASSERT_TRUE(MainVisible());
        WaitForExport();
    }
    void TearDown() override {
        Application->SetSaveDialogHook(nullptr);
        WaitForExport();
        LoginRoad::TearDown();
    }
    // Shows the data query's rows as a loader would: text, open, caption.
    static void ShowRows(const AnsiString& sql, const AnsiString& caption) {
        SharedGuard guard(Form1->Shared());
        Form1->qry4->Close();
        Form1->qry4->SetSQL(sql);
        Form1->qry4->Open();
        Form1->grp1->SetCaption(caption);
    }
    // The save dialog confirms name (UTF-8) in the test's folder, or
    // is cancelled when name is null.
    void Answer(const char* name) {
        Application->SetSaveDialogHook([this, name](TSaveDialog& dialog) {
            offered_.push_back(dialog.FileName());
            if (!name) return false;
            dialog.SetFileName(cp936::FromUtf8(Path(name)));
            return true;
        });
    }
    void Command() { Form1->S1Click(Form1->S1); }
    // Until the export thread has ended, answering the window meanwhile.
    static void WaitIdle() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ExportIdle && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(ExportIdle.load());
        WaitForExport();
        QCoreApplication::processEvents();
    }
    void Export(const char* name) {
        Answer(name);
        Command();
        WaitIdle();
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    static AnsiString Label() { return Form1->lbl1->Caption(); }

    std::vector<AnsiString> offered_;
};

inline const AnsiString kProgress = "导出数据到XLS表进行中"_a;
inline const AnsiString kDone = "导出完成！"_a;
