#include "grid/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

#include "grid/GridView.h"
#include "vcl/QtBridge.h"

namespace grid {

QFont ToQFont(const TFont& font) {
    QFont q;
    vcl::SetFontFace(q, font.Name());
    q.setPixelSize(std::max(1, std::abs(font.Height())));
    q.setBold(font.Style().Contains(fsBold));
    q.setItalic(font.Style().Contains(fsItalic));
    q.setUnderline(font.Style().Contains(fsUnderline));
    q.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return q;
}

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
    painter_->qt.fillRect(ToQRect(rect), vcl::ToQColor(brush_.Color()));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text) {
    if (!painter_) return;
    Settle();
    const QFont font = grid::ToQFont(font_);
    QPainter& painter = painter_->qt;
    painter.save();
    painter.setClipRect(ToQRect(rect), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(vcl::ToQColor(font_.Color()));
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), vcl::ToQString(text));
    painter.restore();
}

int TCanvas::TextWidth(const AnsiString& text) const {
    return QFontMetrics(grid::ToQFont(font_)).horizontalAdvance(vcl::ToQString(text));
}

int TCanvas::TextHeight(const AnsiString& text) const {
    return QFontMetrics(grid::ToQFont(font_)).height();
}
