/*
 * Implements forms on Qt widgets. Each form is shown through a FormView, a top-level QWidget that
 * sends the close box, Alt+F4, Tab, Enter, Escape and window activation back to the TCustomForm.
 * It also reports moves and resizes into the form's bounds. The form keeps its own state (caption,
 * bounds, border icons, colour, font, pending active control) and pushes it to the widget in
 * ApplyState and the Apply methods. Those methods do nothing while no widget exists, and
 * ViewCreated catches up once one does. Construct reads the description and then runs OnCreate.
 * Close lets OnClose choose between hiding, minimising, freeing and ending the program.
 */
#include "Forms.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

#include "rtl/Streaming.h"
#include "vcl/Dispatch.h"
#include "vcl/FormReader.h"
#include "vcl/PropertyValues.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

namespace {

// The first button below root for which pick is true.
TButton* FindButton(TWinControl* root, bool (TButton::*pick)() const) {
    // Depth-first in control order, so a match inside an earlier container wins over a later
    // sibling.
    for (int i = 0; i < root->ControlCount(); ++i) {
        auto* button = dynamic_cast<TButton*>(root->Controls(i));
        // Only a focusable button counts. A matching button that is disabled or hidden is passed
        // over and the search goes on.
        if (button && (button->*pick)() && button->CanFocus()) return button;
        if (auto* win = dynamic_cast<TWinControl*>(root->Controls(i))) {
            if (TButton* found = FindButton(win, pick)) return found;
        }
    }
    return nullptr;
}

}  // namespace

// The top-level window of a form: its close box, Alt+F4 and Tab come back to
// the form, which decides what happens.
class FormView : public QWidget, public vcl::ViewLink {
  public:
    FormView() {
        // Alt+F4 is routed through Close like the close box, so OnClose can refuse it.
        auto* alt_f4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
        alt_f4->setContext(Qt::WindowShortcut);
        connect(alt_f4, &QShortcut::activated, this, [this] { CloseForm(); });
    }

    TCustomForm* Form() const { return static_cast<TCustomForm*>(control); }

  protected:
    void closeEvent(QCloseEvent* e) override {
        // Ignoring the event keeps Qt from closing the window itself.
        e->ignore();  // the form hides or ends the program itself
        CloseForm();
    }

    bool focusNextPrevChild(bool next) override {
        if (TCustomForm* form = Form()) {
            // The current control is taken before the move. Returning true tells Qt the focus move
            // was handled.
            TWinControl* current = form->ActiveControl();
            vcl::Dispatch([&] { form->SelectNext(current, next, true); });
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && Form()) Form()->Activated();
        return QWidget::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        TCustomForm* form = Form();
        // Shift, Ctrl and Alt are masked but the keypad modifier is not, so keypad Enter also
        // triggers the default button.
        const bool plain =
            (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            Qt::NoModifier;
        TButton* target = nullptr;
        if (form && plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            target = FindButton(form, &TButton::Default);
        } else if (form && plain && e->key() == Qt::Key_Escape) {
            target = FindButton(form, &TButton::Cancel);
        }
        if (target) {
            // Clicking the native button runs its normal click path, including its handlers.
            static_cast<QAbstractButton*>(target->NativeWidget())->click();
            return;
        }
        QWidget::keyPressEvent(e);
    }

    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        // Called after the base handler so geometry() already reflects the new position.
        SyncBounds();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        SyncBounds();
    }

  private:
    void CloseForm() {
        if (TCustomForm* form = Form()) vcl::Dispatch([form] { form->Close(); });
    }
    void SyncBounds() {
        if (TCustomForm* form = Form()) {
            QRect g = geometry();
            form->SetBoundsFromView(g.x(), g.y(), g.width(), g.height());
        }
    }
};

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    // A new form starts hidden with a 320 by 240 client area until its description or code says
    // otherwise.
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    // Any later change to the font is pushed to the window.
    font_.OnChange = [this] { ApplyFont(); };
}

// The parent is ignored: the FormView has no parent widget, so it is always a separate top-level
// window.
QWidget* TCustomForm::CreateView(QWidget* parent) {
    // A form is a window of its own, whatever holds it.
    return new FormView;
}

void TCustomForm::ViewCreated() {
    // Applies the frame, font and colour that the setters could not apply while no widget existed.
    ApplyFrame();
    ApplyFont();
    ApplyColor();
}

TCustomForm::~TCustomForm() {
    UnlinkView();
    if (Application) Application->FormDestroyed(this);
}

void TCustomForm::Construct() {
    // A form without a description only runs OnCreate.
    if (const char* description = FormDescription()) {
        TPublished published(this);
        DeclarePublished(published);
        ReadFormDescription(*this, description, published);
    }
    DoCreate();
}

