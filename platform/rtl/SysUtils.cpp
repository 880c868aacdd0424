/*
 * Implements the text, number, path, file and environment routines on top of POSIX calls. Names
 * sent to the system are turned from code page 936 into UTF-8 with cp936::ToUtf8, and its answers
 * come back through FromUtf8. OpenRegularFile opens without blocking, checks the descriptor's type
 * with fstat, and only then clears O_NONBLOCK; FileErrorMessage turns its error codes into text.
 * ProgramFileName reads /proc/self/exe unless a non-empty override, guarded by a mutex and set by
 * tests, is present.
 */
#include "SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Walks the format byte by byte and takes one argument per directive, in order. Arguments left
// over at the end are ignored without error. Example: Format("%d%%", {5}) gives "5%".
AnsiString Format(const AnsiString& format, std::initializer_list<FormatArg> args) {
    AnsiString out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    auto invalid = [&]() {
        return EConvertError("Format '" + format + "' invalid or incompatible with argument");
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // A lone % as the last byte has no directive after it and is an error.
        if (++i >= format.size()) throw invalid();
        char directive = format[i];
        if (directive == '%') {
            out.push_back('%');
            continue;
        }
        if (next == args.end()) throw invalid();
        const FormatArg& arg = *next++;
        // The directive must match the alternative the variant holds, so passing an integer to %s
        // raises instead of being converted.
        if (directive == 's' || directive == 'S') {
            if (!std::holds_alternative<AnsiString>(arg)) throw invalid();
            out += std::get<AnsiString>(arg);
        } else if (directive == 'd' || directive == 'D') {
            if (!std::holds_alternative<std::int64_t>(arg)) throw invalid();
            out += std::to_string(std::get<std::int64_t>(arg));
        } else {
            throw invalid();
        }
    }
    return out;
}

AnsiString Trim(const AnsiString& s) {
    // Both ends stop at the first byte of 33 or more. An all-blank string gives empty text because
    // first meets last.
    std::size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) < 33) ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) < 33) --last;
    return s.substr(first, last - first);
}

AnsiString IntToStr(std::int64_t value) { return std::to_string(value); }

// Examples: "-$10" gives -16, "$FFFFFFFF" gives -1, "2147483648" is refused, and "-2147483648" is
// the lowest decimal value accepted.
std::int32_t StrToInt(const AnsiString& s) {
    auto invalid = [&]() { return EConvertError("'" + s + "' is not a valid integer value"); };
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, blanks only, a sign only, or a prefix only leaves no digits and is refused here.
    if (i >= s.size()) throw invalid();
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            throw invalid();
        value = value * base + digit;
        // The check runs after every digit, so value never goes above 0xFFFFFFFF times 16 plus 15,
        // and the 64-bit arithmetic cannot overflow.
        if (value > 0xFFFFFFFFull) throw invalid();
    }
    if (base == 16) {
        std::uint32_t pattern = static_cast<std::uint32_t>(value);
        // Negation wraps in unsigned arithmetic, so any 32-bit hexadecimal pattern is accepted
        // with either sign.
        if (negative) pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }
    if (negative) {
        // When the value is negative the limit is one higher, because -2147483648 fits in 32 bits.
        if (value > 2147483648ull) throw invalid();
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    }
    if (value > 2147483647ull) throw invalid();
    return static_cast<std::int32_t>(value);
}

namespace {

// XOR with 0x20 flips the case of an ASCII letter, so only letters in the range from first to last
// change. Skipping a lead byte's successor keeps a double-byte character intact even when its
// second byte falls in that range.
AnsiString FoldAscii(std::string_view s, char first, char last) {
    AnsiString out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (cp936::IsLeadByte(out, i))
            ++i;  // the trail byte belongs to the character
        else if (out[i] >= first && out[i] <= last)
            out[i] = static_cast<char>(out[i] ^ 0x20);
    }
    return out;
}

}  // namespace

AnsiString UpperCase(std::string_view s) { return FoldAscii(s, 'a', 'z'); }
AnsiString LowerCase(std::string_view s) { return FoldAscii(s, 'A', 'Z'); }

AnsiString ExtractFilePath(const AnsiString& path) {
    // Only '/' counts as a separator: "dir/file.txt" gives "dir/" and "file.txt" gives empty text.
    std::size_t slash = path.rfind('/');
    return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1);
}

AnsiString ExpandFileName(const AnsiString& name) {
    if (!name.empty() && name[0] == '/') return name;
    AnsiString dir = GetCurrentDir();
    // If the current directory cannot be read, dir becomes "/" and the name is joined to the root.
    // "." and ".." parts are not resolved.
    if (dir.empty() || dir.back() != '/') dir.push_back('/');
    return dir + name;
}

namespace {
bool StatOf(const AnsiString& name, struct stat& st) {
    return ::stat(cp936::ToUtf8(name).c_str(), &st) == 0;
}
}  // namespace

bool FileExists(const AnsiString& name) {
    struct stat st;
    // stat follows links, so a link to a file counts as a file. A name that cannot be stat'ed
    // counts as absent.
    return StatOf(name, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& name) {
    struct stat st;
    return StatOf(name, st) && S_ISDIR(st.st_mode);
}

bool SetCurrentDir(const AnsiString& dir) { return ::chdir(cp936::ToUtf8(dir).c_str()) == 0; }

AnsiString GetCurrentDir() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return AnsiString();
    return cp936::FromUtf8(buffer);
}

AnsiString SysErrorMessage(int error) {
    char buffer[256];
    // The pointer strerror_r returns is used, not buffer, because that pointer holds the message
    // in the form of the call used here.
    return cp936::FromUtf8(strerror_r(error, buffer, sizeof buffer));
}

int OpenRegularFile(const AnsiString& name, int flags, int* error, unsigned mode) {
    const std::string path = cp936::ToUtf8(name);
    // O_NONBLOCK: a FIFO opens at once instead of waiting for its other end.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    struct stat st;
    if (fd < 0) {
        int cause = errno;
        // A FIFO without a reader refuses a writer with ENXIO: it is still no file of ours.
        if (cause == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            cause = kNotARegularFile;
        *error = cause;
        return -1;
    }
    int cause = 0;
    // The type is checked on the descriptor actually opened, not on the name again, so the check
    // applies to that very object.
    if (::fstat(fd, &st) != 0)
        cause = errno;
    else if (S_ISDIR(st.st_mode))
        cause = EISDIR;
    else if (!S_ISREG(st.st_mode))
        cause = kNotARegularFile;
    if (cause != 0) {
        ::close(fd);
        *error = cause;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

AnsiString FileErrorMessage(int error) {
    return error == kNotARegularFile ? AnsiString("Not a regular file") : SysErrorMessage(error);
}

AnsiString GetEnvironmentVariable(const AnsiString& name) {
    const char* value = std::getenv(cp936::ToUtf8(name).c_str());
    // An unset variable and one set to empty text give the same answer.
    return value ? cp936::FromUtf8(value) : AnsiString();
}

namespace {
std::mutex program_file_mutex;
AnsiString program_file_override;
}  // namespace

AnsiString ProgramFileName() {
    {
        std::lock_guard lock(program_file_mutex);
        // The lock is released before readlink, so it guards only the read of the override.
        if (!program_file_override.empty()) return program_file_override;
    }
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so exactly n bytes are taken. A path longer than the
    // buffer comes back cut short.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0) return AnsiString();
    return cp936::FromUtf8(std::string_view(buffer, n));
}

void SetProgramFileNameForTesting(const AnsiString& file_name) {
    std::lock_guard lock(program_file_mutex);
    program_file_override = file_name;
}
