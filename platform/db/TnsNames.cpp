/*
 * Reads net service names text into entries and resolves one alias to a host, port and database.
 * Tokenize splits the text into brackets, equals signs, commas and words, drops comments and marks
 * tokens that begin a line. Parser builds each entry's parameter tree and skips a damaged entry up
 * to the next word in a first column. Resolve finds the alias and gathers the entry's
 * descriptions. It takes the first description with a TCP address, reads HOST, PORT and SID or
 * SERVICE_NAME from it, and raises an ORA- error when any of these is missing.
 */
#include "db/TnsNames.h"

#include <string>

#include "db/ConnectionString.h"
#include "rtl/SysUtils.h"

namespace db::tns {

namespace {

enum class Kind { Open, Close, Equals, Comma, Word };

struct Token {
    Kind kind;
    AnsiString text;
    bool line_start;  // begins in the first column of its line
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Only the character just before the token decides this, so a name indented by a blank is
        // not at a line start and error recovery will not stop at it.
        bool line_start = i == 0 || s[i - 1] == '\n' || s[i - 1] == '\r';
        if (IsSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
        } else if (c == '(' || c == ')' || c == '=' || c == ',') {
            Kind k = c == '('   ? Kind::Open
                     : c == ')' ? Kind::Close
                     : c == '=' ? Kind::Equals
                                : Kind::Comma;
            tokens.push_back({k, AnsiString(1, c), line_start});
            ++i;
        } else if (c == '"' || c == '\'') {
            // A quoted value keeps its special characters; an open quote runs to the end.
            std::size_t end = s.find(c, i + 1);
            // With no closing quote the word runs to the end, and i becomes size + 1, which ends
            // the loop.
            if (end == std::string_view::npos) end = s.size();
            tokens.push_back({Kind::Word, AnsiString(s.substr(i + 1, end - i - 1)), line_start});
            i = end + 1;
        } else {
            std::size_t start = i;
            // A bare word runs until a blank, a "#" or one of the four punctuation characters.
            while (i < s.size() && !IsSpace(s[i]) && s[i] != '#' && s[i] != '(' && s[i] != ')' &&
                   s[i] != '=' && s[i] != ',')
                ++i;
            tokens.push_back({Kind::Word, AnsiString(s.substr(start, i - start)), line_start});
        }
    }
    return tokens;
}

struct SyntaxError {};

class Parser {
  public:
    explicit Parser(const std::vector<Token>& tokens) : t_(tokens) {}

    std::vector<Entry> Entries() {
        std::vector<Entry> entries;
        while (pos_ < t_.size()) {
            std::size_t start = pos_;
            try {
                entries.push_back(ParseEntry());
            } catch (const SyntaxError&) {
                // Resuming at least one token past the entry's start means a failure at its very
                // first token still moves on, so the loop always ends.
                pos_ = std::max(pos_, start + 1);
                while (pos_ < t_.size() && !(t_[pos_].line_start && t_[pos_].kind == Kind::Word))
                    ++pos_;
            }
        }
        return entries;
    }

  private:
    // Nesting deeper than this counts as a syntax error, so the entry is skipped instead of being
    // parsed through ever deeper recursion.
    static constexpr int kMaxDepth = 64;

    bool At(Kind k) const { return pos_ < t_.size() && t_[pos_].kind == k; }
    const Token& Take(Kind k) {
        if (!At(k)) throw SyntaxError{};
        return t_[pos_++];
    }

    Entry ParseEntry() {
        Entry e;
        e.aliases.push_back(Take(Kind::Word).text);
        while (At(Kind::Comma)) {
            ++pos_;
            e.aliases.push_back(Take(Kind::Word).text);
        }
        Take(Kind::Equals);
        // An entry needs at least one bracketed parameter after "=".
        if (!At(Kind::Open)) throw SyntaxError{};
        while (At(Kind::Open)) e.description.children.push_back(ParseParameter(1));
        return e;
    }

    // "(" NAME [= value | = (...)...] ")"
    Parameter ParseParameter(int depth) {
        if (depth > kMaxDepth) throw SyntaxError{};
        Take(Kind::Open);
        Parameter p;
        p.name = Take(Kind::Word).text;
        if (At(Kind::Equals)) {
            ++pos_;
            if (At(Kind::Open)) {
                while (At(Kind::Open)) p.children.push_back(ParseParameter(depth + 1));
            } else {
                // Words and commas join into one value, with a blank before each word after the
                // first. For example, "(X = a b, c)" gives "a", then "a b", then "a b," and
                // finally "a b, c".
                while (At(Kind::Word) || At(Kind::Comma)) {
                    if (!p.value.empty() && t_[pos_].kind == Kind::Word) p.value += ' ';
                    p.value += t_[pos_++].text;
                }
            }
        }
        Take(Kind::Close);
        return p;
    }

