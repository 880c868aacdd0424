// The main window: users, their tables, the favourites and the rows of the
// table opened last.
#pragma once

#include <atomic>

#include "rtl/AnsiString.h"
#include "vcl/Forms.h"

class TForm1 : public TForm {
public:
    using TForm::TForm;

    void FormCreate(TObject* Sender);

protected:
    const char* FormDescription() const override;
    void DeclarePublished(TPublished& published) override;
};

extern TForm1* Form1;

// Shared between the window and its worker threads.
extern std::atomic<bool> ExportIdle;
extern std::atomic<bool> LoaderBusy;
extern AnsiString FavouritesDbName;
