/*
 * Rewrites Jet-style SQL so SQLite can run it, and reads names out of statements without a full
 * parser. Tokenize splits a statement into tokens that keep their offsets, so Slice can copy any
 * run of tokens back as written; the other helpers work on ranges of token indexes.
 * TranslateStatement changes only CREATE TABLE: a counter column becomes an autoincrementing
 * INTEGER PRIMARY KEY, and each sized text column gets a named length CHECK. Unquote, QuoteName
 * and WrittenColumnNames handle names for callers.
 */
#include "db/JetSql.h"

#include <optional>
#include <vector>

#include "db/Provider.h"

namespace db::jet {

namespace {

// A token's text views the string passed to Tokenize, so that string must outlive the tokens.
struct Token {
    std::string_view text;
    std::size_t begin = 0;  // offset in the statement
    // Single-quoted strings are the only quoted tokens not counted as words, so they never pass as
    // names.
    bool word = false;      // identifier, keyword, number or quoted name
};

// Bytes from 0x80 up count as word bytes, so UTF-8 letters in a name stay inside one token.
bool IsWordByte(unsigned char c) {
    return c >= 0x80 || c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

// Only ASCII letters are folded: 'a'..'z' become upper case by subtracting 32, and every other
// byte must match exactly.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Splits SQL into tokens, dropping blanks and comments. An unclosed quote runs
// to the end; SQLite reports it when the statement is prepared.
std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        unsigned char c = sql[i];
        if (c <= ' ') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end;
        } else if (sql.substr(i, 2) == "/*") {
            std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : static_cast<char>(c);
            std::size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    // A doubled closing quote, as in 'it''s', is an escape and stays inside the
                    // token; brackets have no such escape, so the first ']' closes them.
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            tokens.push_back({sql.substr(i, j - i), i, c != '\''});
            i = j;
        } else if (IsWordByte(c)) {
            std::size_t j = i;
            while (j < sql.size() && IsWordByte(static_cast<unsigned char>(sql[j]))) ++j;
            tokens.push_back({sql.substr(i, j - i), i, true});
            i = j;
        } else {
            // Any other byte, such as '(' or ',', is a token of its own.
            tokens.push_back({sql.substr(i, 1), i, false});
            ++i;
        }
    }
    return tokens;
}

using Range = std::pair<std::size_t, std::size_t>;  // [first, last) token indexes

bool Is(const std::vector<Token>& t, std::size_t i, std::string_view word) {
    return i < t.size() && IEquals(t[i].text, word);
}

// Text of tokens [first, last) as written, blanks between them kept.
std::string_view Slice(std::string_view sql, const std::vector<Token>& t, Range r) {
    // An empty range yields an empty view instead of reading t[r.first].
    if (r.first >= r.second) return {};
    std::size_t begin = t[r.first].begin;
    std::size_t end = t[r.second - 1].begin + t[r.second - 1].text.size();
    return sql.substr(begin, end - begin);
}

// What TranslateStatement needs from one column definition: its token range, whether its type is a
// counter, whether the definition itself declares PRIMARY KEY, and the length to enforce for sized
// text.
struct Column {
    Range range;
    std::string name;  // unquoted
    bool counter = false;
    bool inline_key = false;
    std::optional<long> text_size;
};

bool NamesEqual(std::string_view a, std::string_view b) { return IEquals(a, b); }

// Index just past "[CONSTRAINT name] PRIMARY KEY [ASC|DESC]" starting at i, or i.
std::size_t SkipPrimaryKey(const std::vector<Token>& t, std::size_t i, std::size_t end) {
    std::size_t j = i;
    // CONSTRAINT is skipped together with its name, but the match is undone unless PRIMARY KEY
    // follows.
    if (Is(t, j, "CONSTRAINT") && j + 1 < end) j += 2;
    if (j + 1 < end && Is(t, j, "PRIMARY") && Is(t, j + 1, "KEY")) {
        j += 2;
        if (j < end && (Is(t, j, "ASC") || Is(t, j, "DESC"))) ++j;
        return j;
    }
    return i;
}

