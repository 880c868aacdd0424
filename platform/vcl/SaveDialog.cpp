/*
 * Holds a save dialog's file name, initial folder and title behind one lock, and lets streamed
 * properties set them. Execute either hands the whole dialog to a hook installed on Application or
 * shows a Qt file dialog in save mode, then stores the chosen path back into FileName.
 */
#include <QApplication>
#include <QFileDialog>

#include "rtl/Streaming.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

TSaveDialog::TSaveDialog(TComponent* owner) : TComponent(owner) {}

AnsiString TSaveDialog::FileName() const {
    std::lock_guard lock(lock_);
    return file_name_;
}

void TSaveDialog::SetFileName(const AnsiString& file_name) {
    std::lock_guard lock(lock_);
    file_name_ = file_name;
}

AnsiString TSaveDialog::InitialDir() const {
    std::lock_guard lock(lock_);
    return initial_dir_;
}

void TSaveDialog::SetInitialDir(const AnsiString& dir) {
    std::lock_guard lock(lock_);
    initial_dir_ = dir;
}

AnsiString TSaveDialog::Title() const {
    std::lock_guard lock(lock_);
    return title_;
}

void TSaveDialog::SetTitle(const AnsiString& title) {
    std::lock_guard lock(lock_);
    title_ = title;
}

bool TSaveDialog::Execute() {
    if (Application) {
        // When a hook is installed, its answer is returned as it is and no Qt dialog is built; the
        // hook reads and sets the dialog's fields itself.
        if (TApplication::TSaveDialogHook hook = Application->SaveDialogHook()) return hook(*this);
    }
    // Each getter takes the lock on its own, so a field changed on another thread between these
    // calls can mix old and new values.
    QFileDialog dialog(QApplication::activeWindow(), vcl::ToQString(Title()),
                       vcl::ToQString(InitialDir()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is accepted without a question, so any overwrite prompt is left to the
    // caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const AnsiString name = FileName();
    // An empty name leaves the dialog's own default selection.
    if (!name.empty()) dialog.selectFile(vcl::ToQString(name));
    // A cancel, or an acceptance with no file, returns false and leaves FileName as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    SetFileName(vcl::FromQString(dialog.selectedFiles().first()));
    return true;
}

// Returns true for the three names handled here; any other name goes to TComponent.
bool TSaveDialog::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "FileName")
        SetFileName(value.AsString());
    else if (name == "InitialDir")
        SetInitialDir(value.AsString());
    else if (name == "Title")
        SetTitle(value.AsString());
    else
        return TComponent::SetProperty(name, value, reader);
    return true;
}
