#include "QtBridge.h"

#include <QApplication>
#include <QPalette>
#include <QThread>

namespace vcl {

bool OnMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void SetFontFace(QFont& font, const AnsiString& name) {
    QStringList families{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")};
    if (!name.empty()) families.prepend(ToQString(name));
    font.setFamilies(families);
    font.setHintingPreference(QFont::PreferNoHinting);
}

QColor ToQColor(TColor color) {
    if (color & clSystemColor) {
        const QPalette palette = QApplication::palette();
        switch (color) {
            case clWindow:
                return palette.color(QPalette::Base);
            case clWindowText:
                return palette.color(QPalette::WindowText);
            case clHighlight:
                return palette.color(QPalette::Highlight);
            case clHighlightText:
                return palette.color(QPalette::HighlightedText);
            case clBtnShadow:
                return palette.color(QPalette::Mid);
            case clGrayText:
                return palette.color(QPalette::PlaceholderText);
            case clBtnText:
                return palette.color(QPalette::ButtonText);
            case clInfoText:
                return palette.color(QPalette::ToolTipText);
            case clInfoBk:
                return palette.color(QPalette::ToolTipBase);
            default:
                return palette.color(QPalette::Button);  // clBtnFace and the rest
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace vcl

namespace {
// Every post releases this tag and every delivery acquires it, as the event
// queue's own lock does.
char post_tag;
}  // namespace

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define VESKAL_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define VESKAL_TSAN_RELEASE(p) __tsan_release(p)
#else
#define VESKAL_TSAN_ACQUIRE(p) ((void)(p))
#define VESKAL_TSAN_RELEASE(p) ((void)(p))
#endif

void vcl::PostTo(QObject* context, std::function<void()> call) {
    VESKAL_TSAN_RELEASE(&post_tag);
    QMetaObject::invokeMethod(
        context,
        [call = std::move(call)] {
            VESKAL_TSAN_ACQUIRE(&post_tag);
            call();
        },
        Qt::QueuedConnection);
}
