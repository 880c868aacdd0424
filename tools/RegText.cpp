/*
 * Converts registry value types, value data and key rights between their stored form and the
 * editor's UTF-8 text, in both directions. TypeName and ParseType look up one shared table.
 * ShowData and ParseData switch on the type number: strings cross through cp936, DWORD and QWORD
 * values are little-endian numbers, and multi-strings are lists ended by NULs. Any type without
 * its own case becomes plain hex digits. RightsName and ParseRights map the two rights flags to
 * and from comma-separated words. The functions keep no state apart from the constant table, so
 * they can be called in any order.
 */
#include "RegText.h"

#include <cstdio>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/SysUtils.h"
#include "win/Hive.h"

namespace regtext {

namespace {

// One row of the name table. TypeName and ParseType both search kTypes in order, so a type missing
// from it prints as hex and cannot be typed by name.
struct TypeEntry {
    std::uint32_t type;
    const char* name;
};

const TypeEntry kTypes[] = {
    {0, "REG_NONE"},  {1, "REG_SZ"},       {2, "REG_EXPAND_SZ"}, {3, "REG_BINARY"},
    {4, "REG_DWORD"}, {7, "REG_MULTI_SZ"}, {11, "REG_QWORD"},
};

// Writes two uppercase hex digits per byte, high nibble first, with no separators: bytes 0x0A 0xFF
// give "0AFF", and empty data gives an empty string.
std::string Hex(const std::string& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads the bytes as a little-endian number by walking from the last byte to the first: bytes 78
// 56 34 12 give 0x12345678. Its callers pass only 4 or 8 bytes.
std::uint64_t LittleEndian(const std::string& data) {
    std::uint64_t v = 0;
    for (std::size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

// Parses decimal text, or hex after a 0x or 0X prefix, and rejects empty text, signs, spaces and
// any value above max. The check before each step keeps v*base+d within max without overflowing:
// with max 0xFFFFFFFF, "4294967296" reaches v=429496729 and d=6, and 429496729 > (4294967295-6)/10
// = 429496728 rejects it. A bare "0x" is read as decimal and fails on the x.
std::optional<std::uint64_t> ParseNumber(const std::string& s, std::uint64_t max) {
    if (s.empty()) return std::nullopt;
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    std::uint64_t base = hex ? 16 : 10, v = 0;
    for (std::size_t i = hex ? 2 : 0; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (v > (max - d) / base) return std::nullopt;
        v = v * base + d;
    }
    return v;
}

}  // namespace

std::string TypeName(std::uint32_t type) {
    for (const TypeEntry& e : kTypes) {
        if (e.type == type) return e.name;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", type);
    return buffer;
}

// Compares LowerCase of both names, so "reg_dword" gives 4. Only names in kTypes are accepted, not
// the 0x form that TypeName prints for unknown types.
std::optional<std::uint32_t> ParseType(const std::string& name) {
    std::string lower = LowerCase(name);
    for (const TypeEntry& e : kTypes) {
        if (LowerCase(e.name) == lower) return e.type;
    }
    return std::nullopt;
}

std::string ShowData(std::uint32_t type, const std::string& data) {
    switch (type) {
        case 1:
        case 2:
            // The text stops at the first NUL; if there is none, find gives npos and substr keeps
            // every byte.
            return cp936::ToUtf8(data.substr(0, data.find('\0')));
        case 4:
        case 11:
            // A DWORD or QWORD of the wrong length is shown as raw hex instead of a number.
            if (data.size() == (type == 4 ? 4u : 8u)) {
                char buffer[24];
                std::snprintf(buffer, sizeof buffer, "0x%llx",
                              static_cast<unsigned long long>(LittleEndian(data)));
                return buffer;
            }
            return Hex(data);
        // Shows each NUL-terminated item and joins them with a literal backslash-zero; a last item
        // without a NUL still counts. The data a NUL b NUL NUL shows as a\0b.
        case 7: {
            std::string out;
            std::size_t start = 0;
            bool first = true;
            while (start < data.size()) {
                std::size_t end = data.find('\0', start);
                if (end == std::string::npos) end = data.size();
                if (end == start) break;  // the empty string that ends the list
                if (!first) out += "\\0";
                out += cp936::ToUtf8(data.substr(start, end - start));
                first = false;
                start = end + 1;
            }
            return out;
        }
        default:
            return Hex(data);
    }
}

std::optional<std::string> ParseData(std::uint32_t type, const std::string& utf8) {
    switch (type) {
        case 1:
        case 2: {
            AnsiString text = cp936::FromUtf8(utf8);
            // Keeps size()+1 bytes so that the stored text carries its terminating NUL.
            return std::string(text.data(), text.size() + 1);
        }
        case 4:
        case 11: {
            // Values above 0xFFFFFFFF are refused for REG_DWORD. The number is then written
            // little-endian into 4 or 8 bytes.
            auto v = ParseNumber(utf8, type == 4 ? 0xFFFFFFFFull : ~0ull);
            if (!v) return std::nullopt;
            std::string out(type == 4 ? 4 : 8, '\0');
            for (std::size_t i = 0; i < out.size(); ++i) {
                out[i] = static_cast<char>((*v >> (8 * i)) & 0xFF);
            }
            return out;
        }
        case 7: {
            std::string out;
            std::size_t start = 0;
            // Splits the items on the two characters backslash-zero, stores each with its NUL,
            // then adds one more NUL to close the list: "a\0b" becomes a NUL b NUL NUL. Empty
            // input stores only the closing NUL.
            while (!utf8.empty()) {
                std::size_t sep = utf8.find("\\0", start);
                AnsiString item = cp936::FromUtf8(utf8.substr(start, sep - start));
                out += item;
                out += '\0';
                if (sep == std::string::npos) break;
                start = sep + 2;
            }
            out += '\0';
            return out;
        }
        default: {
            // Every other type is read as pairs of hex digits in either case. An odd length or a
            // non-hex pair fails, and empty text gives empty data.
            if (utf8.size() % 2 != 0) return std::nullopt;
            std::string out;
            for (std::size_t i = 0; i < utf8.size(); i += 2) {
                auto v = ParseNumber("0x" + utf8.substr(i, 2), 0xFF);
                if (!v) return std::nullopt;
                out += static_cast<char>(*v);
            }
            return out;
        }
    }
}

std::string RightsName(unsigned rights) {
    std::vector<std::string> names;
    if (rights & KEY_RIGHTS_NO_SUBKEYS) names.push_back("nosubkeys");
    if (rights & KEY_RIGHTS_READ_ONLY) names.push_back("readonly");
    if (names.empty()) return "none";
    std::string out = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) out += "," + names[i];
    return out;
}

// Reads comma-separated items, lowercased, and ORs their flags together. "none" adds nothing, so
// "readonly,none" gives read-only. An empty item, as in empty text or a trailing comma, fails the
// whole parse.
std::optional<unsigned> ParseRights(const std::string& text) {
    unsigned rights = 0;
    std::size_t start = 0;
    std::string lower = LowerCase(text);
    while (true) {
        std::size_t comma = lower.find(',', start);
        std::string item = lower.substr(start, comma - start);
        if (item == "nosubkeys") {
            rights |= KEY_RIGHTS_NO_SUBKEYS;
        } else if (item == "readonly") {
            rights |= KEY_RIGHTS_READ_ONLY;
        } else if (item != "none") {
            return std::nullopt;
        }
        if (comma == std::string::npos) return rights;
        start = comma + 1;
    }
}

}  // namespace regtext
