/*
 * Finds a caption's accelerator letter, stepping over double-byte characters so that a trail byte
 * equal to '&' never starts a marker.
 */
#include "StdCtrls.h"

#include <cctype>

#include "rtl/Streaming.h"
#include "rtl/SysUtils.h"

char AcceleratorOf(const AnsiString& caption) {
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (cp936::IsLeadByte(caption, i)) {
            ++i;
            continue;
        }
        if (caption[i] != '&' || i + 1 >= caption.size()) continue;
        // "&&" is a literal ampersand; skipping its second '&' keeps it from marking the next
        // letter.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        if (cp936::IsLeadByte(caption, i + 1)) return 0;
        return UpperCase(caption.substr(i + 1, 1))[0];
    }
    return 0;
}
