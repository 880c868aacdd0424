// Connection strings: OLE DB ("Key=value;" with values in double or single
// quotes) and ODBC ("KEY=value;" with values in braces), parsed into ordered
// pairs with ASCII-case-insensitive keys, and the escaping that keeps a
// substituted value from changing what such a string means.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Provider.h"

namespace db {

// The parsed pairs of one connection string, in their order.
class ConnectionString {
  public:
    enum class Dialect { OleDb, Odbc };

    // Both raise EProviderError when the text is malformed (an unclosed quote or
    // brace, text behind a closing quote, a pair without "=").
    static ConnectionString ParseOleDb(std::string_view text);
    static ConnectionString ParseOdbc(std::string_view text);

    // A repeated key: OLE DB uses its last occurrence, ODBC its first.
    std::optional<AnsiString> Find(std::string_view key) const;
    AnsiString Value(std::string_view key) const { return Find(key).value_or(AnsiString()); }
    bool Has(std::string_view key) const { return Find(key).has_value(); }

    const std::vector<std::pair<AnsiString, AnsiString>>& Pairs() const { return pairs_; }

  private:
    explicit ConnectionString(Dialect dialect) : dialect_(dialect) {}
    Dialect dialect_;
    std::vector<std::pair<AnsiString, AnsiString>> pairs_;
};

// The value as it must stand behind "Key=" in an OLE DB string: unchanged when
// it is ordinary, otherwise in double quotes with each inner quote doubled.
AnsiString QuoteOleDbValue(std::string_view value);
// The value as it must stand behind "KEY=" in an ODBC string: unchanged when it
// is ordinary, otherwise in braces with each "}" doubled.
AnsiString BraceOdbcValue(std::string_view value);
// The value in braces with each "}" doubled, whether it needs them or not.
AnsiString BracedOdbcValue(std::string_view value);
// Text to be placed between the double quotes of an OLE DB value that someone
// else opened and closes (Extended Properties="...%s..."): every " doubled.
AnsiString EscapeInDoubleQuotes(std::string_view text);
// An ODBC value for a slot inside a double-quoted OLE DB value: both at once.
inline AnsiString OdbcValueInOleDbQuotes(std::string_view value) {
    return EscapeInDoubleQuotes(BraceOdbcValue(value));
}

// ASCII-case-insensitive equality, as connection-string keys compare.
bool KeyEquals(std::string_view a, std::string_view b);

}  // namespace db