Column ParseColumn(const std::vector<Token>& t, Range r) {
    Column col;
    col.range = r;
    col.name = Unquote(t[r.first].text);
    std::size_t i = r.first + 1;
    // The second token is read as the type only if it is an unquoted word; a double-quoted or
    // bracketed token there means no type.
    if (i < r.second && t[i].word && t[i].text.front() != '"' && t[i].text.front() != '[') {
        std::string_view type = t[i].text;
        col.counter =
            IEquals(type, "COUNTER") || IEquals(type, "AUTOINCREMENT") || IEquals(type, "IDENTITY");
        bool sized_text = IEquals(type, "VARCHAR") || IEquals(type, "CHAR") ||
                          IEquals(type, "TEXT") || IEquals(type, "NVARCHAR") ||
                          IEquals(type, "NCHAR") || IEquals(type, "CHARACTER");
        // Example: in Name VARCHAR(50), tokens i+1..i+3 are '(', '50', ')', so text_size becomes
        // 50.
        if (sized_text && i + 3 < r.second + 1 && Is(t, i + 1, "(") && Is(t, i + 3, ")")) {
            std::string digits(t[i + 2].text);
            // Fewer than ten digits keeps stol inside a 32-bit long; a size that is not plain
            // digits, or is longer, leaves text_size unset.
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                digits.size() < 10) {
                col.text_size = std::stol(digits);
            }
        } else if (IEquals(type, "VARCHAR") || IEquals(type, "NVARCHAR")) {
            col.text_size = 255;  // Jet's default size of an unsized varchar
        }
    }
    // PRIMARY KEY appearing anywhere after the name marks the column as keyed inline.
    for (std::size_t j = r.first + 1; j < r.second; ++j) {
        if (SkipPrimaryKey(t, j, r.second) != j) col.inline_key = true;
    }
    return col;
}

// The names inside "( a, b )" starting at index i.
std::vector<std::string> NameList(const std::vector<Token>& t, std::size_t i, std::size_t end) {
    std::vector<std::string> names;
    // Returns no names when no '(' stands at i, for example when a table-level PRIMARY KEY has no
    // list after it.
    if (!Is(t, i, "(")) return names;
    for (++i; i < end && !Is(t, i, ")"); ++i) {
        // Commas and sort keywords are skipped, so (A ASC, B) gives A and B.
        if (t[i].word && !Is(t, i, "ASC") && !Is(t, i, "DESC")) names.push_back(Unquote(t[i].text));
    }
    return names;
}

// The column definition with the counter as SQLite's never-reused rowid key.
std::string CounterColumn(std::string_view sql, const std::vector<Token>& t, const Column& col) {
    // The name stays as written, quotes included, and the declared type token is replaced.
    std::string out(t[col.range.first].text);
    out += " INTEGER PRIMARY KEY AUTOINCREMENT";
    std::size_t i = col.range.first + 2;
    // A seed and increment, "Counter(1, 1)", cannot be honoured and are dropped.
    if (Is(t, i, "(")) {
        while (i < col.range.second && !Is(t, i, ")")) ++i;
        ++i;
    }
    // The remaining tokens are copied with single spaces between them, leaving out any PRIMARY KEY
    // clause already declared above. Example: ID COUNTER(1,1) NOT NULL PRIMARY KEY becomes ID
    // INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL.
    while (i < col.range.second) {
        std::size_t next = SkipPrimaryKey(t, i, col.range.second);
        if (next != i) {
            i = next;
            continue;
        }
        out += ' ';
        out += t[i].text;
        ++i;
    }
    return out;
}

// Wraps a name in double quotes and doubles any double quote inside it, so a"b becomes "a""b".
std::string QuoteRaw(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

}  // namespace

