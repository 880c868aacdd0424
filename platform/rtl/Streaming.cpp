/*
 * Gives TPropValue one typed accessor per kind. Each accessor checks the kind and raises
 * EReadError "Invalid property value" on a mismatch, so reading a property with the wrong accessor
 * becomes a load error.
 */
#include "Streaming.h"

#include <limits>

namespace {
[[noreturn]] void Invalid() { throw EReadError("Invalid property value"); }
}  // namespace

std::int64_t TPropValue::AsInteger() const {
    if (kind != Kind::Integer) Invalid();
    return integer;
}

int TPropValue::AsInt() const {
    std::int64_t v = AsInteger();
    // An integer outside int's range, such as 3000000000, is refused instead of truncated.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) Invalid();
    return static_cast<int>(v);
}

const AnsiString& TPropValue::AsString() const {
    if (kind != Kind::String) Invalid();
    return text;
}

bool TPropValue::AsBoolean() const {
    if (kind != Kind::Boolean) Invalid();
    return boolean;
}

const std::string& TPropValue::AsIdent() const {
    if (kind != Kind::Ident) Invalid();
    return text;
}

const std::vector<std::string>& TPropValue::AsSet() const {
    if (kind != Kind::Set) Invalid();
    return items;
}
