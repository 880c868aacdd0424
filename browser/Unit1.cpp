// The main window's shared state, creation, closing and table-existence test.
#include "Unit1.h"

#include <memory>

#include "db/SqlText.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

TForm1* Form1 = nullptr;
std::atomic<bool> ExportIdle{false};
std::atomic<bool> LoaderBusy{false};
std::shared_ptr<TWorkerThread> LoaderThread;
// Within the 2 s in which closing ends the program, whatever the server does.
const std::chrono::milliseconds kLoaderStopWait{1000};
AnsiString FavouritesDbName;

namespace {

bool IsPlainTableReference(std::string_view reference) {
    // An empty favourite names nothing; its open fails as it stands.
    if (reference.empty()) return true;
    const std::size_t dot = reference.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view owner = reference.substr(0, dot);
    const std::string_view table = reference.substr(dot + 1);
    return db::IsPlainIdentifier(owner) && (table.empty() || db::IsPlainIdentifier(table));
}

}  // namespace

AnsiString DataQuery(const AnsiString& table_reference) {
    if (IsPlainTableReference(table_reference)) return "SELECT * FROM " + table_reference;
    return "SELECT * FROM " + db::QuotedIdentifier(table_reference);
}

TForm1::~TForm1() {
    // Also when the loader has ended: its cancel may still be on its way out.
    if (LoaderThread) LoaderThread->Stop([this] { qry4->CancelRunning(); });
}

void TForm1::FormCreate(TObject* Sender) {
    ExportIdle = true;
    LoaderBusy = false;
}

void TForm1::FormClose(TObject* Sender, TCloseAction& Action) {
    // No later tick starts a loader. The running one is cancelled out of its
    // statement and waited for, without the shared lock, which it may need to
    // end its step; whatever it would open after the cancel fails at once. A
    // server that stopped answering holds it longer than the wait: it is left
    // to the program's end, which then releases no window under it.
    tmr1->SetEnabled(false);
    if (LoaderThread && LoaderThread->Running())
        LoaderThread->Stop([this] { qry4->CancelRunning(); }, kLoaderStopWait);
    Application->MainForm()->Close();  // the login window, which ends the program
}

bool TForm1::TableExist(TADOConnection* AConnection, const AnsiString& ATableName) {
    auto names = std::make_unique<TStringList>();
    AConnection->GetTableNames(names.get(), true);
    for (const AnsiString& name : *names) {
        if (UpperCase(name) == UpperCase(ATableName)) return true;
    }
    return false;
}
