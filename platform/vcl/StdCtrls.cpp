#include "StdCtrls.h"

#include <cctype>

#include "rtl/Streaming.h"

char AcceleratorOf(const AnsiString& caption) {
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (cp936::IsLeadByte(caption, i)) {
            ++i;
            continue;
        }
        if (caption[i] != '&' || i + 1 >= caption.size()) continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        if (cp936::IsLeadByte(caption, i + 1)) return 0;
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}
