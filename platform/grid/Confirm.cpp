/*
 * Keeps one process-wide hook for the grid's OK/Cancel questions, guarded by a mutex. Confirm asks
 * through the hook when one is set, and otherwise through a modal Qt message box.
 */
#include "grid/Confirm.h"

#include <QApplication>
#include <QMessageBox>
#include <mutex>

#include "vcl/QtBridge.h"

namespace grid {

namespace {
std::mutex hook_lock;
ConfirmHook& Hook() {
    static ConfirmHook hook;
    return hook;
}
}  // namespace

void SetConfirmHook(ConfirmHook hook) {
    std::lock_guard lock(hook_lock);
    Hook() = std::move(hook);
}

bool Confirm(const AnsiString& text) {
    ConfirmHook hook;
    {
        std::lock_guard lock(hook_lock);
        // The hook is copied out, so it runs without the lock held and may itself call
        // SetConfirmHook.
        hook = Hook();
    }
    if (hook) return hook(text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), vcl::ToQString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace grid
