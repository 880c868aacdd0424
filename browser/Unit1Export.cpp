// The export of the opened table's rows to a workbook, on a thread of its own.
#include <memory>

#include "Unit1.h"
#include "ole/OleAuto.h"
#include "rtl/Classes.h"
#include "win/ComObj.h"

namespace {

// Kept only so that the program's end can wait for a running export.
std::shared_ptr<TWorkerThread> ExportThread;

// How long the program's end waits for an export that makes no progress.
constexpr std::chrono::seconds kExportSilence{10};

const AnsiString kProgressText = "导出数据到XLS表进行中"_a;

Variant AutomationText(const AnsiString& text) { return Variant(cp936::ToUtf16(text)); }

}  // namespace

void TForm1::S1Click(TObject* Sender) {
    {
        SharedGuard guard(Shared());
        dlgSave1->SetFileName("oracle导出数据表.xls"_a);
    }
    // The dialog runs without the lock: a running export reads its name only
    // at its save step and must not wait for the user meanwhile.
    if (dlgSave1->Execute() && ExportIdle) {
        ExportIdle = false;
        try {
            // The previous export has ended (ExportIdle), so its handle goes at once.
            ExportThread = TWorkerThread::Start([] {
                ExportThreadProc();
                return 0;
            });
        } catch (...) {
            ExportIdle = true;
        }
    }
}

void ExportThreadProc() {
    CoInitialize();
    try {
        Form1->CopyDbDataToExcel(Form1->dbgrdh4);
    } catch (...) {
        // The export ends at the step that failed, without a message.
    }
    CoUninitialize();
    ExportIdle = true;
}

void WaitForExport() {
    if (ExportThread && ExportThread->WaitWhileProgressing(kExportSilence)) ExportThread.reset();
}

void TForm1::CopyDbDataToExcel(TDBGridEh* AGrid) {
    // 1. The application, then the first workbook object.
    Variant application = CreateOleObject("Excel.Application");
    Variant workbook = CreateOleObject("excel.sheet");
    // 2. The new workbook takes the sheet object's place.
    {
        Variant workbooks = application.Exec("workbooks");
        workbook = workbooks.Exec("add");
    }
    // 3. The field names. One read that the data set's own lock keeps whole;
    // a closed data set asks the server, which the window must not wait for.
    auto names = std::make_unique<TStringList>();
    AGrid->DataSource()->DataSet()->GetFieldNames(names.get());
    // 4. The title cell.
    AnsiString title;
    {
        SharedGuard guard(Shared());
        title = grp1->Caption() + "导出之数据"_a;
    }
    application.Set("cells", {1, 1}, AutomationText(title));
    // 5. The header row.
    for (int i = 1; i <= names->Count(); ++i) {
        application.Set("cells", {2, i}, AutomationText((*names)[i - 1]));
    }
    // 6. The export query, on a connection of its own.
    auto query = std::make_unique<TADOQuery>();
    {
        SharedGuard guard(Shared());
        query->SetConnectionString(qry4->ConnectionString());
        query->SetSQL(qry4->SQL());
    }
    query->Open();
    query->First();
    TWorkerThread::StepDone();  // the program's end waits while steps come
    // 7. The progress label.
    {
        SharedGuard guard(Shared());
        lbl1->SetCaption(kProgressText);
    }
    // 8. One row per record.
    std::int32_t r = 3;
    while (!query->Eof()) {
        const int m = query->FieldCount();
        for (int c = 1; c <= m; ++c) {
            application.Set("Cells", {r, c},
                            AutomationText("'" + query->Fields(c - 1)->AsString()));
        }
        ++r;
        query->Next();
        TWorkerThread::StepDone();
        SharedGuard guard(Shared());
        AnsiString progress = lbl1->Caption() + ">";
        lbl1->SetCaption(progress.size() > 55 ? kProgressText : progress);
    }
    // 9. The file name as the dialog holds it now.
    AnsiString file_name;
    {
        SharedGuard guard(Shared());
        file_name = dlgSave1->FileName();
    }
    workbook.Exec("saveas", {AutomationText(file_name)});
    TWorkerThread::StepDone();
    workbook.Exec("close");
    // 10. Done.
    {
        SharedGuard guard(Shared());
        lbl1->SetCaption("导出完成！"_a);
    }
    // 11. Everything of this export goes, on this thread.
    workbook = Variant();
    application = Variant();
    query.reset();
    names.reset();
}
