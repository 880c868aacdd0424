// Forms and the application object. A form is built from its description (a
// text resource read by name: see vcl/FormReader.h); the application creates
// the forms, runs the message loop and shows the standard error box.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/Graphics.h"
#include "vcl/Sets.h"

class QApplication;
class QEventLoop;
class TPublished;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;

// A top-level window. Width and Height are the client size (the frame belongs
// to the window manager). Not visible until shown.
class TCustomForm : public TWinControl {
  public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Reads the form's description, then runs OnCreate (a failure of OnCreate
    // is shown in the standard error box; a failure of the description raises).
    void Construct();

    // Visible and in front of the other windows.
    void Show() override;
    void Hide() override;
    // Runs OnClose with caHide; then the main form ends the program, any other
    // form hides, frees itself (caFree) or minimises, unless OnClose said caNone.
    void Close();
    // Destroys the form once the current event has been handled.
    void Release();

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }
    TBorderIcons BorderIcons() const { return border_icons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    // The client area fits the visible children.
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool auto_size);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont& Font() { return font_; }

    // The focused control of the form, or the one that will get the focus.
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* control);
    // Focuses the first control in tab order.
    void SelectFirst();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;
    void Loaded() override;

  protected:
    // The form's description (UTF-8 text), or nullptr for a form without one.
    virtual const char* FormDescription() const { return nullptr; }
    // Names the fields and handlers the description binds.
    virtual void DeclarePublished(TPublished& published) {}
    virtual void DoCreate();
    virtual void DoClose(TCloseAction& action);
    QWidget* CreateView(QWidget* parent) override;
    void ViewCreated() override;
    void ApplyState() override;
    void ChildBoundsChanged() override;

  private:
    friend class FormView;
    void AdjustSize();
    void PlaceOnShow();
    void ApplyFont();
    void ApplyFrame();
    void ApplyColor();
    void Activated();

    TBorderIcons border_icons_{biSystemMenu, biMinimize, biMaximize};
    TPosition position_ = poDesigned;
    bool auto_size_ = false;
    TColor color_ = clBtnFace;
    TFont font_;
    TWinControl* pending_active_ = nullptr;
    bool activated_once_ = false;
};

class TForm : public TCustomForm {
  public:
    using TCustomForm::TCustomForm;
};

// Makes a form as the class library's constructor does: the object, its
// components from its description, then OnCreate. A failure deletes the
// half-built form and raises.
template <class T>
T* NewForm(TComponent* owner) {
    std::unique_ptr<T> form(new T(owner));
    form->Construct();
    return form.release();
}

class TApplication : public TComponent {
  public:
    // Makes the QApplication from argv[0] alone: the program takes no arguments.
    // Sets the global Application.
    TApplication(int argc, char** argv);
    ~TApplication() override;

    // Initialises COM for the main thread.
    void Initialize();
    AnsiString Title() const;
    void SetTitle(const AnsiString& title);

    // Stores new T(this) in instance, builds its components and runs OnCreate.
    // The first form created becomes MainForm. When the construction fails,
    // instance is reset to nullptr, the failure is shown in the standard error
    // box and the program ends: later CreateForm calls create nothing, Run
    // returns at once and ExitCode is 1.
    template <class T>
    void CreateForm(T*& instance) {
        instance = nullptr;
        if (creation_failed_) return;
        try {
            instance = new T(this);
            instance->Construct();
        } catch (...) {
            delete instance;
            instance = nullptr;
            FormCreationFailed();
            return;
        }
        if constexpr (std::is_base_of_v<TForm, T>) {
            if (!main_form_) main_form_ = instance;
        }
    }

    // Shows MainForm and dispatches messages until Terminate.
    void Run();
    TForm* MainForm() const { return main_form_; }
    void Terminate();
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return creation_failed_ ? 1 : 0; }
    // Handles the events that are waiting, then returns.
    void ProcessMessages();
    // The program file's full path.
    AnsiString ExeName() const;

    // The standard error box: captioned with Title, error icon, OK; a full stop
    // is appended when the text's last byte sorts after ".".
    void ShowException(const Exception& e);
    // Shows the exception being handled; call it inside a catch block.
    void HandleException();

    // Every message box of the program. The hook, when set, receives the box
    // instead of the user seeing it.
    using TMessageBoxHook =
        std::function<void(TMsgDlgType type, const AnsiString& caption, const AnsiString& text)>;
    void SetMessageBoxHook(TMessageBoxHook hook);
    void MessageBox(TMsgDlgType type, const AnsiString& text);

    // Every save dialog of the program. The hook, when set, answers the dialog
    // instead of the user: it may change the dialog's FileName and returns
    // what Execute returns.
    using TSaveDialogHook = std::function<bool(TSaveDialog& dialog)>;
    void SetSaveDialogHook(TSaveDialogHook hook);
    TSaveDialogHook SaveDialogHook() const;

    // For tests that share the one application: forget the main form and the
    // end of the program.
    void ResetForTesting();

  private:
    friend class TCustomForm;
    void FormCreationFailed();
    void FormDestroyed(TCustomForm* form);

    int qt_argc_ = 1;
    char* qt_argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> qt_;
    mutable std::mutex lock_;
    AnsiString title_;
    TMessageBoxHook message_box_hook_;
    TSaveDialogHook save_dialog_hook_;
    TForm* main_form_ = nullptr;
    std::atomic<bool> terminated_{false};
    bool creation_failed_ = false;
    bool com_initialized_ = false;
    QEventLoop* run_loop_ = nullptr;  // main thread only
};

extern TApplication* Application;
