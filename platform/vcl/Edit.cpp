/*
 * Makes the single-line edit control. EditView, a QLineEdit, is the widget of a TEdit: it carries
 * the user's typing back into the control's caption, and TEdit::ApplyState pushes the caption and
 * password character out to it. Each key press becomes the bytes it types, and each byte is passed
 * through TEdit::KeyPress so an OnKeyPress handler can change or drop it. Only a changed result is
 * inserted by hand. A nonzero password character installs a proxy style that draws that character
 * in place of each hidden one.
 */
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <limits>
#include <memory>

#include "rtl/Streaming.h"
#include "vcl/Dispatch.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

namespace {

// Qt's password echo glyph depends on the style; the edit shows its own char.
class PasswordStyle : public QProxyStyle {
  public:
    explicit PasswordStyle(QChar mask) : mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return mask_.unicode();
        // Delay 0 masks a typed character at once instead of showing it briefly.
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

  private:
    QChar mask_;
};

// The character bytes a key press types, as the class library's key-press
// event sees them; empty for keys that type nothing.
AnsiString TypedBytes(const QKeyEvent* e) {
    // Delete and the Tab keys type nothing here, so Qt edits or moves the focus as usual.
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "\r";
        case Qt::Key_Escape:
            return "\x1b";
        case Qt::Key_Backspace:
            return "\b";
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return {};
        default:
            break;
    }
    const QString text = e->text();
    // Keys without text, such as arrows, go to Qt untouched, and so does a DEL character.
    if (text.isEmpty() || text.at(0) == QChar(0x7f)) return {};
    return vcl::FromQString(text);
}

}  // namespace

class EditView : public QLineEdit, public vcl::ViewLink {
  public:
    explicit EditView(QWidget* parent) : QLineEdit(parent) {
        // Lifts QLineEdit's default length limit so a long caption is not cut short.
        setMaxLength(std::numeric_limits<int>::max());
        // textEdited fires for the user's edits but not for setText, so ApplyState writing the
        // caption back does not loop into SyncFromView.
        connect(this, &QLineEdit::textEdited, this, [this] { SyncFromView(); });
    }
    // Detaches the style while style_ still lives, since members die before the QLineEdit base.
    ~EditView() override { setStyle(nullptr); }

    void SetMask(char mask) {
        if (mask == mask_) return;
        mask_ = mask;
        if (mask == 0) {
            setEchoMode(Normal);
            setStyle(nullptr);
            style_.reset();
            return;
        }
        QString shown = vcl::ToQString(AnsiString(1, mask));
        // A mask byte that converts to no character falls back to '*'.
        auto style = std::make_unique<PasswordStyle>(shown.isEmpty() ? QChar('*') : shown.at(0));
        // The new style is installed before style_ is replaced, so the old one is freed only after
        // the widget stops using it.
        setStyle(style.get());
        style_ = std::move(style);
        setEchoMode(Password);
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        auto* edit = static_cast<TEdit*>(control);
        const AnsiString typed = edit ? TypedBytes(e) : AnsiString();
        if (typed.empty()) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        AnsiString result;
        // Each byte reaches the handler alone, so a two-byte character makes two KeyPress calls,
        // and a key set to 0 is dropped. Example: a handler turning 'a' into 'A' gives result "A",
        // which differs from typed, so the event is taken over and Type inserts "A".
        for (char byte : typed) {
            char key = byte;
            if (!vcl::Dispatch([&] { edit->KeyPress(key); })) {
                e->accept();  // a failing handler consumes the character
                return;
            }
            if (key != 0) result += key;
        }
        if (result == typed) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        e->accept();
        Type(result);
    }

    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // Keyboard focus selects the whole text, so the next key replaces it.
        if (e->reason() == Qt::OtherFocusReason) selectAll();
    }

  private:
    // Types what a key-press handler changed the character into.
    void Type(const AnsiString& bytes) {
        // Bytes of 0x20 and up, including the high bytes of a two-byte character, gather into runs
        // inserted whole. A control byte ends the run; only Backspace acts, while \r and Escape
        // are dropped.
        AnsiString run;
        auto flush = [&] {
            if (!run.empty()) insert(vcl::ToQString(run));
            run.clear();
        };
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x20) {
                run += c;
                continue;
            }
            flush();
            if (c == '\b') backspace();
        }
        flush();
        SyncFromView();
    }

    void SyncFromView() {
        auto* edit = static_cast<TEdit*>(control);
        if (!edit) return;
        AnsiString text = vcl::FromQString(this->text());
        edit->SetCaptionFromView(text);
        // A character code page 936 lacks is kept as "?": show what is kept.
        QString kept = vcl::ToQString(text);
        if (kept != this->text()) {
            // setText moves the cursor to the end, so its place is restored.
            int cursor = cursorPosition();
            setText(kept);
            setCursorPosition(cursor);
        }
    }

    std::unique_ptr<PasswordStyle> style_;
    char mask_ = 0;
};

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

QWidget* TEdit::CreateView(QWidget* parent) { return new EditView(parent); }

void TEdit::SetPasswordChar(char c) {
    password_char_ = c;
    StateChanged();
}

void TEdit::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TEdit::ApplyState() {
    TWinControl::ApplyState();
    auto* view = static_cast<EditView*>(NativeWidget());
    QString text = vcl::ToQString(Caption());
    // Only a differing text is set, so the cursor and selection of text being typed survive.
    if (view->text() != text) view->setText(text);
    view->SetMask(password_char_);
}

bool TEdit::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Text") {
        SetText(value.AsString());
    } else if (name == "PasswordChar") {
        const AnsiString& s = value.AsString();
        // PasswordChar takes at most one byte: '*' gives '*', empty gives 0 for no mask, longer
        // fails the load.
        if (s.size() > 1) throw EReadError("Invalid property value");
        SetPasswordChar(s.empty() ? 0 : s[0]);
    } else if (name == "OnKeyPress") {
        OnKeyPress = reader.Event<TKeyPressEvent>(value);
    } else {
        return TWinControl::SetProperty(name, value, reader);
    }
    return true;
}
