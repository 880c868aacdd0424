// UTF-16 to code page 936 for the fetch loop: a table made once from iconv's own
// mapping, so the bytes equal cp936::FromUtf16's without a conversion call per cell.
#pragma once

#include <cstddef>

namespace db {

// Writes the CP936 form of the UTF-16 text to out, which has room for 2 * units
// bytes; answers the bytes written. Substitutes as cp936::FromUtf16 does: "?" for
// a character GBK lacks, a surrogate pair and a broken surrogate.
std::size_t NarrowInto(const char16_t* text, std::size_t units, char* out);

}  // namespace db
