/*
 * Reads a form description into a tree of FormNode values. A Lexer cuts the text into identifiers,
 * integers, strings and one-character symbols. A recursive-descent Parser with one token of
 * lookahead builds nodes from those tokens, following the grammar 'object Name: Class', then 'Name
 * = value' properties and nested objects in any order, closed by 'end'. Strings are assembled as
 * UTF-8 and turned into code page 936 as they become values. Any error throws EReadError naming
 * the line where the offending token starts.
 */
#include "FormParser.h"

#include <cctype>
#include <cstdint>

namespace vcl {
namespace {

enum class Tok { Ident, Integer, String, Symbol, End };

// A token of kind End with empty text marks the end of input; line is where the token begins.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // Ident, Symbol; String: UTF-8
    std::int64_t integer = 0;
    int line = 1;
};

// Writes one code point as one to four UTF-8 bytes; values above 0x10FFFF or in the surrogate
// range become U+FFFD. Example: 0xE9 is below 0x800, giving 0xC0|(0xE9>>6)=0xC3 and then
// 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw EReadError("Line " + std::to_string(line) + ": " + what);
    }

    Token Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        // At the end of the text the default End token is returned, on this and every later call.
        if (pos_ >= text_.size()) return t;
        char c = text_[pos_];
        // Dots are allowed after the first character, so EditLabel.Caption is one token.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            t.kind = Tok::Ident;
            while (pos_ < text_.size() &&
                   (std::isalnum(Byte()) || Peek() == '_' || Peek() == '.')) {
                t.text += text_[pos_++];
            }
            return t;
        }
        // A '-' or '$' starts a number: -5, $1F and -$10 are integers, and a '-' without digits
        // fails.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$') {
            t.kind = Tok::Integer;
            t.integer = ReadInteger(t.line);
            return t;
        }
        if (c == '\'' || c == '#') {
            t.kind = Tok::String;
            ReadString(t);
            return t;
        }
        // Any other character, a lone '/' or '<' for instance, fails.
        if (std::string_view("=:[],()+").find(c) != std::string_view::npos) {
            t.kind = Tok::Symbol;
            t.text = c;
            ++pos_;
            return t;
        }
        Fail(line_, std::string("Invalid character '") + c + "'");
    }

  private:
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    unsigned char Byte() const { return static_cast<unsigned char>(Peek()); }

    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // Newlines are counted as they are skipped, so line_ stays right. A // comment runs up
            // to its newline, which the next pass counts.
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    std::int64_t ReadInteger(int line) {
        bool negative = false;
        if (Peek() == '-') {
            negative = true;
            ++pos_;
        }
        bool hex = Peek() == '$';
        if (hex) ++pos_;
        std::int64_t value = 0;
        int digits = 0;
        while (hex ? std::isxdigit(Byte()) : std::isdigit(Byte())) {
            int d = std::isdigit(Byte()) ? Peek() - '0' : (std::tolower(Byte()) - 'a' + 10);
            // Keeps value*base+d within INT64_MAX: 922337203685477580 followed by 7 reaches
            // INT64_MAX exactly, while followed by 8 it fails.
            if (value > (INT64_MAX - d) / (hex ? 16 : 10)) Fail(line, "Number out of range");
            value = value * (hex ? 16 : 10) + d;
            ++pos_;
            ++digits;
        }
        // At least one digit is needed, and a number running into a letter or '.' fails, so 12px
        // and 1.5 are rejected.
        if (digits == 0 || std::isalpha(Byte()) || Peek() == '.') Fail(line, "Invalid number");
        return negative ? -value : value;
    }

    // 'abc''d'#20013'e' + 'f': quoted parts, code points and '+' joins.
    void ReadString(Token& t) {
        for (;;) {
            if (Peek() == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted part must close on its own line.
                    if (pos_ >= text_.size() || Peek() == '\n') Fail(t.line, "Unterminated string");
                    char c = text_[pos_++];
                    if (c != '\'') {
                        t.text += c;
                    } else if (Peek() == '\'') {
                        // A doubled quote stands for one: 'it''s' gives it's.
                        t.text += '\'';
                        ++pos_;
                    } else {
                        break;
                    }
                }
            } else if (Peek() == '#') {
                ++pos_;
                // The code is a full integer, decimal or $ hex; a negative one or one above
                // 0x10FFFF fails.
                std::int64_t cp = ReadInteger(line_);
                if (cp < 0 || cp > 0x10FFFF) Fail(line_, "Invalid character code");
                AppendUtf8(t.text, static_cast<std::uint32_t>(cp));
            } else {
                // Parts written side by side join directly. To look past spaces for '+', the
                // position and line are saved, then restored when no '+' follows, so the next
                // token starts where the string ended. Example: 'a' + 'b' gives ab.
                std::size_t mark = pos_;
                int mark_line = line_;
                SkipSpace();
                if (Peek() == '+') {
                    ++pos_;
                    SkipSpace();
                    if (Peek() == '\'' || Peek() == '#') continue;
                    Fail(line_, "String expected after '+'");
                }
                pos_ = mark;
                line_ = mark_line;
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

class Parser {
  public:
    // Reads the first token at once; current_ always holds the token being examined.
    explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

    FormNode ParseRoot() {
        FormNode root = ParseObject();
        if (current_.kind != Tok::End) Fail("Text after the last 'end'");
        return root;
    }

  private:
    void Advance() { current_ = lexer_.Next(); }
    [[noreturn]] void Fail(const std::string& what) const { lexer_.Fail(current_.line, what); }
    bool IsKeyword(const char* word) const {
        return current_.kind == Tok::Ident && current_.text == word;
    }
    bool IsSymbol(char c) const { return current_.kind == Tok::Symbol && current_.text[0] == c; }
    void Expect(char c) {
        if (!IsSymbol(c)) Fail(std::string("'") + c + "' expected");
        Advance();
    }
    std::string ExpectIdent(const char* what) {
        if (current_.kind != Tok::Ident) Fail(std::string(what) + " expected");
        std::string s = current_.text;
        Advance();
        return s;
    }

    FormNode ParseObject() {
        // 'object' and 'end' match case-sensitively where a property name could start, so neither
        // can name a property.
        if (!IsKeyword("object")) Fail("'object' expected");
        FormNode node;
        node.line = current_.line;
        Advance();
        node.name = ExpectIdent("Component name");
        Expect(':');
        node.class_name = ExpectIdent("Class name");
        for (;;) {
            if (IsKeyword("end")) {
                Advance();
                return node;
            }
            if (IsKeyword("object")) {
                node.children.push_back(ParseObject());
                continue;
            }
            if (current_.kind == Tok::End) Fail("'end' expected");
            std::string property = ExpectIdent("Property name");
            Expect('=');
            // Properties keep their order, and a repeated name is stored twice.
            node.properties.emplace_back(property, ParseValue());
        }
    }

    TPropValue ParseValue() {
        TPropValue v;
        v.line = current_.line;
        switch (current_.kind) {
            case Tok::Integer:
                v.kind = TPropValue::Kind::Integer;
                v.integer = current_.integer;
                Advance();
                return v;
            case Tok::String:
                v.kind = TPropValue::Kind::String;
                // The node holds the code page 936 bytes, not the UTF-8 the lexer built.
                v.text = cp936::FromUtf8(current_.text);
                Advance();
                return v;
            case Tok::Ident:
                // Only exactly True and False become booleans; other identifiers, such as enum
                // values or handler names, stay text.
                if (current_.text == "True" || current_.text == "False") {
                    v.kind = TPropValue::Kind::Boolean;
                    v.boolean = current_.text == "True";
                } else {
                    v.kind = TPropValue::Kind::Ident;
                    v.text = current_.text;
                }
                Advance();
                return v;
            case Tok::Symbol:
                if (IsSymbol('[')) return ParseSet(v);
                if (IsSymbol('(')) return ParseList(v);
                break;
            case Tok::End:
                break;
        }
        Fail("Property value expected");
    }

    // Sets hold comma-separated identifiers only: [] and [a, b] parse, [a,] fails at ']' and [a b]
    // fails for want of ','.
    TPropValue ParseSet(TPropValue& v) {
        v.kind = TPropValue::Kind::Set;
        Advance();
        if (IsSymbol(']')) {
            Advance();
            return v;
        }
        for (;;) {
            v.items.push_back(ExpectIdent("Set element"));
            if (IsSymbol(']')) {
                Advance();
                return v;
            }
            Expect(',');
        }
    }

    // Items are whole values with no separators, so lists nest: (1 'x' (True)).
    TPropValue ParseList(TPropValue& v) {
        v.kind = TPropValue::Kind::List;
        Advance();
        while (!IsSymbol(')')) {
            if (current_.kind == Tok::End) Fail("')' expected");
            v.list.push_back(ParseValue());
        }
        Advance();
        return v;
    }

    Lexer lexer_;
    Token current_;
};

}  // namespace

// The lexer only views the text, so it must outlive the parse.
FormNode ParseFormDescription(std::string_view text) { return Parser(text).ParseRoot(); }

}  // namespace vcl
