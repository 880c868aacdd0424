/*
 * Draws a grid cell's fills and text on the Qt painter that the grid lends for a paint, and
 * measures text with the canvas's font. Calls made while no painter is set do nothing. Drawing and
 * measuring share one FontCache, so the Qt font and its metrics are rebuilt only when the canvas
 * font's face, height or style changes. A drawing owed through Owe is settled before text is
 * drawn. A fill either drops it or settles it, depending on whether the fill covers the owed
 * rectangle.
 */
#include "grid/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <optional>

#include "grid/GridView.h"
#include "vcl/QtBridge.h"

namespace grid {

QFont ToQFont(const TFont& font) { return vcl::ToQFont(font); }

}  // namespace grid

namespace grid {

// Cells are drawn one by one, mostly in one font: the toolkit's font and its
// metrics are made again only when the face, height or style changes.
class FontCache {
  public:
    const QFont& Font(const TFont& font) {
        // Colour is not part of the key, because TextRect sets the colour as the pen on every
        // call.
        if (!font_ || font.Name() != name_ || font.Height() != height_ ||
            !(font.Style() == style_)) {
            name_ = font.Name();
            height_ = font.Height();
            style_ = font.Style();
            font_.emplace(ToQFont(font));
            // The metrics are rebuilt from the new font in the same step, so Metrics never answers
            // for a font older than the one Font returns.
            metrics_.emplace(*font_);
        }
        return *font_;
    }
    const QFontMetrics& Metrics(const TFont& font) {
        // This call is made only to refresh the cache; metrics_ is set whenever font_ is.
        Font(font);
        return *metrics_;
    }

  private:
    AnsiString name_;
    int height_ = 0;
    TFontStyles style_;
    std::optional<QFont> font_;
    std::optional<QFontMetrics> metrics_;
};

}  // namespace grid

TCanvas::TCanvas() : font_cache_(std::make_unique<grid::FontCache>()) {}
TCanvas::~TCanvas() = default;

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
    if (!painter_) return;
    if (owed_draw_) {
        // Example: with an owed rect of (10,10)-(50,30), a fill of (0,0)-(100,40) covers it and
        // the owed drawing is dropped unseen. A fill of (20,0)-(100,40) does not cover it, so
        // Settle draws it first and the fill goes over it.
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
    // Anything owed is drawn first, so it lies beneath the text.
    Settle();
    const QFont& font = font_cache_->Font(font_);
    QPainter& painter = painter_->qt;
    // save and restore keep this clip, font and pen from staying on the shared painter for later
    // drawing.
    painter.save();
    painter.setClipRect(ToQRect(rect), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(vcl::ToQColor(font_.Color()));
    // drawText places text by its baseline, so the ascent is added to turn the top y into the
    // baseline.
    painter.drawText(QPoint(x, y + font_cache_->Metrics(font_).ascent()), vcl::ToQString(text));
    painter.restore();
}

int TCanvas::TextWidth(const AnsiString& text) const {
    // Measuring needs no paint under way; it uses only the cached metrics.
    return font_cache_->Metrics(font_).horizontalAdvance(vcl::ToQString(text));
}

int TCanvas::TextHeight(const AnsiString& text) const {
    // The text is ignored: every string gets the font's line height.
    return font_cache_->Metrics(font_).height();
}