void TCustomForm::DoCreate() {
    // A failing creation handler is shown; the form is still created.
    if (OnCreate) vcl::Dispatch([this] { OnCreate(this); });
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Show() {
    // Visibility is read before SetVisible changes it.
    const bool was_shown = NativeWidget()->isVisible();
    SetVisible(true);
    // Raising and activating the window is only done on the main thread.
    if (vcl::OnMainThread()) {
        if (was_shown) NativeWidget()->raise();  // a window just shown is in front already
        NativeWidget()->activateWindow();
    }
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::Close() {
    // OnClose starts from caHide and may change the action.
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // For the main form every action except caNone ends the program, including caFree and
    // caMinimize.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case caHide:
            Hide();
            break;
        case caMinimize:
            NativeWidget()->showMinimized();
            break;
        case caFree:
            Release();
            break;
        case caNone:
            break;
    }
}

void TCustomForm::Release() {
    // The deletion is queued to run after the current event. It is skipped if the native widget
    // has been destroyed by then.
    QPointer<QWidget> alive(NativeWidget());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            if (alive) delete this;
        },
        Qt::QueuedConnection);
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
    border_icons_ = icons;
    ApplyFrame();
}

void TCustomForm::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    if (auto_size_ && !Loading()) AdjustSize();
    StateChanged();
}

void TCustomForm::SetColor(TColor color) {
    color_ = color;
    ApplyColor();
}

void TCustomForm::ApplyColor() {
    QWidget* view = ExistingWidget();
    if (!view) return;
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, vcl::ToQColor(color_));
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

void TCustomForm::ApplyFont() {
    QWidget* view = ExistingWidget();
    if (!view) return;
    view->setFont(vcl::ToQFont(font_));
    QPalette palette = view->palette();
    palette.setColor(QPalette::WindowText, vcl::ToQColor(font_.Color()));
    view->setPalette(palette);
}

void TCustomForm::ApplyFrame() {
    QWidget* view = ExistingWidget();
    if (!view) return;
    // CustomizeWindowHint makes the window show only the buttons added here.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without the system menu there is no close, minimise or maximise box.
    if (border_icons_.Contains(biSystemMenu)) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (border_icons_.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
        if (border_icons_.Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
        if (border_icons_.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
    }
    // setWindowFlags hides a visible widget in Qt, so the window is shown again if it was visible.
    const bool shown = view->isVisible();
    view->setWindowFlags(flags);
    if (shown) view->show();
}

TWinControl* TCustomForm::ActiveControl() const {
    QWidget* view = ExistingWidget();
    // Walks up from the focused widget to the first one that maps to a TWinControl, so focus on an
    // inner part of a control still yields that control. With no focus it falls back to the
    // pending control.
    for (QWidget* w = view ? view->focusWidget() : nullptr; w && w != view; w = w->parentWidget()) {
        if (auto* control = dynamic_cast<TWinControl*>(vcl::ControlOf(w))) return control;
    }
    return pending_active_;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    pending_active_ = control;
    QWidget* view = ExistingWidget();
    // Focus moves at once only when the window is visible and the control can take focus.
    // Otherwise the control waits in pending_active_ for Activated.
    if (control && view && view->isVisible() && control->CanFocus()) control->SetFocus();
}

void TCustomForm::SelectFirst() {
    TWinControl* first = FindNextControl(nullptr, true, true);
    if (first) first->NativeWidget()->setFocus(Qt::TabFocusReason);
}

void TCustomForm::Activated() {
    // When the window becomes active without a focused control, the focus goes
    // to ActiveControl or else to the first control in tab order.
    if (NativeWidget()->focusWidget()) return;
    if (pending_active_ && pending_active_->CanFocus()) {
        pending_active_->NativeWidget()->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        SelectFirst();
    }
}

void TCustomForm::AdjustSize() {
    // The client size becomes the furthest right and bottom edges of the visible children, with no
    // margin. For example, children spanning 8 to 108 and 120 to 170 give a width of 170. With no
    // visible child the size is left unchanged.
    int width = 0, height = 0;
    bool any = false;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible()) continue;
        any = true;
        width = std::max(width, c->Left() + c->Width());
        height = std::max(height, c->Top() + c->Height());
    }
    // Bounds are only reset when the size actually changes.
    if (any && (width != Width() || height != Height())) SetBounds(Left(), Top(), width, height);
}

void TCustomForm::ChildBoundsChanged() {
    // During loading this waits for Loaded, when all children are in place.
    if (auto_size_ && !Loading()) AdjustSize();
}

