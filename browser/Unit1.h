// The main window: users, their tables, the favourites and the rows of the
// table opened last, with the state its worker threads share.
//
// Threads. The main thread runs every handler; the loaders (one at a time) and
// the export run on threads of their own. They share the window's browsing
// objects: qry1, qry2 and qry4 with their grids, the data caption (grp1),
// lbl1, dlgSave1's file name and tmr1.
// - Each dataset has a lock that every one of its operations takes, so no two
//   threads work on one dataset at the same moment, and a query runs one
//   statement at a time on each of its connections.
// - Form1->Shared() (SharedGuard) keeps multi-step sequences together: the
//   main thread holds it for the whole of a handler that works on these
//   objects, and a worker for each of its steps, so a handler's steps never
//   interleave with a worker's. It covers handlers and workers only: the
//   grids' own navigation and editing (keys, clicks and scrolling that move
//   the current row, in-place edits and their posts) move qry1, qry2 and qry4
//   under the datasets' own locks, without it; so does painting.
// - A worker lets go of it while it waits on the server: an open runs outside
//   it (the dataset fetches without any lock and installs the result under
//   its own), so the window paints and answers while a slow table loads.
// - A newer text or a close takes over from an open in flight at once: the
//   loader notes qry4's generation with the text it sets; a handler that sets
//   another text or closes qry4 cancels the loader's statement without
//   waiting for it, opens its own table on another connection, and the
//   loader's open then fails ("qry4: Operation cancelled") and writes no
//   caption.
// - Every step takes the shared lock before a dataset's, never after, and
//   nothing that holds the shared lock waits for a worker (closing the window
//   stops the loader, and the program's end waits for an export, outside it),
//   so a waiting worker always gets it in the end.
// - Stopping a loader (closing the window) cancels its statement, from a
//   thread of its own and again while the loader runs: a cancelled open fails,
//   and any open it would start afterwards fails at once. A loader that a
//   silent server holds longer than the close waits is left to the program's
//   end, which then releases no window.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "db/ADODB.h"
#include "grid/DBGridEh.h"
#include "rtl/AnsiString.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "win/Threads.h"

class TForm1 : public TForm {
  public:
    using TForm::TForm;
    // Stops a loader that still runs: nothing of it may outlive the window.
    ~TForm1() override;

    TGroupBox* grp1 = nullptr;
    TLabel* lbl1 = nullptr;
    TDBGridEh* dbgrdh4 = nullptr;
    TGroupBox* grp2 = nullptr;
    TDBGridEh* dbgrdh1 = nullptr;
    TGroupBox* grp3 = nullptr;
    TDBGridEh* dbgrdh2 = nullptr;
    TGroupBox* grp4 = nullptr;
    TDBGridEh* dbgrdh3 = nullptr;
    TButton* btn1 = nullptr;
    TLabeledEdit* lbledt6 = nullptr;
    TADOQuery* qry1 = nullptr;
    TADOQuery* qry2 = nullptr;
    TADOQuery* qry3 = nullptr;
    TADOQuery* qry4 = nullptr;
    TDataSource* ds1 = nullptr;
    TDataSource* ds2 = nullptr;
    TDataSource* ds3 = nullptr;
    TDataSource* ds4 = nullptr;
    TADOConnection* con1 = nullptr;
    TPopupMenu* pm2 = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* N1 = nullptr;
    TPopupMenu* pm3 = nullptr;
    TMenuItem* N3 = nullptr;
    TPopupMenu* pm4 = nullptr;
    TMenuItem* S1 = nullptr;
    TSaveDialog* dlgSave1 = nullptr;
    TTimer* tmr1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    bool TableExist(TADOConnection* AConnection, const AnsiString& ATableName);

    void dbgrdh1CellClick(TColumnEh* Column);
    void dbgrdh1DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State);
    void dbgrdh1KeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    void dbgrdh2CellClick(TColumnEh* Column);
    void dbgrdh2DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State);
    void dbgrdh2KeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    void dbgrdh3CellClick(TColumnEh* Column);
    void dbgrdh3DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State);
    void dbgrdh3KeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    void dbgrdh4DrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State);
    void grp1DblClick(TObject* Sender);
    void btn1Click(TObject* Sender);
    void lbledt6Exit(TObject* Sender);
    void tmr1Timer(TObject* Sender);
    void N2Click(TObject* Sender);
    void N1Click(TObject* Sender);
    void N3Click(TObject* Sender);
    void S1Click(TObject* Sender);
    void CopyDbDataToExcel(TDBGridEh* AGrid);

    // The lock over the objects that the main thread and the workers share.
    std::recursive_mutex& Shared() { return shared_; }

  protected:
    const char* FormDescription() const override;
    void DeclarePublished(TPublished& published) override;

  private:
    std::recursive_mutex shared_;
};

using SharedGuard = std::unique_lock<std::recursive_mutex>;

extern TForm1* Form1;

// Shared between the window and its worker threads.
extern std::atomic<bool> ExportIdle;
extern std::atomic<bool> LoaderBusy;
extern std::shared_ptr<TWorkerThread> LoaderThread;
extern AnsiString FavouritesDbName;

// The loader thread bodies: load the selected table (auto-browse then moves
// on); they take the argument of a thread start, unused, and end with 0.
int OpenTableThreadProc(void* Parameter);
int AutoBrowseThreadProc(void* Parameter);

// "SELECT * FROM " and the table reference (owner.table or a favourite text).
// The reference comes from the catalog or the favourites store, where others
// choose the names: it goes in unchanged only when it is one dotted pair of
// plain identifiers (the table may be empty, as for an empty list, and so may
// the whole reference; their opens then fail). Anything else goes in as one
// quoted name, which fails to open as an unknown table does and so can never
// run more than a plain SELECT.
AnsiString DataQuery(const AnsiString& table_reference);

// The body of the export thread.
void ExportThreadProc();
// Waits for a running export to end (so that its file is written) while it
// makes progress, and at most 10 s after its last step when it makes none (a
// server that stopped answering): it is then left running, and its target
// file stays as it was, since a workbook replaces it only when complete. For
// the program's end, after the message loop, while the windows still exist.
void WaitForExport();
