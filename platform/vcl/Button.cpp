/*
 * Connects TButton to a Qt push button. ButtonView passes Qt's clicked signal to TButton::Click
 * through vcl::Dispatch. Accelerator shortcuts and an unmodified Return or Enter click at once. A
 * plain letter or digit pressed on a button clicks the first focusable button in the same window
 * whose caption accelerator matches. SetProperty reads the button's own properties from a form
 * description and passes other names on to TWinControl.
 */
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcutEvent>
#include <cctype>

#include "rtl/Streaming.h"
#include "rtl/SysUtils.h"
#include "vcl/Dispatch.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

namespace {

// The enabled, visible button below root whose caption's accelerator is letter.
TButton* FindAccelerated(TWinControl* root, char letter) {
    // The search is depth-first in each parent's control order, so when two captions share an
    // accelerator the first one in that order wins.
    for (int i = 0; i < root->ControlCount(); ++i) {
        TControl* c = root->Controls(i);
        auto* button = dynamic_cast<TButton*>(c);
        if (button && button->CanFocus() && AcceleratorOf(button->Caption()) == letter) {
            return button;
        }
        if (auto* win = dynamic_cast<TWinControl*>(c)) {
            if (TButton* found = FindAccelerated(win, letter)) return found;
        }
    }
    return nullptr;
}

class ButtonView : public QPushButton, public vcl::ViewLink {
  public:
    explicit ButtonView(QWidget* parent) : QPushButton(parent) {
        // With auto-default and default off, Qt does not make this button the dialog default, so
        // Return acts only on the focused button.
        setAutoDefault(false);
        setDefault(false);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // control is null once the TControl has unlinked its view, so a click that arrives
            // after that is dropped.
            if (auto* button = static_cast<TButton*>(control)) {
                vcl::Dispatch([button] { button->Click(); });
            }
        });
    }

  protected:
    bool event(QEvent* e) override {
        // An accelerator presses the button at once (Qt would animate first).
        if (e->type() == QEvent::Shortcut && isEnabled() &&
            !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
            click();
            return true;
        }
        return QPushButton::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        const auto held =
            e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Return with Shift, Ctrl or Alt held is still accepted, so it goes no further, but it
            // clicks nothing.
            if (held == Qt::NoModifier) click();
            e->accept();
            return;
        }
        // A button takes no characters, so a plain letter is an accelerator of
        // any button of the window.
        const QString text = e->text();
        if (control && held == Qt::NoModifier && text.size() == 1 && text.at(0).unicode() < 0x80 &&
            std::isalnum(text.at(0).unicode())) {
            // The search starts at the topmost parent, so any button of the window can answer, not
            // only this one's siblings.
            TWinControl* root = static_cast<TButton*>(control);
            while (root->Parent()) root = root->Parent();
            // The key is upper-cased before it is compared, so the letter must equal
            // AcceleratorOf's answer in that form.
            const char letter =
                UpperCase(std::string(1, static_cast<char>(text.at(0).unicode())))[0];
            if (TButton* target = FindAccelerated(root, letter)) {
                e->accept();
                // Clicking through the target's native widget sends its clicked signal, so the
                // handler runs through Dispatch just as for a mouse click.
                static_cast<QPushButton*>(target->NativeWidget())->click();
                return;
            }
        }
        QPushButton::keyPressEvent(e);
    }
};

}  // namespace

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    // A new button is 75 by 25 pixels at 0,0 until a description or a caller sets its bounds.
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateView(QWidget* parent) { return new ButtonView(parent); }

void TButton::Click() {
    if (OnClick) OnClick(this);
}

void TButton::ApplyState() {
    TWinControl::ApplyState();
    // The base call sets geometry and enabled state first; the caption text is then taken from the
    // same state.
    static_cast<QPushButton*>(NativeWidget())->setText(vcl::ToQString(Caption()));
}

// The method answers false only when TWinControl and its bases do not know the name either.
bool TButton::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Caption")
        SetCaption(value.AsString());
    else if (name == "OnClick")
        OnClick = reader.Event<TNotifyEvent>(value);
    else if (name == "Default")
        SetDefault(value.AsBoolean());
    else if (name == "Cancel")
        SetCancel(value.AsBoolean());
    else
        return TWinControl::SetProperty(name, value, reader);
    return true;
}
