// The registry editor's text forms of types, data and rights marks, both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace regtext {

// "REG_SZ", ...; an unknown type as "0x" and its number in hex.
std::string TypeName(std::uint32_t type);
std::optional<std::uint32_t> ParseType(const std::string& name);

// Data as the editor shows it, UTF-8: texts up to their NUL, numbers as 0x hex,
// multi-strings joined by "\0", anything else as hex digits.
std::string ShowData(std::uint32_t type, const std::string& data);
// The stored bytes for data typed on the command line; nothing when it does not fit
// the type.
std::optional<std::string> ParseData(std::uint32_t type, const std::string& utf8);

// "none", "nosubkeys", "readonly" or "nosubkeys,readonly".
std::string RightsName(unsigned rights);
std::optional<unsigned> ParseRights(const std::string& text);

}  // namespace regtext
