/*
 * Maps colour identifiers of a form description to TColor values and holds TFont's fields,
 * converting between pixel height and point size at 96 pixels per inch. Each TFont setter stores
 * its value and then fires OnChange through Changed.
 */
#include "Graphics.h"

#include <utility>

namespace {
const std::pair<const char*, TColor> kColors[] = {
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
    {"clWindow", clWindow},       {"clWindowText", clWindowText},
    {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},     {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},   {"clBtnText", clBtnText},
    {"clInfoText", clInfoText},   {"clInfoBk", clInfoBk},
    {"clBlack", clBlack},         {"clMaroon", clMaroon},
    {"clGreen", clGreen},         {"clOlive", clOlive},
    {"clNavy", clNavy},           {"clPurple", clPurple},
    {"clTeal", clTeal},           {"clGray", clGray},
    {"clSilver", clSilver},       {"clRed", clRed},
    {"clLime", clLime},           {"clYellow", clYellow},
    {"clBlue", clBlue},           {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},           {"clWhite", clWhite},
};
}  // namespace

// A linear, case-sensitive search of kColors. color is written only on a match, so on false it
// keeps whatever the caller had.
bool IdentToColor(const std::string& ident, TColor& color) {
    for (const auto& [name, value] : kColors) {
        if (ident == name) {
            color = value;
            return true;
        }
    }
    return false;
}

void TFont::SetName(const AnsiString& name) {
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height) {
    height_ = height;
    Changed();
}

int TFont::Size() const {
    int pixels = height_ < 0 ? -height_ : height_;
    // Rounds to the nearest point: height -11 gives 11 pixels, and (792 + 48) / 96 = 8.
    return (pixels * 72 + 48) / 96;
}

void TFont::SetSize(int points) {
    // Stores a negative value, so it counts as a pixel height. 8 points give -((768 + 36) / 72) =
    // -11, the default height.
    height_ = -((points * 96 + 36) / 72);
    Changed();
}

void TFont::SetColor(TColor color) {
    color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    style_ = style;
    Changed();
}
