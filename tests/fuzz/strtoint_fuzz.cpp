// Arbitrary texts for StrToInt: a number or EConvertError, never a crash, and
// a decimal result prints back to the text it came from.
#include <cstdlib>

#include "rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    AnsiString text(reinterpret_cast<const char*>(data), size);
    try {
        std::int32_t value = StrToInt(text);
        bool plain_decimal = !text.empty() &&
                             text.find_first_not_of("0123456789") == AnsiString::npos &&
                             (text.size() == 1 || text[0] != '0');
        if (plain_decimal && IntToStr(value) != text) abort();
    } catch (const EConvertError&) {
    }
    return 0;
}
