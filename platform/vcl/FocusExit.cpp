// OnExit from Qt's focus moves: when the focus goes from one control to another
// of the same window, every windowed control that held the old focus and does
// not hold the new one is exited, the innermost first.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Dispatch.h"
#include "vcl/QtBridge.h"

namespace vcl {
namespace {

// The windowed controls that contain widget, innermost first.
std::vector<TWinControl*> ControlChain(QWidget* widget) {
    std::vector<TWinControl*> chain;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* control = dynamic_cast<TWinControl*>(ControlOf(w))) chain.push_back(control);
        if (w->isWindow()) break;
    }
    return chain;
}

void FocusMoved(QWidget* old, QWidget* now) {
    // A window losing activation or a focus that is cleared is no exit.
    if (!old || !now || old->window() != now->window()) return;
    const std::vector<TWinControl*> left = ControlChain(old);
    const std::vector<TWinControl*> entered = ControlChain(now);
    for (TWinControl* control : left) {
        if (std::find(entered.begin(), entered.end(), control) != entered.end()) break;
        QPointer<QWidget> alive(WidgetOf(control));
        Dispatch([control] { control->DoExit(); });
        if (!alive) break;  // the handler released the window
    }
}

}  // namespace

void WatchFocus() {
    static QPointer<QApplication> watched;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || watched == app || !OnMainThread()) return;
    watched = app;
    QObject::connect(app, &QApplication::focusChanged, app, &FocusMoved);
}

}  // namespace vcl
