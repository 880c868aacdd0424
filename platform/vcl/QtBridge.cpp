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
