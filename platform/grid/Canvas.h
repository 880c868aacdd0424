// The drawing surface a grid lends its drawing events: a font and a brush of the
// class library, and the painter of the paint that is under way.
#pragma once

#include <memory>

#include "grid/GridTypes.h"
#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"

namespace grid {
class Painter;    // the view's painter, defined with the view
class FontCache;  // the toolkit font of the canvas's font, made once per font
}  // namespace grid

class TBrush {
  public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }

  private:
    TColor color_ = clWindow;
};

class TCanvas {
  public:
    TCanvas();
    ~TCanvas();

    TFont& Font() { return font_; }
    TBrush& Brush() { return brush_; }

    // Drawing does nothing outside a paint.
    bool Drawing() const { return painter_ != nullptr; }
    void FillRect(const TRect& rect);
    // Writes text with its top-left corner at (x, y), clipped to rect.
    void TextRect(const TRect& rect, int x, int y, const AnsiString& text);
    int TextWidth(const AnsiString& text) const;
    int TextHeight(const AnsiString& text) const;

    // The grid hands its painter over for the duration of a paint.
    void BeginPaint(grid::Painter* painter) { painter_ = painter; }
    void EndPaint() {
        owed_draw_ = nullptr;  // whoever owed it settles before the paint ends
        painter_ = nullptr;
    }

    // A drawing the canvas owes before anything else is drawn on it. A fill
    // that covers all of rect comes first drops it, since none of it would
    // show; any other drawing, or Settle, draws it first.
    void Owe(const TRect& rect, void (*draw)(void*), void* context) {
        owed_rect_ = rect;
        owed_draw_ = draw;
        owed_context_ = context;
    }
    void Settle() {
        if (auto* draw = owed_draw_) {
            owed_draw_ = nullptr;
            draw(owed_context_);
        }
    }

  private:
    TFont font_;
    TBrush brush_;
    grid::Painter* painter_ = nullptr;
    std::unique_ptr<grid::FontCache> font_cache_;
    TRect owed_rect_;
    void (*owed_draw_)(void*) = nullptr;
    void* owed_context_ = nullptr;
};
