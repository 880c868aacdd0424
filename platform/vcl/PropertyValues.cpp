/*
 * Turns values of a form description into colours and font settings. ReadColor accepts a number or
 * a colour identifier. ReadFontProperty routes one font property to the matching TFont setter,
 * each of which fires the font's OnChange. Height and Size both write the font's height, so when a
 * description gives both, the later one wins.
 */
#include "vcl/PropertyValues.h"

namespace vcl {

TColor ReadColor(const TPropValue& value) {
    // A number is taken as the TColor itself; for example, 255 gives clRed's value 0x0000FF.
    if (value.kind == TPropValue::Kind::Integer) return static_cast<TColor>(value.AsInteger());
    TColor color;
    if (!IdentToColor(value.AsIdent(), color)) throw EReadError("Invalid property value");
    return color;
}

bool ReadFontProperty(TFont& font, const std::string& name, const TPropValue& value) {
    if (name == "Name") {
        font.SetName(value.AsString());
    } else if (name == "Height") {
        // Height is kept as given, sign included, while Size is converted by SetSize, so 8 becomes
        // -11.
        font.SetHeight(value.AsInt());
    } else if (name == "Size") {
        font.SetSize(value.AsInt());
    } else if (name == "Color") {
        font.SetColor(ReadColor(value));
    } else if (name == "Charset") {
        // Charset may be written as a number or as one of the names in the table below.
        font.SetCharset(value.kind == TPropValue::Kind::Integer
                            ? value.AsInt()
                            : value.AsEnum<int>({{"ANSI_CHARSET", 0},
                                                 {"DEFAULT_CHARSET", 1},
                                                 {"SYMBOL_CHARSET", 2},
                                                 {"MAC_CHARSET", 77},
                                                 {"SHIFTJIS_CHARSET", 128},
                                                 {"HANGEUL_CHARSET", 129},
                                                 {"JOHAB_CHARSET", 130},
                                                 {"GB2312_CHARSET", 134},
                                                 {"CHINESEBIG5_CHARSET", 136},
                                                 {"GREEK_CHARSET", 161},
                                                 {"TURKISH_CHARSET", 162},
                                                 {"VIETNAMESE_CHARSET", 163},
                                                 {"HEBREW_CHARSET", 177},
                                                 {"ARABIC_CHARSET", 178},
                                                 {"BALTIC_CHARSET", 186},
                                                 {"RUSSIAN_CHARSET", 204},
                                                 {"THAI_CHARSET", 222},
                                                 {"EASTEUROPE_CHARSET", 238},
                                                 {"OEM_CHARSET", 255}}));
    } else if (name == "Style") {
        font.SetStyle(ReadSet<TFontStyle>(value, {{"fsBold", fsBold},
                                                  {"fsItalic", fsItalic},
                                                  {"fsUnderline", fsUnderline},
                                                  {"fsStrikeOut", fsStrikeOut}}));
    } else {
        // False leaves the name to the caller, so it can handle properties other than font ones.
        return false;
    }
    return true;
}

}  // namespace vcl