    const std::vector<Token>& t_;
    std::size_t pos_ = 0;
};

// Returns the first child whose name KeyEquals the given one, or null when there is none.
const Parameter* Child(const Parameter& p, std::string_view name) {
    for (const Parameter& c : p.children)
        if (KeyEquals(c.name, name)) return &c;
    return nullptr;
}

// The error carries the ORA- number as its code and 08001 as its SQLSTATE.
[[noreturn]] void Fail(int code, const char* text) {
    throw EProviderError(AnsiString("ORA-") + std::to_string(code) + ": " + text, "08001", code);
}

std::optional<int> PortNumber(const AnsiString& s) {
    // At most five digits keeps n within int, since the largest value is 99999. For example,
    // "1521" gives 1521, while "0", "65536" and "+80" give none.
    if (s.empty() || s.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return std::nullopt;
    return n;
}

// The first TCP address of a description, directly or in an address list.
const Parameter* FirstTcpAddress(const Parameter& description) {
    for (const Parameter& c : description.children) {
        std::vector<const Parameter*> candidates;
        // Within each child in turn, a direct ADDRESS comes before the members of an ADDRESS_LIST.
        // The first candidate whose trimmed PROTOCOL is TCP wins.
        if (KeyEquals(c.name, "ADDRESS")) candidates.push_back(&c);
        if (KeyEquals(c.name, "ADDRESS_LIST"))
            for (const Parameter& a : c.children)
                if (KeyEquals(a.name, "ADDRESS")) candidates.push_back(&a);
        for (const Parameter* a : candidates) {
            const Parameter* protocol = Child(*a, "PROTOCOL");
            if (protocol && KeyEquals(Trim(protocol->value), "TCP")) return a;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<Entry> Parse(std::string_view text) {
    std::vector<Token> tokens = Tokenize(text);
    return Parser(tokens).Entries();
}

Target Resolve(const std::vector<Entry>& entries, std::string_view service_name) {
    AnsiString wanted = Trim(AnsiString(service_name));
    const Entry* entry = nullptr;
    for (const Entry& e : entries) {
        // The first entry holding the alias wins; later entries with the same alias are ignored.
        for (const AnsiString& alias : e.aliases)
            if (!entry && KeyEquals(alias, wanted)) entry = &e;
    }
    // A blank name never resolves, even against an empty alias made from a quoted "".
    if (!entry || wanted.empty())
        Fail(12154, "TNS:could not resolve the connect identifier specified");

    std::vector<const Parameter*> descriptions;
    for (const Parameter& c : entry->description.children) {
        if (KeyEquals(c.name, "DESCRIPTION")) descriptions.push_back(&c);
        if (KeyEquals(c.name, "DESCRIPTION_LIST"))
            for (const Parameter& d : c.children)
                if (KeyEquals(d.name, "DESCRIPTION")) descriptions.push_back(&d);
    }
    // Descriptions without a TCP address are passed over. The first one that has one decides: a
    // bad host or port there fails at once rather than trying the next description.
    for (const Parameter* d : descriptions) {
        const Parameter* address = FirstTcpAddress(*d);
        if (!address) continue;
        const Parameter* host = Child(*address, "HOST");
        const Parameter* port = Child(*address, "PORT");
        std::optional<int> number = port ? PortNumber(Trim(port->value)) : std::nullopt;
        if (!host || Trim(host->value).empty() || !number)
            Fail(12533, "TNS:illegal ADDRESS parameters");
        Target target{Trim(host->value), *number, {}};
        const Parameter* connect = Child(*d, "CONNECT_DATA");
        const Parameter* sid = connect ? Child(*connect, "SID") : nullptr;
        // SID is preferred; SERVICE_NAME is read only when CONNECT_DATA has no SID.
        if (!sid && connect) sid = Child(*connect, "SERVICE_NAME");
        if (!sid || Trim(sid->value).empty())
            Fail(12504, "TNS:listener was not given the SID in CONNECT_DATA");
        target.database = Trim(sid->value);
        return target;
    }
    // Reached when no description has a TCP address, including an entry with no DESCRIPTION at
    // all.
    Fail(12533, "TNS:illegal ADDRESS parameters");
}

}  // namespace db::tns
