/*
 * Implements TControl and TWinControl. Each control keeps its position, size, caption, visibility
 * and enabled flag in a State guarded by a mutex. That State is mirrored onto a Qt widget, and the
 * widgets of a whole window are made together the first time one is asked for. Setters update
 * State and call StateChanged, which applies it at once on the main thread and otherwise posts one
 * coalesced ApplyState. TWinControl holds its children, deletes them when it is destroyed, and
 * keeps a separate tab list that orders focus moves; while loading, requested tab orders are
 * stored and sorted in Loaded.
 */
#include "Controls.h"

#include <QMetaObject>
#include <algorithm>

#include "rtl/Streaming.h"
#include "vcl/Menus.h"
#include "vcl/QtBridge.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // The steps run in this order: the menu drops its reference, the view forgets its control so
    // widget callbacks find null, the control leaves its parent's lists, and only then is the
    // widget deleted.
    SetPopupMenu(nullptr);
    UnlinkView();
    SetParent(nullptr);
    delete widget_.load();
}

void TControl::UnlinkView() {
    if (auto* link = dynamic_cast<vcl::ViewLink*>(widget_.load())) link->control = nullptr;
}

QWidget* TControl::NativeWidget() const {
    // Asking any control for its widget builds the widgets of its whole tree, starting at the
    // topmost parent.
    if (!view_made_) {
        // A window's widgets come into being together, so that a widget always
        // sits in its parent's and holds its children's.
        TControl* root = const_cast<TControl*>(this);
        while (root->parent_) root = root->parent_;
        root->MakeViews();
    }
    return widget_;
}

void TControl::MakeViews() {
    if (!view_made_) {
        // The flag is set before CreateView, so a widget request made during creation cannot start
        // a second build. A control whose CreateView returns null never tries again.
        view_made_ = true;
        if (QWidget* widget = CreateView(parent_ ? parent_->widget_.load() : nullptr)) {
            if (auto* link = dynamic_cast<vcl::ViewLink*>(widget)) link->control = this;
            // The widget starts hidden; ApplyState then sets the visibility the state asks for.
            widget->hide();
            // Sized from the start: what ViewCreated does may depend on it.
            const State s = Snapshot();
            widget->setGeometry(s.left, s.top, s.width, s.height);
            widget_ = widget;
            ViewCreated();
            ApplyState();
        }
    }
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        // Children are visited even when this control's widget already exists, so children added
        // later get theirs too.
        for (std::size_t i = 0; i < win->controls_.size(); ++i) win->controls_[i]->MakeViews();
    }
}

TControl::State TControl::Snapshot() const {
    std::lock_guard lock(lock_);
    return state_;
}

#define VESKAL_STATE_GETTER(Type, Getter, field) \
    Type TControl::Getter() const {              \
        std::lock_guard lock(lock_);             \
        return state_.field;                     \
    }
VESKAL_STATE_GETTER(int, Left, left)
VESKAL_STATE_GETTER(int, Top, top)
VESKAL_STATE_GETTER(int, Width, width)
VESKAL_STATE_GETTER(int, Height, height)
VESKAL_STATE_GETTER(AnsiString, Caption, caption)
VESKAL_STATE_GETTER(bool, Visible, visible)
VESKAL_STATE_GETTER(bool, Enabled, enabled)
#undef VESKAL_STATE_GETTER

void TControl::SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
void TControl::SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
void TControl::SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
void TControl::SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }

void TControl::SetBounds(int left, int top, int width, int height) {
    {
        std::lock_guard lock(lock_);
        state_.left = left;
        state_.top = top;
        // A negative width or height is stored as 0, so SetBounds(0, 0, -5, 10) keeps 0 by 10.
        state_.width = std::max(0, width);
        state_.height = std::max(0, height);
    }
    StateChanged();
    // The parent hears of bound changes only on the main thread.
    if (parent_ && vcl::OnMainThread()) parent_->ChildBoundsChanged();
}

// Records what the widget already shows: there is no StateChanged, so nothing is applied back to
// the widget, and there is no clamping.
void TControl::SetBoundsFromView(int left, int top, int width, int height) {
    std::lock_guard lock(lock_);
    state_.left = left;
    state_.top = top;
    state_.width = width;
    state_.height = height;
}

void TControl::SetCaption(const AnsiString& caption) {
    {
        std::lock_guard lock(lock_);
        // An unchanged caption returns early and asks for no render.
        if (state_.caption == caption) return;
        state_.caption = caption;
    }
    StateChanged();
}

void TControl::SetCaptionFromView(const AnsiString& caption) {
    std::lock_guard lock(lock_);
    state_.caption = caption;
}

void TControl::SetVisible(bool visible) {
    {
        std::lock_guard lock(lock_);
        if (state_.visible == visible) return;
        state_.visible = visible;
    }
    StateChanged();
    if (parent_ && vcl::OnMainThread()) parent_->ChildBoundsChanged();
}

void TControl::SetEnabled(bool enabled) {
    {
        std::lock_guard lock(lock_);
        if (state_.enabled == enabled) return;
        state_.enabled = enabled;
    }
    StateChanged();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) parent_->InsertControl(this);
    if (parent_ && parent_->view_made_ != view_made_) {
        // Joining a window whose widgets exist, or bringing widgets to a window
        // that has none yet: either way the whole window gets them.
        (view_made_ ? static_cast<TControl*>(parent_) : this)->NativeWidget();
    }
    if (QWidget* widget = widget_) {
        // Without a new parent the widget becomes parentless, and ApplyState then leaves its
        // visibility alone.
        widget->setParent(parent_ ? parent_->widget_.load() : nullptr);
        ApplyState();
    }
    if (parent_) parent_->ChildBoundsChanged();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (menu == popup_menu_) return;
    if (popup_menu_) {
        auto& users = popup_menu_->users_;
        users.erase(std::remove(users.begin(), users.end(), this), users.end());
        // The menu forgets this control as its popup component, so it keeps no pointer to a
        // control that has left it.
        if (popup_menu_->PopupComponent() == this) popup_menu_->SetPopupComponent(nullptr);
    }
    popup_menu_ = menu;
    if (popup_menu_) popup_menu_->users_.push_back(this);
}

