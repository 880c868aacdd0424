// Reading colours, sets and font properties from a form description, shared by
// every control that has them. A value they do not know raises EReadError.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "rtl/Streaming.h"
#include "vcl/Graphics.h"
#include "vcl/Sets.h"

namespace vcl {

// A colour as a number or by name (clBtnFace, clRed, ...).
TColor ReadColor(const TPropValue& value);

// A set such as [biSystemMenu, biMinimize], each item named in table.
template <class E>
TSet<E> ReadSet(const TPropValue& value, std::initializer_list<std::pair<const char*, E>> table) {
    TSet<E> set;
    for (const std::string& item : value.AsSet()) {
        TPropValue ident;
        ident.kind = TPropValue::Kind::Ident;
        ident.text = item;
        set.Include(ident.AsEnum<E>(table));
    }
    return set;
}

// One property of a font, named without its prefix ("Name", "Height", "Size",
// "Color", "Charset", "Style"); false when the name is none of these.
bool ReadFontProperty(TFont& font, const std::string& name, const TPropValue& value);

}  // namespace vcl
