// The standard controls: group box, label, single-line edit and push button.
#pragma once

#include "vcl/Controls.h"

// A framed group with a caption that holds other controls; takes no focus.
// A right-click anywhere inside it that no child answers shows its PopupMenu;
// OnDblClick fires only for double-clicks on its own surface, not on a child.
class TGroupBox : public TWinControl {
  public:
    explicit TGroupBox(TComponent* owner);

    TNotifyEvent OnDblClick;
    // Runs OnDblClick, as a double-click on the group's surface does.
    virtual void DblClick();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  protected:
    QWidget* CreateView(QWidget* parent) override;
    void ApplyState() override;
};

enum TTextLayout { tlTop, tlCenter, tlBottom };

// A static text. With AutoSize it sizes itself to its caption; "&x" marks an
// accelerator and shows as x ("&&" shows one "&"). Layout places the text at
// the top, middle or bottom; an opaque label (Transparent off) fills its
// rectangle with its parent's colour.
class TLabel : public TGraphicControl {
  public:
    explicit TLabel(TComponent* owner);

    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool auto_size);
    TBiDiMode BiDiMode() const { return bidi_mode_; }
    void SetBiDiMode(TBiDiMode mode);

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  protected:
    QWidget* CreateView(QWidget* parent) override;
    void ApplyState() override;

  private:
    std::atomic<TAlignment> alignment_{taLeftJustify};
    std::atomic<bool> auto_size_{true};
    std::atomic<TBiDiMode> bidi_mode_{bdLeftToRight};
    std::atomic<TTextLayout> layout_{tlTop};
    std::atomic<bool> transparent_{false};
};

// A single-line edit. The user's typing updates Text; OnKeyPress sees each
// typed character as a code page 936 byte (Enter 13, Escape 27, Backspace 8)
// and may change it (0 swallows it).
class TEdit : public TWinControl {
  public:
    explicit TEdit(TComponent* owner);

    // 0 shows the text; any other character is shown once per character.
    char PasswordChar() const { return password_char_; }
    void SetPasswordChar(char c);

    TKeyPressEvent OnKeyPress;
    // Runs OnKeyPress; the library calls it for each typed character byte.
    virtual void KeyPress(char& key);

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  protected:
    QWidget* CreateView(QWidget* parent) override;
    void ApplyState() override;

  private:
    friend class EditView;
    std::atomic<char> password_char_{0};
};

// A push button. Enter (without Shift, Ctrl or Alt) or Space on the focused
// button, a click, or its "&x" accelerator press it. A Default button is also
// pressed by Enter elsewhere in its window, a Cancel button by Escape; both
// are off unless set.
class TButton : public TWinControl {
  public:
    explicit TButton(TComponent* owner);

    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }

    TNotifyEvent OnClick;
    // Runs OnClick, as a press of the button does.
    virtual void Click();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  protected:
    QWidget* CreateView(QWidget* parent) override;
    void ApplyState() override;

  private:
    std::atomic<bool> default_{false};
    std::atomic<bool> cancel_{false};
};

// The accelerator letter of a caption ("登录(&L)" gives 'L'), upper-cased; 0
// when there is none.
char AcceleratorOf(const AnsiString& caption);
