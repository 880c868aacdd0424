// The one place where component classes and Qt meet: text conversion at the
// edge, the widget of a control, and the link from a widget back to its control.
// Used by the library's own sources and by tests; system code never includes it.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "rtl/AnsiString.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace vcl {

inline QString ToQString(const AnsiString& text) {
    std::u16string utf16 = cp936::ToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(utf16.data()),
                   static_cast<qsizetype>(utf16.size()));
}

inline AnsiString FromQString(const QString& text) {
    return cp936::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

inline QWidget* WidgetOf(const TControl* control) { return control->NativeWidget(); }

// Mixed into every view widget: the control it renders, cleared before the
// control goes away so that late Qt events find no control.
struct ViewLink {
    TControl* control = nullptr;
};

// The control a widget renders, when it is one of ours.
inline TControl* ControlOf(QWidget* widget) {
    auto* link = dynamic_cast<ViewLink*>(widget);
    return link ? link->control : nullptr;
}

bool OnMainThread();

// Runs call later on the thread of context (the main thread for widgets),
// from any thread, never waiting; dropped when context goes first. The hand-over
// is made visible to ThreadSanitizer, which cannot see inside Qt's event queue.
void PostTo(QObject* context, std::function<void()> call);
// Makes the queue behind PostTo; the application object calls it on the main
// thread, before any worker can post.
void StartMainThreadQueue();

// Makes the application's focus moves run OnExit of the controls the focus
// leaves (see vcl/FocusExit.cpp); once per application object, main thread.
void WatchFocus();

// Shows control's PopupMenu at a screen position, with the control as its
// PopupComponent; false when the control has none. For views' context-menu events.
bool ShowPopupMenu(TControl* control, const QPoint& global_pos);

// Makes font look for the class library's face name when a font of that family
// is installed ("MS Sans Serif" is not on Linux), then for sans-serifs with CJK
// glyphs. Naming them spares the toolkit a fallback search over every installed
// font. These faces carry no hinting of their own: they are drawn unhinted,
// which also spares the auto-hinter's reading of glyphs from all over the font
// file.
void SetFontFace(QFont& font, const AnsiString& name);
// The families SetFontFace gives a font for the face name.
QStringList FontFamilies(const AnsiString& name);

// The face, size and style of a font of the class library.
QFont ToQFont(const TFont& font);

// A colour of the class library; system colours come from the application palette.
QColor ToQColor(TColor color);

}  // namespace vcl
