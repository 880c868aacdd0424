/*
 * Checks whether a name can stand unquoted in SQL text, and otherwise wraps it so that it parses
 * as exactly one identifier.
 */
#include "SqlText.h"

namespace db {

bool IsPlainIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(name[i]);
        // A lead byte consumes its trail byte too, so a trail byte that equals a punctuation mark
        // is never judged as one.
        if (b >= 0x81 && b <= 0xFE) {
            // A double-byte character: a trail byte of 0x40-0xFE but 0x7F.
            if (i + 1 >= name.size()) return false;
            const unsigned char trail = static_cast<unsigned char>(name[++i]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
            continue;
        }
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || b == '_' || b == '$' || b == '#';
        if (!plain) return false;
    }
    return true;
}

AnsiString QuotedIdentifier(std::string_view name) {
    AnsiString quoted = "\"";
    for (char c : name) {
        quoted += c;
        // Doubling keeps the quote inside the name: a"b becomes "a""b".
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

}  // namespace db
