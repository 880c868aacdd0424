#include "grid/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

#include "vcl/QtBridge.h"

namespace grid {

QFont ToQFont(const TFont& font) { return vcl::ToQFont(font); }

}  // namespace grid

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
    if (!painter_) return;
    if (owed_draw_) {
        const bool covers = rect.Left <= owed_rect_.Left && rect.Top <= owed_rect_.Top &&
                            rect.Right >= owed_rect_.Right && rect.Bottom >= owed_rect_.Bottom;
        if (covers) {
            owed_draw_ = nullptr;
        } else {
            Settle();
        }
    }
    painter_->fillRect(ToQRect(rect), vcl::ToQColor(brush_.Color()));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text) {
    if (!painter_) return;
    Settle();
    const QFont font = grid::ToQFont(font_);
    painter_->save();
    painter_->setClipRect(ToQRect(rect), Qt::IntersectClip);
    painter_->setFont(font);
    painter_->setPen(vcl::ToQColor(font_.Color()));
    painter_->drawText(QPoint(x, y + QFontMetrics(font).ascent()), vcl::ToQString(text));
    painter_->restore();
}

int TCanvas::TextWidth(const AnsiString& text) const {
    return QFontMetrics(grid::ToQFont(font_)).horizontalAdvance(vcl::ToQString(text));
}

int TCanvas::TextHeight(const AnsiString& text) const {
    return QFontMetrics(grid::ToQFont(font_)).height();
}
