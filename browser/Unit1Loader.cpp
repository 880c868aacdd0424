// The table loader threads and auto-browse.
#include "Unit1.h"
#include "rtl/SysUtils.h"
#include "win/ComObj.h"

namespace {

AnsiString SelectedOwner() { return Form1->qry1->FieldByName("用户"_a)->AsString(); }
AnsiString SelectedTable() { return Form1->qry2->FieldByName("用户表"_a)->AsString(); }

// Steps 2 to 5 of both loaders, each under the shared lock. The open waits on
// the server outside it, and counts only while the text set in step 3 stands:
// a handler that sets another text or closes qry4 meanwhile cancels it.
void LoadSelectedTable() {
    SharedGuard guard(Form1->Shared());
    const AnsiString owner = SelectedOwner();
    const AnsiString table = SelectedTable();
    Form1->qry4->SetSQL(DataQuery(owner + "." + table));
    const std::uint64_t text = Form1->qry4->Generation();
    guard.unlock();
    Form1->qry4->OpenIn(text);

    guard.lock();
    Form1->qry4->CheckGeneration(text);
    Form1->grp1->SetCaption("数据表："_a + SelectedOwner() + "." + SelectedTable() + " " +
                            IntToStr(Form1->qry2->RecNo()));
}

void AdvanceAutoBrowse() {
    SharedGuard guard(Form1->Shared());
    if (Form1->qry2->RecNo() < Form1->qry2->RecordCount()) {
        Form1->qry2->Next();
    } else {
        Form1->tmr1->SetEnabled(false);
    }
}

// Starting steps 1 to 5; a failure to start leaves nothing behind.
void StartLoader(int (*body)(void*)) {
    if (LoaderBusy) return;
    LoaderBusy = true;
    try {
        LoaderThread = TWorkerThread::Start([body] { return body(nullptr); });
    } catch (...) {
        LoaderBusy = false;
    }
}

}  // namespace

int OpenTableThreadProc(void* Parameter) {
    CoInitialize(nullptr);
    try {
        LoadSelectedTable();
    } catch (...) {
    }
    LoaderBusy = false;
    CoUninitialize();
    return 0;
}

int AutoBrowseThreadProc(void* Parameter) {
    CoInitialize(nullptr);
    try {
        LoadSelectedTable();
        AdvanceAutoBrowse();
    } catch (...) {
    }
    LoaderBusy = false;
    CoUninitialize();
    return 0;
}

void TForm1::dbgrdh2CellClick(TColumnEh* Column) { StartLoader(OpenTableThreadProc); }

void TForm1::tmr1Timer(TObject* Sender) { StartLoader(AutoBrowseThreadProc); }

void TForm1::btn1Click(TObject* Sender) {
    SharedGuard guard(Shared());
    qry2->First();
    tmr1->SetEnabled(true);
}

void TForm1::lbledt6Exit(TObject* Sender) {
    SharedGuard guard(Shared());
    try {
        tmr1->SetInterval(static_cast<std::uint32_t>(StrToInt(lbledt6->Text())));
    } catch (...) {
        tmr1->SetInterval(1000);
    }
}