void TControl::StateChanged() {
    // Before widgets exist only State changes; MakeViews applies it when the widget is built.
    if (!widget_) return;
    if (vcl::OnMainThread()) {
        ApplyState();
        return;
    }
    // Coalesce: one queued render picks up every change made before it runs.
    if (update_pending_.exchange(true)) return;
    vcl::PostTo(widget_.load(), [this] {
        // The flag is cleared before the snapshot is taken, so a change made while ApplyState runs
        // posts a new render instead of being lost.
        update_pending_ = false;
        ApplyState();
    });
}

void TControl::ApplyState() {
    State s = Snapshot();
    QWidget* widget = widget_;
    widget->setGeometry(s.left, s.top, s.width, s.height);
    widget->setEnabled(s.enabled);
    // A control without a parent has nowhere to show; forms handle their own.
    if (parent_) widget->setVisible(s.visible);
}

void TControl::Loaded() {
    TComponent::Loaded();
    // This renders the state that was set while the description was read.
    StateChanged();
}

bool TControl::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Left")
        SetLeft(value.AsInt());
    else if (name == "Top")
        SetTop(value.AsInt());
    else if (name == "Width")
        SetWidth(value.AsInt());
    else if (name == "Height")
        SetHeight(value.AsInt());
    else if (name == "Visible")
        SetVisible(value.AsBoolean());
    else if (name == "Enabled")
        SetEnabled(value.AsBoolean());
    else if (name == "PopupMenu")
        reader.Fixup(value, [this](TComponent* c) {
            auto* menu = dynamic_cast<TPopupMenu*>(c);
            if (!menu) throw EReadError("Invalid property value");
            SetPopupMenu(menu);
        });
    else
        return TComponent::SetProperty(name, value, reader);
    return true;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner) { vcl::WatchFocus(); }

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

TWinControl::~TWinControl() {
    UnlinkView();
    while (!controls_.empty()) delete controls_.back();
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    // Only windowed controls join the tab list; other controls are kept in controls_ alone.
    if (auto* win = dynamic_cast<TWinControl*>(control)) tab_list_.push_back(win);
}

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    tab_list_.erase(std::remove(tab_list_.begin(), tab_list_.end(), control), tab_list_.end());
}

int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    const auto& list = Parent()->tab_list_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (Loading()) {
        // While reading, orders arrive in any sequence; Loaded sorts them.
        requested_tab_order_ = order;
        return;
    }
    if (!Parent()) return;
    auto& list = Parent()->tab_list_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // An out-of-range order is clamped: asking for 99 with 3 other controls puts this one last, at
    // index 3.
    int at = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + at, this);
}

void TWinControl::SetTabStop(bool tab_stop) { tab_stop_ = tab_stop; }

void TWinControl::Loaded() {
    TControl::Loaded();

    // A negative requested order counts as 0x7fffffff, so such controls go after all the others.
    // The sort is stable, so ties keep insertion order. Example: requests 2, none and 0 end up
    // ordered 0, 2, none.
    std::stable_sort(tab_list_.begin(), tab_list_.end(), [](TWinControl* a, TWinControl* b) {
        auto key = [](TWinControl* c) {
            return c->requested_tab_order_ < 0 ? 0x7fffffff : c->requested_tab_order_;
        };
        return key(a) < key(b);
    });
}

bool TWinControl::CanFocus() const {
    // Every parent up the chain must also be visible and enabled.
    for (const TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible() || !c->Enabled()) return false;
    }
    QWidget* widget = widget_;
    // The widget must exist and its top-level window must be shown.
    return widget && widget->window()->isVisible();
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    widget_.load()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    QWidget* widget = widget_;
    return widget && widget->hasFocus();
}

// The list is built depth-first: each child comes before its own children, and they all come
// before the next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* child : tab_list_) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward,
                                          bool check_tab_stop) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int n = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    // Forward starts at the last index, so the first step wraps to index 0. Backward starts at 0,
    // so the first step goes to n - 1.
    if (start == n) start = forward ? n - 1 : 0;  // not in the list: begin at one end
    int i = start;
    for (int step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i + n - 1) % n;
        TWinControl* c = list[i];
        // Coming back round to current means no other control qualifies. Example: with n = 3 and
        // current at 1, a forward search tries 2, then 0, then stops at 1.
        if (c == current) break;
        // Only controls that take focus themselves count (a group box does not).
        QWidget* widget = c->widget_;
        bool takes_focus = widget && widget->focusPolicy() != Qt::NoFocus;
        if ((!check_tab_stop || c->TabStop()) && takes_focus && c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool check_tab_stop) {
    TWinControl* next = FindNextControl(current, forward, check_tab_stop);
    // When no control qualifies, focus stays where it is.
    if (next) next->widget_.load()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool TWinControl::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "TabOrder")
        SetTabOrder(value.AsInt());
    else if (name == "TabStop")
        SetTabStop(value.AsBoolean());
    else if (name == "OnExit")
        OnExit = reader.Event<TNotifyEvent>(value);
    else
        return TControl::SetProperty(name, value, reader);
    return true;
}
