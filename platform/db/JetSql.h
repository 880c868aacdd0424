// Turns the Jet DDL that the system sends into statements SQLite runs with the
// same meaning: Counter columns become never-reused automatic keys, sized texts
// refuse longer values. Works on UTF-8 text; anything else passes unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db::jet {

// The name given to every length check, so a violation can be told apart.
inline constexpr std::string_view kTextSizeConstraint = "jet_text_size";

// Rewrites a CREATE TABLE statement; returns other statements unchanged. Raises
// EDatabaseError for a table that SQLite cannot give Jet's meaning.
std::string TranslateStatement(std::string_view utf8_sql);

// For each item of a SELECT's column list, the column name as written when the
// item is a plain (possibly qualified) column, else empty; empty when the list
// holds a "*" or the text is not a SELECT.
std::vector<std::string> WrittenColumnNames(std::string_view utf8_sql);

// A name as written in SQL ("x", [x], `x` or plain) without its quotes.
std::string Unquote(std::string_view name);
// The name in double quotes, inner quotes doubled; a dotted name part by part.
std::string QuoteName(std::string_view name);

}  // namespace db::jet
