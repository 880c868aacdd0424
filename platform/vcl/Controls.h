// TControl and TWinControl: visible components. A control keeps its own state
// (bounds, caption, visibility, enabled) under a lock, readable and writable
// from any thread; its Qt widget is only the view, updated on the main thread.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Component.h"

class QWidget;
class TPopupMenu;
class TWinControl;

VESKAL_EXCEPTION_CLASS(EInvalidOperation, Exception);

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

class TControl : public TComponent {
  public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);

    // Caption and Text are the one window text of the control, kept byte for byte.
    AnsiString Caption() const;
    void SetCaption(const AnsiString& caption);
    AnsiString Text() const { return Caption(); }
    void SetText(const AnsiString& text) { SetCaption(text); }

    bool Visible() const;
    virtual void SetVisible(bool visible);
    virtual void Show() { SetVisible(true); }
    virtual void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    // The menu a right-click on the control shows; nullptr for none. A menu
    // that goes away first leaves nullptr behind. Main thread only.
    TPopupMenu* PopupMenu() const { return popup_menu_; }
    void SetPopupMenu(TPopupMenu* menu);

    // The Qt widget that renders the control (see vcl/QtBridge.h), nullptr for a
    // control without one. The widgets of a window are made on first need, all
    // at once: asking for one makes those of its whole window. Main thread only.
    QWidget* NativeWidget() const;
    // The widget when it has been made already; never makes it.
    QWidget* ExistingWidget() const { return widget_.load(); }

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;
    void Loaded() override;

  protected:
    // Makes the control's widget inside parent (the parent control's widget, or
    // nullptr); called once, on first need, on the main thread. A widget made
    // in its parent gets the window's font from the start. nullptr: no widget.
    virtual QWidget* CreateView(QWidget* parent) { return nullptr; }
    // The widget was just made and placed in its parent's; ApplyState follows.
    virtual void ViewCreated() {}
    // Renders the state on the widget; runs on the main thread only, and only
    // once the widget exists.
    virtual void ApplyState();
    // Asks for ApplyState: at once on the main thread, else by a queued call.
    void StateChanged();
    // Stops the widget from calling back into a control being destroyed.
    void UnlinkView();
    // The bounds as the view reports them (the user moved or resized it).
    void SetBoundsFromView(int left, int top, int width, int height);
    void SetCaptionFromView(const AnsiString& caption);

    struct State {
        int left = 0, top = 0, width = 0, height = 0;
        AnsiString caption;
        bool visible = true;
        bool enabled = true;
    };
    State Snapshot() const;
    std::mutex& StateLock() const { return lock_; }
    State& LockedState() { return state_; }  // only with StateLock held

  private:
    friend class TWinControl;
    friend class TPopupMenu;
    // Makes the widgets of this control and of everything inside it.
    void MakeViews();
    mutable std::mutex lock_;
    State state_;
    TWinControl* parent_ = nullptr;
    // Written once on the main thread; read by StateChanged on any thread.
    std::atomic<QWidget*> widget_{nullptr};
    bool view_made_ = false;
    TPopupMenu* popup_menu_ = nullptr;
    std::atomic<bool> update_pending_{false};
};

// Controls with a Qt widget that can take the focus and hold other controls.
class TWinControl : public TControl {
  public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The position among the parent's windowed controls; -1 without a parent.
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tab_stop_; }
    void SetTabStop(bool tab_stop);

    // Raises EInvalidOperation when the control cannot take the focus.
    void SetFocus();
    bool Focused() const;
    // Visible and enabled, and so are all its parents.
    bool CanFocus() const;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }

    // Depth first: each windowed child by tab order, then its own list.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The control after (or before) current in tab order, wrapping around.
    TWinControl* FindNextControl(TWinControl* current, bool forward, bool check_tab_stop) const;
    void SelectNext(TWinControl* current, bool forward, bool check_tab_stop);

    // Fires when the focus leaves the control (or a control inside it) for
    // another control of the same window: Tab, a click, SetFocus.
    TNotifyEvent OnExit;
    // Runs OnExit; the library calls it as the focus leaves.
    virtual void DoExit();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;
    void Loaded() override;

  protected:
    // A child was added, moved, resized, shown or hidden.
    virtual void ChildBoundsChanged() {}

  private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tab_list_;
    bool tab_stop_ = false;
    int requested_tab_order_ = -1;
};

// Controls that take no focus and hold no controls (labels).
class TGraphicControl : public TControl {
  public:
    using TControl::TControl;
};
