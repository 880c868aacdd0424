#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMouseEvent>

#include "rtl/Streaming.h"
#include "vcl/Dispatch.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

namespace {

class GroupBoxView : public QGroupBox, public vcl::ViewLink {
  protected:
    // Children that do not answer a right-click pass it up to here (Qt
    // propagates an ignored context-menu event to the parent).
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (control && vcl::ShowPopupMenu(control, e->globalPos())) {
            e->accept();
            return;
        }
        e->ignore();
    }

    // Mouse events a child ignores also reach the parent; only a point that no
    // child covers is the group's own surface.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        auto* group = static_cast<TGroupBox*>(control);
        if (group && e->button() == Qt::LeftButton && !childAt(e->position().toPoint())) {
            e->accept();
            vcl::Dispatch([group] { group->DblClick(); });
            return;
        }
        QGroupBox::mouseDoubleClickEvent(e);
    }
};

}  // namespace

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 105); }

QWidget* TGroupBox::CreateView() { return new GroupBoxView; }

void TGroupBox::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TGroupBox::ApplyState() {
    TWinControl::ApplyState();
    static_cast<QGroupBox*>(NativeWidget())->setTitle(vcl::ToQString(Caption()));
}

bool TGroupBox::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Caption")
        SetCaption(value.AsString());
    else if (name == "OnDblClick")
        OnDblClick = reader.Event<TNotifyEvent>(value);
    else
        return TWinControl::SetProperty(name, value, reader);
    return true;
}