void TCustomForm::PlaceOnShow() {
    // poDesigned, poDefault and poDefaultSizeOnly keep the stored position. Every other value
    // centres the window.
    if (position_ == poDesigned || position_ == poDefault || position_ == poDefaultSizeOnly) return;
    QRect area;
    TForm* main = Application ? Application->MainForm() : nullptr;
    // poMainFormCenter and poOwnerFormCenter both centre over the main form, and only when it is a
    // different, visible window. Otherwise the primary screen is used.
    if ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && main && main != this &&
        main->ExistingWidget() && main->ExistingWidget()->isVisible()) {
        area = main->NativeWidget()->geometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    } else {
        return;
    }
    State s = Snapshot();
    // Integer centring: on a 1920 by 1080 screen at 0,0, a 320 by 240 form is placed at 800, 420.
    SetBoundsFromView(area.x() + (area.width() - s.width) / 2,
                      area.y() + (area.height() - s.height) / 2, s.width, s.height);
}

void TCustomForm::ApplyState() {
    QWidget* view = NativeWidget();
    // True only at the change from hidden to visible, so placement and tab order happen once per
    // showing.
    bool showing = Snapshot().visible && !view->isVisible();
    if (showing) PlaceOnShow();
    // Taken again because PlaceOnShow may have moved the form.
    State s = Snapshot();
    view->setWindowTitle(vcl::ToQString(s.caption));
    // With AutoSize the window has a fixed size that the user cannot change. Otherwise earlier
    // limits are cleared.
    if (auto_size_) {
        view->setFixedSize(s.width, s.height);
    } else {
        view->setMinimumSize(0, 0);
        view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    view->setGeometry(s.left, s.top, s.width, s.height);
    view->setEnabled(s.enabled);
    if (showing) {
        // Tab order as the controls' TabOrder says, so Qt's own focus moves agree.
        std::vector<TWinControl*> list;
        GetTabOrderList(list);
        // Each control is chained to the next, so Qt's Tab order follows TabOrder.
        for (std::size_t i = 1; i < list.size(); ++i) {
            QWidget::setTabOrder(list[i - 1]->NativeWidget(), list[i]->NativeWidget());
        }
        view->show();
    } else if (!s.visible && view->isVisible()) {
        view->hide();
    }
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    // AutoSize set during loading takes effect here, once all children exist.
    if (auto_size_) AdjustSize();
    StateChanged();
}

bool TCustomForm::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Caption") {
        SetCaption(value.AsString());
    } else if (name == "ClientWidth") {
        SetClientWidth(value.AsInt());
    } else if (name == "ClientHeight") {
        SetClientHeight(value.AsInt());
    } else if (name == "BorderIcons") {
        SetBorderIcons(vcl::ReadSet<TBorderIcon>(value, {{"biSystemMenu", biSystemMenu},
                                                         {"biMinimize", biMinimize},
                                                         {"biMaximize", biMaximize},
                                                         {"biHelp", biHelp}}));
    } else if (name == "Position") {
        SetPosition(value.AsEnum<TPosition>({{"poDesigned", poDesigned},
                                             {"poDefault", poDefault},
                                             {"poDefaultPosOnly", poDefaultPosOnly},
                                             {"poDefaultSizeOnly", poDefaultSizeOnly},
                                             {"poScreenCenter", poScreenCenter},
                                             {"poDesktopCenter", poDesktopCenter},
                                             {"poMainFormCenter", poMainFormCenter},
                                             {"poOwnerFormCenter", poOwnerFormCenter}}));
    } else if (name == "AutoSize") {
        SetAutoSize(value.AsBoolean());
    } else if (name == "Color") {
        SetColor(vcl::ReadColor(value));
    } else if (name.starts_with("Font.")) {
        // A Font. name that the font reader does not know goes to the base class, which decides
        // whether it exists.
        if (!vcl::ReadFontProperty(font_, name.substr(5), value))
            return TWinControl::SetProperty(name, value, reader);
    } else if (name == "ActiveControl") {
        // The named control is looked up after all components exist. Only pending_active_ is set,
        // and focus follows when the window is activated.
        reader.Fixup(value, [this](TComponent* c) {
            auto* control = dynamic_cast<TWinControl*>(c);
            if (!control) throw EReadError("Invalid property value");
            pending_active_ = control;
        });
    } else if (name == "OnCreate") {
        OnCreate = reader.Event<TNotifyEvent>(value);
    } else if (name == "OnClose") {
        OnClose = reader.Event<TCloseEvent>(value);
    } else if (name == "PixelsPerInch" || name == "TextHeight") {
        // The value is still converted, so a value of the wrong kind raises.
        value.AsInt();  // how the designer measured the form; nothing to apply
    } else if (name == "OldCreateOrder") {
        value.AsBoolean();
    } else {
        // Names the form does not handle go to TWinControl, whose result tells the reader whether
        // the property exists.
        return TWinControl::SetProperty(name, value, reader);
    }
    return true;
}
