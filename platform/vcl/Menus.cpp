/*
 * Keeps menu items as a tree of parent and child pointers, and shows a TPopupMenu's tree as a
 * QMenu rebuilt on each Popup. ShowPopupMenu, called from views' context-menu events, records the
 * control as PopupComponent and hands the popup to Dispatch. A chosen action checks that its item
 * still hangs under the menu's root before dispatching Click. Caption, Enabled and Visible are
 * read and written under each item's lock_.
 */
#include "Menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>

#include "rtl/Streaming.h"
#include "vcl/Controls.h"
#include "vcl/Dispatch.h"
#include "vcl/QtBridge.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    // Unlinking from the parent first means the parent's list never keeps a pointer to this item.
    if (parent_) parent_->Remove(this);
    // The items below belong to their owner, not to this item: only unlink them.
    for (TMenuItem* item : items_) item->parent_ = nullptr;
}

AnsiString TMenuItem::Caption() const {
    std::lock_guard lock(lock_);
    return caption_;
}

void TMenuItem::SetCaption(const AnsiString& caption) {
    std::lock_guard lock(lock_);
    caption_ = caption;
}

bool TMenuItem::Enabled() const {
    std::lock_guard lock(lock_);
    return enabled_;
}

void TMenuItem::SetEnabled(bool enabled) {
    std::lock_guard lock(lock_);
    enabled_ = enabled;
}

bool TMenuItem::Visible() const {
    std::lock_guard lock(lock_);
    return visible_;
}

void TMenuItem::SetVisible(bool visible) {
    std::lock_guard lock(lock_);
    visible_ = visible;
}

void TMenuItem::Add(TMenuItem* item) {
    // An item sits in at most one list. Adding it elsewhere first removes it from its old parent,
    // and adding it again to the same parent moves it to the end.
    if (item->parent_) item->parent_->Remove(item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    // Removing an item that is not a child changes nothing.
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

bool TMenuItem::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Caption")
        SetCaption(value.AsString());
    else if (name == "Enabled")
        SetEnabled(value.AsBoolean());
    else if (name == "Visible")
        SetVisible(value.AsBoolean());
    else if (name == "OnClick")
        OnClick = reader.Event<TNotifyEvent>(value);
    else
        return TComponent::SetProperty(name, value, reader);
    return true;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() {
    // Each control using this menu loses its pointer to it before the menu goes.
    for (TControl* control : users_) control->popup_menu_ = nullptr;
    delete view_;
}

bool TPopupMenu::Holds(const TMenuItem* item) const {
    for (const TMenuItem* up = item; up; up = up->Parent()) {
        // True only when walking the parents reaches the root. An item removed from the tree, or
        // whose branch was removed, stops at a null parent.
        if (up == items_) return true;
    }
    return false;
}

void TPopupMenu::Build(QMenu* menu, const TMenuItem* from) {
    for (int i = 0; i < from->Count(); ++i) {
        TMenuItem* item = from->Items(i);
        if (!item->Visible()) continue;
        const AnsiString caption = item->Caption();
        if (caption == "-") {
            menu->addSeparator();
            continue;
        }
        // "&x" marks the access key in Qt as it does here.
        const QString text = vcl::ToQString(caption);
        // An item with children becomes a submenu, and its own OnClick is not wired to anything.
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(item->Enabled());
            Build(sub, item);
            continue;
        }
        QAction* action = menu->addAction(text);
        action->setEnabled(item->Enabled());
        QObject::connect(action, &QAction::triggered, menu, [this, item] {
            // An item removed while the menu was open runs nothing.
            if (Holds(item)) vcl::Dispatch([item] { item->Click(); });
        });
    }
}

void TPopupMenu::Popup(int x, int y) {
    if (!view_) view_ = new QMenu;  // made on the first popup
    view_->hide();
    view_->clear();
    // clear() removes the actions, but each submenu made by addMenu is a child QMenu of view_, so
    // the last popup's submenus are deleted here.
    for (QMenu* sub : view_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete sub;
    view_->setObjectName(vcl::ToQString(Name()));
    // The menu is a window of its own: give it the font of the window it serves.
    if (auto* control = dynamic_cast<TControl*>(popup_component_)) {
        if (QWidget* widget = vcl::WidgetOf(control)) view_->setFont(widget->window()->font());
    }
    Build(view_, items_);
    view_->popup(QPoint(x, y));
}

namespace vcl {

bool ShowPopupMenu(TControl* control, const QPoint& global_pos) {
    TPopupMenu* menu = control->PopupMenu();
    if (!menu) return false;
    Dispatch([&] {
        menu->SetPopupComponent(control);
        menu->Popup(global_pos.x(), global_pos.y());
    });
    return true;
}

}  // namespace vcl
