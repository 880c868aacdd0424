#include <QGroupBox>

#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"
#include "rtl/Streaming.h"

namespace {
class GroupBoxView : public QGroupBox, public vcl::ViewLink {};
}  // namespace

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    AttachWidget(new GroupBoxView);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::ApplyState() {
    TWinControl::ApplyState();
    static_cast<QGroupBox*>(NativeWidget())->setTitle(vcl::ToQString(Caption()));
}

bool TGroupBox::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Caption")
        SetCaption(value.AsString());
    else
        return TWinControl::SetProperty(name, value, reader);
    return true;
}
