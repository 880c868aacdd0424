/*
 * Converts between code page 936 bytes and UTF-8 or UTF-16LE through iconv, with one descriptor
 * per direction kept per thread. Each public conversion hands Converter::Run its input and a
 * callback for rejected bytes. Run converts in 4096-byte chunks, and the callback appends a
 * replacement and steps past the bad sequence so conversion goes on. Step sizes come from helpers
 * that read lead bytes, so the next good character is not swallowed.
 */
#include "AnsiString.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

// One iconv descriptor per direction and thread; iconv_t is not thread-safe.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        // A failed iconv_open yields (iconv_t)-1, which must not be closed.
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in, calling on_bad(out, in, in_left) for each byte sequence that
    // cannot be converted; on_bad must append a replacement and consume input.
    template <typename OnBad>
    std::string Run(const char* data, std::size_t size, OnBad on_bad) {
        std::string out;
        out.reserve(size * 2 + 8);
        // Resets any shift state left on this thread's descriptor by an earlier call before new
        // input starts.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(data);
        std::size_t in_left = size;
        char buffer[4096];
        while (in_left > 0) {
            char* dst = buffer;
            std::size_t dst_left = sizeof buffer;
            std::size_t rc = iconv(cd_, &in, &in_left, &dst, &dst_left);
            out.append(buffer, dst - buffer);
            // E2BIG only means the chunk is full, so the loop drains it and goes on. EILSEQ or
            // EINVAL (a bad or cut sequence) stops iconv at the offending byte, and on_bad must
            // move in forward or the loop never ends.
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                on_bad(out, in, in_left);
            }
        }
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        // With no input, iconv writes any closing sequence that returns the output to its initial
        // state.
        iconv(cd_, nullptr, nullptr, &dst, &dst_left);
        out.append(buffer, dst - buffer);
        return out;
    }

  private:
    iconv_t cd_;
};

Converter& Gbk2Utf8() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}
Converter& Utf82Gbk() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}
Converter& Gbk2Utf16() {
    thread_local Converter c("UTF-16LE", "CP936");
    return c;
}
Converter& Utf162Gbk() {
    thread_local Converter c("CP936", "UTF-16LE");
    return c;
}

// Length of the UTF-8 sequence that starts at p, at least 1.
std::size_t Utf8SequenceLength(const char* p, std::size_t left) {
    unsigned char b = static_cast<unsigned char>(*p);
    // Bytes below 0xC0, stray continuation bytes included, count as one; otherwise the lead byte
    // gives the length.
    std::size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A cut sequence at the end is taken whole. Otherwise the length stops at the first byte that
    // is no continuation byte, so that byte is tried again: E4 B8 41 gives 2, and 41 then converts
    // as 'A'.
    if (n > left) return left;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return i;
    }
    return n;
}

// How many bytes an unconvertible CP936 sequence takes: a bad lead byte takes
// its trail byte with it when that one is no ASCII.
std::size_t BadGbkSequenceLength(const char* p, std::size_t left) {
    const auto lead = static_cast<unsigned char>(p[0]);
    return (left >= 2 && lead >= 0x81 && lead <= 0xFE && static_cast<unsigned char>(p[1]) >= 0x80)
               ? 2
               : 1;
}

}  // namespace

namespace cp936 {

bool IsLeadByte(std::string_view s, std::size_t i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The trail byte itself is not checked, only that one exists.
    return b >= 0x81 && b <= 0xFE && i + 1 < s.size();
}

AnsiString FromUtf8(std::string_view utf8) {
    return Utf82Gbk().Run(utf8.data(), utf8.size(),
                          [](std::string& out, char*& in, std::size_t& left) {
                              out.push_back('?');
                              std::size_t n = Utf8SequenceLength(in, left);
                              in += n;
                              left -= n;
                          });
}

std::string ToUtf8(std::string_view ansi) {
    return Gbk2Utf8().Run(ansi.data(), ansi.size(),
                          [](std::string& out, char*& in, std::size_t& left) {
                              out.append("\xEF\xBF\xBD");
                              std::size_t n = BadGbkSequenceLength(in, left);
                              in += n;
                              left -= n;
                          });
}

AnsiString FromUtf16(std::u16string_view utf16) {
    const char* bytes = reinterpret_cast<const char*>(utf16.data());
    return Utf162Gbk().Run(
        bytes, utf16.size() * 2, [](std::string& out, char*& in, std::size_t& left) {
            out.push_back('?');
            // A surrogate pair stands for one character.
            std::size_t n = 2;
            if (left >= 4) {
                // Reads the first unit little-endian, as UTF-16LE stores it; a high surrogate with
                // four bytes left takes both halves, so the pair gives a single '?'.
                char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                      (static_cast<unsigned char>(in[1]) << 8));
                if (unit >= 0xD800 && unit <= 0xDBFF) n = 4;
            }
            if (n > left) n = left;
            in += n;
            left -= n;
        });
}

std::u16string ToUtf16(std::string_view ansi) {
    // Plain ASCII, the usual case for values, needs no converter.
    if (std::all_of(ansi.begin(), ansi.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Each byte below 0x80 widens to the same UTF-16 unit.
        return std::u16string(ansi.begin(), ansi.end());
    }
    std::string bytes = Gbk2Utf16().Run(ansi.data(), ansi.size(),
                                        [](std::string& out, char*& in, std::size_t& left) {
                                            // FD FF is U+FFFD in little-endian byte order.
                                            out.append("\xFD\xFF");
                                            std::size_t n = BadGbkSequenceLength(in, left);
                                            in += n;
                                            left -= n;
                                        });
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace cp936
