// The main window: users, their tables, the favourites and the rows of the
// table opened last, with the state its worker threads share.
#pragma once

#include <atomic>
#include <memory>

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

protected:
    const char* FormDescription() const override;
    void DeclarePublished(TPublished& published) override;
};

extern TForm1* Form1;

// Shared between the window and its worker threads.
extern std::atomic<bool> ExportIdle;
extern std::atomic<bool> LoaderBusy;
extern std::shared_ptr<TWorkerThread> LoaderThread;
extern AnsiString FavouritesDbName;

// "SELECT * FROM " and the table reference (owner.table or a favourite text),
// which goes in unchanged.
AnsiString DataQuery(const AnsiString& table_reference);