// Removes one layer of double, back or square quotes. Inside the first two kinds, a doubled quote
// collapses to one; brackets are stripped as they are. Any other text comes back unchanged.
std::string Unquote(std::string_view name) {
    if (name.size() >= 2) {
        char open = name.front(), close = name.back();
        if ((open == '"' && close == '"') || (open == '`' && close == '`')) {
            std::string out;
            for (std::size_t i = 1; i + 1 < name.size(); ++i) {
                out += name[i];
                // The i + 2 bound keeps the closing quote from being read as the second half of a
                // pair.
                if (name[i] == open && i + 2 < name.size() && name[i + 1] == open) ++i;
            }
            return out;
        }
        if (open == '[' && close == ']') return std::string(name.substr(1, name.size() - 2));
    }
    return std::string(name);
}

// Input of exactly word, dot, word is taken as a qualified name and each part is quoted, so
// [dbo].[T] becomes "dbo"."T"; any other input is unquoted and then quoted whole.
std::string QuoteName(std::string_view name) {
    std::vector<Token> tokens = Tokenize(name);
    bool dotted = tokens.size() == 3 && tokens[0].word && tokens[1].text == "." && tokens[2].word;
    if (dotted) return QuoteRaw(Unquote(tokens[0].text)) + "." + QuoteRaw(Unquote(tokens[2].text));
    return QuoteRaw(Unquote(name));
}

// Gives one entry per select item: a bare column gives its name, a qualified one its last part,
// and any other item, such as an alias or an expression, an empty string. Returns nothing when the
// text is not a SELECT or when a '*' appears outside parentheses; COUNT(*) does not count.
std::vector<std::string> WrittenColumnNames(std::string_view sql) {
    std::vector<Token> t = Tokenize(sql);
    if (!Is(t, 0, "SELECT")) return {};
    std::size_t i = 1;
    if (Is(t, i, "DISTINCT") || Is(t, i, "ALL")) ++i;
    std::vector<std::string> names;
    std::size_t depth = 0, start = i;
    auto finish = [&](std::size_t end) {
        std::size_t n = end - start;
        if (n == 1 && t[start].word) {
            names.push_back(Unquote(t[start].text));
        } else if (n == 3 && t[start].word && Is(t, start + 1, ".") && t[start + 2].word) {
            names.push_back(Unquote(t[start + 2].text));
        } else {
            names.emplace_back();
        }
    };
    // Depth tracks parentheses so that commas inside calls such as f(a, b) don't split items; the
    // list ends at the first top-level FROM or at the end of the text.
    for (; i < t.size(); ++i) {
        if (Is(t, i, "(")) {
            ++depth;
        } else if (Is(t, i, ")")) {
            if (depth) --depth;
        } else if (depth == 0 && Is(t, i, "*")) {
            return {};
        } else if (depth == 0 && Is(t, i, ",")) {
            finish(i);
            start = i + 1;
        } else if (depth == 0 && Is(t, i, "FROM")) {
            break;
        }
    }
    // Closes the last item.
    finish(i);
    return names;
}

