/*
 * Shows a TLabel through a plain QLabel. Each ApplyState turns the caption into display text
 * without access-key ampersands, and maps alignment, layout, transparency and reading direction
 * onto the widget. Under AutoSize it writes the widget's size hint back into the control's state.
 * The setters only store a field and call StateChanged, leaving the widget work to ApplyState.
 * SetProperty routes the label's properties from a form description to those setters and hands
 * every other name to TGraphicControl.
 */
#include <QLabel>
#include <QLocale>

#include "rtl/Streaming.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

namespace {

class LabelView : public QLabel, public vcl::ViewLink {
  public:
    explicit LabelView(QWidget* parent) : QLabel(parent) {}
};

// What the label shows: "&x" becomes x and "&&" one "&".
QString DisplayText(const AnsiString& caption) {
    AnsiString shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A lead byte is copied together with the byte after it, so that second byte is never
        // tested as '&'.
        if (cp936::IsLeadByte(caption, i)) {
            shown += caption.substr(i, 2);
            ++i;
        } else if (caption[i] == '&' && i + 1 < caption.size()) {
            shown += caption[++i];
            // When the kept byte starts a two-byte character, its second byte comes along too.
            if (cp936::IsLeadByte(caption, i)) shown += caption[++i];
        } else {
            shown += caption[i];
        }
    }
    return vcl::ToQString(shown);
}

}  // namespace

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 13); }

QWidget* TLabel::CreateView(QWidget* parent) {
    auto* view = new LabelView(parent);
    // Plain text, so a caption such as "<b>" is shown literally rather than read as markup.
    view->setTextFormat(Qt::PlainText);
    return view;
}

void TLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    StateChanged();
}

void TLabel::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    StateChanged();
}

void TLabel::SetBiDiMode(TBiDiMode mode) {
    bidi_mode_ = mode;
    StateChanged();
}

void TLabel::SetLayout(TTextLayout layout) {
    layout_ = layout;
    StateChanged();
}

void TLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    StateChanged();
}

void TLabel::ApplyState() {
    auto* view = static_cast<QLabel*>(NativeWidget());
    view->setText(DisplayText(Caption()));
    // taLeftJustify and any other value fall to AlignLeft; likewise tlTop and any other layout
    // fall to AlignTop.
    Qt::Alignment horizontal = alignment_ == taRightJustify ? Qt::AlignRight
                               : alignment_ == taCenter     ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    const TTextLayout layout = layout_;
    Qt::Alignment vertical = layout == tlBottom   ? Qt::AlignBottom
                             : layout == tlCenter ? Qt::AlignVCenter
                                                  : Qt::AlignTop;
    view->setAlignment(horizontal | vertical);
    // The palette comes from the parent, so an opaque label shows its colour.
    view->setAutoFillBackground(!transparent_);
    // Right-to-left reading takes effect only under a right-to-left locale.
    bool rtl = bidi_mode_ != bdLeftToRight && QLocale::system().textDirection() == Qt::RightToLeft;
    view->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // While a description is read the size waits for all the properties.
    if (auto_size_ && !Loading()) {
        // The hint is read after setText and setAlignment above, so it measures the new caption.
        QSize hint = view->sizeHint();
        // The hint replaces the control's width and height while StateLock is held.
        std::lock_guard lock(StateLock());
        LockedState().width = hint.width();
        LockedState().height = hint.height();
    }
    TGraphicControl::ApplyState();
}

// Returns true when the label consumed the name. Each enum is read by its identifier through
// AsEnum with the table given. Any other name goes to TGraphicControl, whose result is returned.
bool TLabel::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Caption") {
        SetCaption(value.AsString());
    } else if (name == "Alignment") {
        SetAlignment(value.AsEnum<TAlignment>({{"taLeftJustify", taLeftJustify},
                                               {"taRightJustify", taRightJustify},
                                               {"taCenter", taCenter}}));
    } else if (name == "AutoSize") {
        SetAutoSize(value.AsBoolean());
    } else if (name == "Layout") {
        SetLayout(value.AsEnum<TTextLayout>(
            {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
    } else if (name == "Transparent") {
        SetTransparent(value.AsBoolean());
    } else if (name == "BiDiMode") {
        SetBiDiMode(
            value.AsEnum<TBiDiMode>({{"bdLeftToRight", bdLeftToRight},
                                     {"bdRightToLeft", bdRightToLeft},
                                     {"bdRightToLeftNoAlign", bdRightToLeftNoAlign},
                                     {"bdRightToLeftReadingOnly", bdRightToLeftReadingOnly}}));
    } else {
        return TGraphicControl::SetProperty(name, value, reader);
    }
    return true;
}
