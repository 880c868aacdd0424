/*
 * Pairs a TEdit with a TBoundLabel that it creates, with the edit as the label's owner, and keeps
 * the label beside the edit. The two hold raw pointers to each other, and each destructor nulls
 * the other's pointer. So whichever goes first leaves the survivor holding null, which PlaceLabel
 * and TBoundLabel::ApplyState check. Both ApplyState overrides end in PlaceLabel.
 */
#include "rtl/Streaming.h"
#include "vcl/ExtCtrls.h"

TBoundLabel::TBoundLabel(TLabeledEdit* edit) : TLabel(edit), edit_(edit) { SetName("SubLabel"); }

TBoundLabel::~TBoundLabel() {
    if (edit_) edit_->label_ = nullptr;
}

void TBoundLabel::ApplyState() {
    TLabel::ApplyState();
    // A new caption may have resized the label: keep it against the edit.
    if (edit_) edit_->PlaceLabel();
}

TLabeledEdit::TLabeledEdit(TComponent* owner) : TEdit(owner), label_(new TBoundLabel(this)) {}

TLabeledEdit::~TLabeledEdit() {
    if (label_) label_->edit_ = nullptr;
}

void TLabeledEdit::SetLabelPosition(TLabelPosition position) {
    label_position_ = position;
    StateChanged();
}

void TLabeledEdit::SetLabelSpacing(int spacing) {
    label_spacing_ = spacing;
    StateChanged();
}

void TLabeledEdit::ApplyState() {
    TEdit::ApplyState();
    PlaceLabel();
}

void TLabeledEdit::PlaceLabel() {
    if (!label_) return;
    // The label moves under the edit's parent, so both positions are in the same coordinates.
    if (label_->Parent() != Parent()) label_->SetParent(Parent());
    const State edit = Snapshot();
    const int width = label_->Width();
    const int height = label_->Height();
    const int spacing = label_spacing_;
    int left = edit.left;
    int top = edit.top;
    switch (label_position_.load()) {
        case lpAbove:
            // For example, edit top 40, label height 13 and spacing 3 put the label at top 24. For
            // lpLeft, edit left 100 and label width 65 give left 32, and a 21-pixel-high edit
            // centres the label 4 pixels below the edit's top.
            top = edit.top - height - spacing;
            break;
        case lpBelow:
            top = edit.top + edit.height + spacing;
            break;
        case lpLeft:
            left = edit.left - width - spacing;
            top = edit.top + (edit.height - height) / 2;
            break;
        case lpRight:
            left = edit.left + edit.width + spacing;
            top = edit.top + (edit.height - height) / 2;
            break;
    }
    // Setting the bounds renders the label, which places it again: stop when
    // nothing moves.
    if (left != label_->Left() || top != label_->Top()) label_->SetBounds(left, top, width, height);
    label_->SetVisible(edit.visible);
    label_->SetEnabled(edit.enabled);
}

bool TLabeledEdit::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    static const std::string kLabelPrefix = "EditLabel.";
    // A name such as "EditLabel.Caption" reaches the label as "Caption", and the label's answer is
    // returned.
    if (name.compare(0, kLabelPrefix.size(), kLabelPrefix) == 0) {
        return label_->SetProperty(name.substr(kLabelPrefix.size()), value, reader);
    }
    if (name == "LabelPosition") {
        SetLabelPosition(value.AsEnum<TLabelPosition>({{"lpAbove", lpAbove},
                                                       {"lpBelow", lpBelow},
                                                       {"lpLeft", lpLeft},
                                                       {"lpRight", lpRight}}));
    } else if (name == "LabelSpacing") {
        SetLabelSpacing(value.AsInt());
    } else {
        return TEdit::SetProperty(name, value, reader);
    }
    return true;
}