// Returns the statement unchanged unless it is a CREATE TABLE with a balanced column list that
// holds a counter column or a sized text column; it throws on a counter it cannot map.
std::string TranslateStatement(std::string_view sql) {
    std::vector<Token> t = Tokenize(sql);
    if (t.size() < 4 || !Is(t, 0, "CREATE") || !Is(t, 1, "TABLE")) return std::string(sql);
    std::size_t open = 2;
    while (open < t.size() && !Is(t, open, "(")) ++open;
    if (open >= t.size()) return std::string(sql);

    // Elements between the outer parentheses, split at commas of depth one.
    std::vector<Range> elements;
    std::size_t depth = 0, start = open + 1, close = t.size();
    // Starting at the opening parenthesis makes depth 1 inside the list, and the ')' that matches
    // it ends the last element.
    for (std::size_t i = open; i < t.size(); ++i) {
        if (Is(t, i, "(")) {
            ++depth;
        } else if (Is(t, i, ")")) {
            if (--depth == 0) {
                elements.push_back({start, i});
                close = i;
                break;
            }
        } else if (depth == 1 && Is(t, i, ",")) {
            elements.push_back({start, i});
            start = i + 1;
        }
    }
    if (close == t.size()) return std::string(sql);  // unbalanced: let SQLite say so

    std::vector<Column> columns;
    std::vector<std::optional<std::vector<std::string>>> table_keys(elements.size());
    std::vector<bool> is_column(elements.size(), false);
    // A table-level PRIMARY KEY, with or without a CONSTRAINT name, records its column list. An
    // element starting with UNIQUE, CHECK, FOREIGN, or CONSTRAINT followed by anything else, is
    // kept verbatim. Every other element is a column.
    for (std::size_t e = 0; e < elements.size(); ++e) {
        Range r = elements[e];
        if (r.first >= r.second) continue;
        std::size_t k = r.first;
        if (Is(t, k, "CONSTRAINT")) k += 2;
        if (Is(t, k, "PRIMARY") && Is(t, k + 1, "KEY")) {
            table_keys[e] = NameList(t, k + 2, r.second);
        } else if (k == r.first && !Is(t, k, "UNIQUE") && !Is(t, k, "CHECK") &&
                   !Is(t, k, "FOREIGN")) {
            is_column[e] = true;
            columns.push_back(ParseColumn(t, r));
        }
    }

    // counter points into columns, which is not changed after this point, so the pointer stays
    // valid.
    const Column* counter = nullptr;
    for (const Column& c : columns) {
        if (!c.counter) continue;
        if (counter) {
            throw EDatabaseError(
                "Resultant table not allowed to have more than one AutoNumber field.");
        }
        counter = &c;
    }
    bool needs_change = counter != nullptr;
    for (const Column& c : columns) needs_change = needs_change || c.text_size.has_value();
    if (!needs_change) return std::string(sql);

    std::vector<bool> drop(elements.size(), false);
    if (counter) {
        // A table-level key made of just the counter column is dropped, because CounterColumn
        // declares that key itself. Any other table key, or a key declared on another column, is
        // rejected.
        for (std::size_t e = 0; e < elements.size(); ++e) {
            if (!table_keys[e]) continue;
            const auto& keys = *table_keys[e];
            if (keys.size() == 1 && NamesEqual(keys[0], counter->name)) {
                drop[e] = true;  // folded into the counter column
            } else {
                throw EDatabaseError(
                    "An AutoNumber field is supported only as the table's whole primary key.");
            }
        }
        for (const Column& c : columns) {
            if (&c != counter && c.inline_key) {
                throw EDatabaseError(
                    "An AutoNumber field is supported only as the table's whole primary key.");
            }
        }
    }

    // Rebuilds the text up to and including the opening parenthesis and joins the kept elements
    // with bare commas; column_index stays in step because columns were pushed in element order.
    std::string out(Slice(sql, t, {0, open + 1}));
    bool first = true;
    std::size_t column_index = 0;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (drop[e]) continue;
        if (!first) out += ",";
        first = false;
        if (!is_column[e]) {
            out += Slice(sql, t, elements[e]);
            continue;
        }
        const Column& c = columns[column_index++];
        if (c.counter) {
            out += CounterColumn(sql, t, c);
            continue;
        }
        out += Slice(sql, t, elements[e]);
        // Example: Name VARCHAR(50) gains CONSTRAINT, then the name held in kTextSizeConstraint,
        // then CHECK (length("Name") <= 50).
        if (c.text_size) {
            out += " CONSTRAINT ";
            out += kTextSizeConstraint;
            out +=
                " CHECK (length(" + QuoteRaw(c.name) + ") <= " + std::to_string(*c.text_size) + ")";
        }
    }
    // Everything from the closing parenthesis on, including any table options after it, is copied
    // as written.
    out += sql.substr(t[close].begin);
    return out;
}

}  // namespace db::jet
