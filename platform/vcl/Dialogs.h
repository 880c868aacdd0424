// Message boxes and the save dialog. Every box of the program goes through
// TApplication::MessageBox and every save dialog through TApplication's save
// dialog hook when one is set, so tests can answer them instead of a modal
// window appearing.
#pragma once

#include <mutex>

#include "rtl/AnsiString.h"
#include "rtl/Component.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A plain box with an OK button, captioned with the application title.
void ShowMessage(const AnsiString& text);

// Asks the user for the name of a file to write. FileName is what the dialog
// starts with and, once confirmed, the chosen name; it may be read from any
// thread. An existing file is chosen without a question.
class TSaveDialog : public TComponent {
  public:
    explicit TSaveDialog(TComponent* owner);

    AnsiString FileName() const;
    void SetFileName(const AnsiString& file_name);
    // Empty: the current folder.
    AnsiString InitialDir() const;
    void SetInitialDir(const AnsiString& dir);
    // Empty: the toolkit's own caption.
    AnsiString Title() const;
    void SetTitle(const AnsiString& title);

    // Shows the dialog modally (main thread); true when a name was confirmed.
    virtual bool Execute();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  private:
    mutable std::mutex lock_;
    AnsiString file_name_;
    AnsiString initial_dir_;
    AnsiString title_;
};
