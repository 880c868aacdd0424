#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"
#include "win/ComObj.h"

TApplication* Application = nullptr;

namespace {

AnsiString BaseNameWithoutExtension(const AnsiString& path) {
    AnsiString name = path.substr(ExtractFilePath(path).size());
    std::size_t dot = name.rfind('.');
    return dot == AnsiString::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

TApplication::TApplication(int argc, char** argv) : TComponent(nullptr) {
    static char fallback[] = "veskal";
    qt_argv_[0] = argc > 0 && argv && argv[0] ? argv[0] : fallback;
    qt_ = std::make_unique<QApplication>(qt_argc_, qt_argv_);
    vcl::StartMainThreadQueue();
    // Widgets lay out text in the application font before they take their
    // window's (a line edit does so as it is made), and boxes and dialogs keep
    // it: make it the class library's default font, which the windows' fonts
    // mostly are, so that one font serves both.
    QApplication::setFont(vcl::ToQFont(TFont()));
    // Only Terminate ends the loop; hiding every window does not.
    QApplication::setQuitOnLastWindowClosed(false);
    title_ = BaseNameWithoutExtension(ProgramFileName());
    Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();
    main_form_ = nullptr;
    if (com_initialized_) CoUninitialize();
    qt_.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    // Each successful call is undone once, when the application goes away.
    if (!com_initialized_) com_initialized_ = CoInitialize() >= 0;
}

AnsiString TApplication::Title() const {
    std::lock_guard lock(lock_);
    return title_;
}

void TApplication::SetTitle(const AnsiString& title) {
    std::lock_guard lock(lock_);
    title_ = title;
}

void TApplication::Run() {
    if (creation_failed_ || terminated_) return;
    if (main_form_) {
        main_form_->Show();
    }
    // A loop of our own: QCoreApplication::quit would send every window a
    // close event, and closing a form is not what ending the program means.
    QEventLoop loop;
    run_loop_ = &loop;
    while (!terminated_) loop.exec();
    run_loop_ = nullptr;
}

void TApplication::Terminate() {
    terminated_ = true;
    auto stop = [this] {
        if (run_loop_) run_loop_->exit();
    };
    if (vcl::OnMainThread()) {
        stop();
    } else {
        vcl::PostTo(qt_.get(), stop);
    }
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

AnsiString TApplication::ExeName() const { return ProgramFileName(); }

void TApplication::ShowException(const Exception& e) {
    AnsiString text = e.Message();
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    MessageBox(mtError, text);
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::exception& e) {
        ShowException(Exception(e.what()));
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::SetMessageBoxHook(TMessageBoxHook hook) {
    std::lock_guard lock(lock_);
    message_box_hook_ = std::move(hook);
}

void TApplication::SetSaveDialogHook(TSaveDialogHook hook) {
    std::lock_guard lock(lock_);
    save_dialog_hook_ = std::move(hook);
}

TApplication::TSaveDialogHook TApplication::SaveDialogHook() const {
    std::lock_guard lock(lock_);
    return save_dialog_hook_;
}

void TApplication::MessageBox(TMsgDlgType type, const AnsiString& text) {
    TMessageBoxHook hook;
    {
        std::lock_guard lock(lock_);
        hook = message_box_hook_;
    }
    const AnsiString caption = Title();
    if (hook) {
        hook(type, caption, text);
        return;
    }
    QMessageBox::Icon icon = type == mtError          ? QMessageBox::Critical
                             : type == mtWarning      ? QMessageBox::Warning
                             : type == mtInformation  ? QMessageBox::Information
                             : type == mtConfirmation ? QMessageBox::Question
                                                      : QMessageBox::NoIcon;
    QMessageBox box(icon, vcl::ToQString(caption), vcl::ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TApplication::ResetForTesting() {
    main_form_ = nullptr;
    terminated_ = false;
    creation_failed_ = false;
}

void TApplication::FormCreationFailed() {
    creation_failed_ = true;
    HandleException();
    Terminate();
}

void TApplication::FormDestroyed(TCustomForm* form) {
    if (main_form_ == form) main_form_ = nullptr;
}

void ShowMessage(const AnsiString& text) {
    if (Application) Application->MessageBox(mtCustom, text);
}
