// 8-bit texts of the system: code page 936 (GBK) bytes in a std::string.
// Lengths, cuts and searches count bytes. Conversions to and from the outside
// encodings happen only at the edges and never throw: an invalid or cut
// double-byte sequence becomes U+FFFD, a character GBK lacks becomes "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

using AnsiString = std::string;

namespace cp936 {

AnsiString FromUtf8(std::string_view utf8);
std::string ToUtf8(std::string_view ansi);
AnsiString FromUtf16(std::u16string_view utf16);
std::u16string ToUtf16(std::string_view ansi);

// True when byte i of s starts a double-byte character (a lead byte with a
// trail byte behind it).
bool IsLeadByte(std::string_view s, std::size_t i);

}  // namespace cp936

// "数据表"_a: a UTF-8 literal of the source turned into its code page 936 bytes.
inline AnsiString operator""_a(const char* utf8, std::size_t length) {
    return cp936::FromUtf8(std::string_view(utf8, length));
}
