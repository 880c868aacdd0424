#include "db/WideText.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/AnsiString.h"

namespace db {

namespace {

// An entry below 0x100 is one byte, any other a lead byte (0x81..0xFE) and a trail byte.
using Table = std::vector<std::uint16_t>;

bool IsSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

Table Build() {
    Table table(0x10000, '?');
    // Every code point of the plane but the surrogates in one conversion: each turns into one
    // character (its bytes or "?"), and a lead byte tells a character's length.
    std::u16string all;
    all.reserve(0x10000);
    for (std::uint32_t c = 0; c < 0x10000; ++c)
        if (!IsSurrogate(c)) all.push_back(static_cast<char16_t>(c));
    const AnsiString bytes = cp936::FromUtf16(all);
    std::size_t at = 0;
    std::size_t index = 0;
    for (; index < all.size() && at < bytes.size(); ++index) {
        auto b = static_cast<unsigned char>(bytes[at]);
        if (b >= 0x81 && b <= 0xFE && at + 1 < bytes.size()) {
            table[all[index]] =
                static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(bytes[at + 1]));
            at += 2;
        } else {
            table[all[index]] = b;
            at += 1;
        }
    }
    if (index == all.size() && at == bytes.size()) return table;
    // Not one character per code point after all: ask code point by code point.
    for (char16_t c : all) {
        const AnsiString one = cp936::FromUtf16(std::u16string_view(&c, 1));
        table[c] = one.size() == 2
                       ? static_cast<std::uint16_t>(static_cast<unsigned char>(one[0]) << 8 |
                                                    static_cast<unsigned char>(one[1]))
                   : one.size() == 1 ? static_cast<unsigned char>(one[0])
                                     : '?';
    }
    return table;
}

const Table& Mapping() {
    static const Table table = Build();
    return table;
}

}  // namespace

std::size_t NarrowInto(const char16_t* text, std::size_t units, char* out) {
    char* o = out;
    std::size_t i = 0;
    // Most texts are ASCII throughout: copy them four units at a time, without a look-up.
    for (; i + 4 <= units; i += 4, o += 4) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        if (word & 0xFF80FF80FF80FF80u) break;
        for (int k = 0; k < 4; ++k) o[k] = static_cast<char>(text[i + k]);
    }
    while (i < units && text[i] < 0x80) *o++ = static_cast<char>(text[i++]);
    if (i == units) return units;
    const std::uint16_t* table = Mapping().data();
    while (i < units) {
        const char16_t c = text[i++];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (!IsSurrogate(c)) {
            const std::uint16_t m = table[c];
            if (m >= 0x100) *o++ = static_cast<char>(m >> 8);
            *o++ = static_cast<char>(m & 0xFF);
        } else {
            // GBK has nothing beyond the plane: a pair is one "?", and a high surrogate
            // takes the unit after it along whatever that is, as the converter does.
            *o++ = '?';
            if (c <= 0xDBFF && i < units) ++i;
        }
    }
    return static_cast<std::size_t>(o - out);
}

}  // namespace db
