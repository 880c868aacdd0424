// Popup menus and their items. A menu is a non-visual component; a control
// names it in its PopupMenu property and a right-click on the control shows it.
#pragma once

#include <mutex>
#include <vector>

#include "rtl/Component.h"

class QMenu;
class TControl;

// One command of a menu, or a submenu when it holds items of its own. "&x" in
// the caption makes x the item's access key; the caption "-" is a separator.
class TMenuItem : public TComponent {
  public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    AnsiString Caption() const;
    void SetCaption(const AnsiString& caption);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);

    // The items below this one, in menu order.
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    TMenuItem* Parent() const { return parent_; }

    TNotifyEvent OnClick;
    // Runs OnClick, as choosing the item does.
    virtual void Click();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  private:
    mutable std::mutex lock_;
    AnsiString caption_;
    bool enabled_ = true;
    bool visible_ = true;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

// A menu that pops up at a screen position. The shown menu is a QMenu whose
// object name is the component's name, so tests can find and answer it.
class TPopupMenu : public TComponent {
  public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    // The root item; its items are the menu's entries.
    TMenuItem* Items() const { return items_; }
    // The control whose right-click showed the menu last.
    TComponent* PopupComponent() const { return popup_component_; }
    void SetPopupComponent(TComponent* component) { popup_component_ = component; }

    // Shows the menu with its top-left corner at screen position (x, y) and
    // returns at once; a chosen item runs its OnClick. Main thread only.
    void Popup(int x, int y);

  private:
    friend class TControl;
    void Build(QMenu* menu, const TMenuItem* from);
    bool Holds(const TMenuItem* item) const;

    TMenuItem* items_;
    QMenu* view_ = nullptr;
    TComponent* popup_component_ = nullptr;
    std::vector<TControl*> users_;  // controls whose PopupMenu is this menu
};
