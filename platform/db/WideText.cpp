#include "db/WideText.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace db {

namespace {

// An entry below 0x100 is one byte, any other a lead byte (0x81..0xFE) and a trail byte.
using Table = std::vector<std::uint16_t>;

bool IsSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Built from the code page's side: every single byte and every lead and trail byte pair
// decoded once (about 24,000 short conversions, a few milliseconds), each character
// entered under the code point it decodes to. Code points that nothing decodes to stay "?".
Table Build() {
    Table table(0x10000, '?');
    for (std::uint16_t b = 0; b < 0x80; ++b) table[b] = b;
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    auto enter = [&](const char* bytes, std::size_t size, std::uint16_t code) {
        char16_t unit[2];
        char* in = const_cast<char*>(bytes);
        char* out = reinterpret_cast<char*>(unit);
        std::size_t in_left = size, out_left = sizeof unit;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return;
        // Exactly one code unit of the plane: GBK has nothing beyond it.
        if (in_left == 0 && out_left == sizeof unit - sizeof(char16_t) && !IsSurrogate(unit[0]))
            table[unit[0]] = code;
    };
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const char one = static_cast<char>(b);
        enter(&one, 1, static_cast<std::uint16_t>(b));
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            enter(pair, 2, static_cast<std::uint16_t>(lead << 8 | trail));
        }
    }
    iconv_close(cd);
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
