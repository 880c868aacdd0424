#include "db/ConnectionString.h"

#include <bitset>
#include <memory>

#include "rtl/SysUtils.h"

namespace db {

namespace {

// Connection strings reach their consumers as UTF-16, so a CP936 lead byte
// and the byte behind it are one character exactly when the conversion makes
// one character of them. "{" and "}" are valid trail bytes: a byte-wise scan
// would see a brace inside a Chinese character.
const std::bitset<65536>& DoubleByteCharacters() {
    static const std::unique_ptr<std::bitset<65536>> table = [] {
        auto t = std::make_unique<std::bitset<65536>>();
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                std::u16string u = cp936::ToUtf16(std::string_view(pair, 2));
                if (u.size() == 1 && u[0] != u'\uFFFD') t->set((lead << 8) | trail);
            }
        }
        return t;
    }();
    return *table;
}

// The number of bytes of the character at s[i].
std::size_t CharLength(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) return 1;
    unsigned lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x81) return 1;
    unsigned trail = static_cast<unsigned char>(s[i + 1]);
    return DoubleByteCharacters().test((lead << 8) | trail) ? 2 : 1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void Malformed(ConnectionString::Dialect dialect) {
    if (dialect == ConnectionString::Dialect::OleDb)
        throw EProviderError(
            "Format of the initialization string does not conform to the OLE DB connection string "
            "rules.",
            "80004005");
    throw EProviderError("[ODBC Driver Manager] Invalid connection string attribute", "01S00");
}

bool NeedsEscape(std::string_view value) {
    if (value.empty()) return false;
    if (IsBlank(value.front()) || IsBlank(value.back())) return true;
    for (std::size_t i = 0; i < value.size(); i += CharLength(value, i)) {
        switch (value[i]) {
            case ';':
            case '=':
            case '"':
            case '\'':
            case '{':
            case '}':
                return true;
            default:
                break;
        }
    }
    return false;
}

// Reads a key up to its "=" from text[pos]; OLE DB writes a literal "=" in a
// key as "==". Answers false for a blank segment (nothing but blanks before
// ";" or the end).
bool ReadKey(std::string_view text, std::size_t& pos, ConnectionString::Dialect dialect,
             AnsiString& key) {
    AnsiString raw;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == ';') break;
        if (c == '=') {
            if (dialect == ConnectionString::Dialect::OleDb && pos + 1 < text.size() &&
                text[pos + 1] == '=') {
                raw += '=';
                pos += 2;
                continue;
            }
            ++pos;
            key = AnsiString(TrimBlanks(raw));
            if (key.empty()) Malformed(dialect);
            return true;
        }
        std::size_t n = CharLength(text, pos);
        raw.append(text.substr(pos, n));
        pos += n;
    }
    if (!TrimBlanks(raw).empty()) Malformed(dialect);
    return false;
}

// After a closing quote or brace only blanks may follow before ";" or the end.
void ExpectPairEnd(std::string_view text, std::size_t& pos, ConnectionString::Dialect dialect) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] != ';') Malformed(dialect);
}

AnsiString ReadEnclosedValue(std::string_view text, std::size_t& pos, char close,
                             ConnectionString::Dialect dialect) {
    AnsiString value;
    ++pos;  // the opening quote or brace
    while (true) {
        if (pos >= text.size()) Malformed(dialect);
        std::size_t n = CharLength(text, pos);
        if (n == 1 && text[pos] == close) {
            if (pos + 1 < text.size() && text[pos + 1] == close) {
                value += close;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        value.append(text.substr(pos, n));
        pos += n;
    }
    ExpectPairEnd(text, pos, dialect);
    return value;
}

AnsiString ReadValue(std::string_view text, std::size_t& pos, ConnectionString::Dialect dialect) {
    while (pos < text.size() && text[pos] != ';' && IsBlank(text[pos])) ++pos;
    if (pos < text.size()) {
        char c = text[pos];
        if (dialect == ConnectionString::Dialect::OleDb && (c == '"' || c == '\''))
            return ReadEnclosedValue(text, pos, c, dialect);
        if (dialect == ConnectionString::Dialect::Odbc && c == '{')
            return ReadEnclosedValue(text, pos, '}', dialect);
    }
    std::size_t start = pos;
    while (pos < text.size() && text[pos] != ';') pos += CharLength(text, pos);
    return AnsiString(TrimBlanks(text.substr(start, pos - start)));
}

}  // namespace

bool KeyEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

namespace {

void ParseInto(std::string_view text, ConnectionString::Dialect dialect,
               std::vector<std::pair<AnsiString, AnsiString>>& pairs) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        AnsiString key;
        if (ReadKey(text, pos, dialect, key))
            pairs.emplace_back(key, ReadValue(text, pos, dialect));
        if (pos < text.size()) ++pos;  // the ";"
    }
}

}  // namespace

ConnectionString ConnectionString::ParseOleDb(std::string_view text) {
    ConnectionString cs(Dialect::OleDb);
    ParseInto(text, Dialect::OleDb, cs.pairs_);
    return cs;
}

ConnectionString ConnectionString::ParseOdbc(std::string_view text) {
    ConnectionString cs(Dialect::Odbc);
    ParseInto(text, Dialect::Odbc, cs.pairs_);
    return cs;
}

std::optional<AnsiString> ConnectionString::Find(std::string_view key) const {
    std::optional<AnsiString> found;
    for (const auto& [k, v] : pairs_) {
        if (!KeyEquals(k, key)) continue;
        found = v;
        if (dialect_ == Dialect::Odbc) break;
    }
    return found;
}

AnsiString QuoteOleDbValue(std::string_view value) {
    if (!NeedsEscape(value)) return AnsiString(value);
    return "\"" + EscapeInDoubleQuotes(value) + "\"";
}

AnsiString BraceOdbcValue(std::string_view value) {
    if (!NeedsEscape(value)) return AnsiString(value);
    return BracedOdbcValue(value);
}

AnsiString BracedOdbcValue(std::string_view value) {
    AnsiString out = "{";
    std::size_t last = 0;
    for (std::size_t i = 0; i < value.size(); i += last) {
        last = CharLength(value, i);
        if (last == 1 && value[i] == '}') out += '}';
        out.append(value.substr(i, last));
    }
    // A lone lead byte at the end would join the closing brace into one
    // character and open the rest of the string to the value. No conversion
    // can carry such a byte anyway, so it becomes what a conversion makes of a
    // character it cannot map.
    if (last == 1 && CharLength(out + "}", out.size() - 1) == 2) out.back() = '?';
    out += '}';
    return out;
}

AnsiString EscapeInDoubleQuotes(std::string_view text) {
    AnsiString out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out;
}

}  // namespace db
