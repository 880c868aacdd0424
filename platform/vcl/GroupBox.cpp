#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "rtl/Streaming.h"
#include "vcl/Dispatch.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

namespace {

class GroupBoxView : public QGroupBox, public vcl::ViewLink {
  public:
    explicit GroupBoxView(QWidget* parent) : QGroupBox(parent) {}

    // A new caption repaints the caption's strip only: the toolkit's own
    // title change repaints the whole group and every child over it.
    void SetCaption(const QString& caption) {
        if (caption == title()) return;
        const bool blocked = testAttribute(Qt::WA_UpdatesDisabled);
        setAttribute(Qt::WA_UpdatesDisabled, true);
        setTitle(caption);
        setAttribute(Qt::WA_UpdatesDisabled, blocked);
        if (!blocked) update(0, 0, width(), fontMetrics().height() + 1);
    }

  protected:
    // The etched frame with the caption set into its top edge, drawn here:
    // the style's own group frame loads an image through the image-format
    // plugins, which a window of edits and labels need not pay for.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& colours = palette();
        const QFontMetrics metrics = fontMetrics();
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(colours.color(QPalette::Mid));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(colours.color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        const QString caption = title();
        if (caption.isEmpty()) return;
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
        QRect text =
            metrics.boundingRect(QRect(8, 0, width() - 16, metrics.height()), flags, caption);
        painter.fillRect(text.adjusted(-2, 0, 2, 0), colours.color(QPalette::Window));
        style()->drawItemText(&painter, text, flags, colours, isEnabled(), caption,
                              QPalette::WindowText);
    }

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

QWidget* TGroupBox::CreateView(QWidget* parent) { return new GroupBoxView(parent); }

void TGroupBox::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TGroupBox::ApplyState() {
    TWinControl::ApplyState();
    static_cast<GroupBoxView*>(NativeWidget())->SetCaption(vcl::ToQString(Caption()));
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
