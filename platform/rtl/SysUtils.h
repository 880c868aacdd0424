// Text, number, file and environment routines of the run-time library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "AnsiString.h"
#include "Exceptions.h"

// One argument of Format: a text (%s) or an integer (%d).
using FormatArg = std::variant<AnsiString, std::int64_t>;

// Format with %s, %d and %%; a directive without a fitting argument raises
// EConvertError "Format '<fmt>' invalid or incompatible with argument".
AnsiString Format(const AnsiString& format, std::initializer_list<FormatArg> args);

// Removes every byte below 33 from both ends.
AnsiString Trim(const AnsiString& s);
AnsiString IntToStr(std::int64_t value);
// Decimal in the signed 32-bit range, or hexadecimal after $, x, X, 0x, 0X taken
// as a 32-bit pattern; leading blanks and one sign allowed. Otherwise raises
// EConvertError "'<s>' is not a valid integer value".
std::int32_t StrToInt(const AnsiString& s);
// ASCII letters changed, as code page 936 has them: only single-byte letters,
// never the trail byte of a double-byte character, whatever it looks like.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);

// The folder part of a path, its trailing "/" included; empty when there is none.
AnsiString ExtractFilePath(const AnsiString& path);
// The full path of a name relative to the current directory.
AnsiString ExpandFileName(const AnsiString& name);
// True for an existing file that is not a directory.
bool FileExists(const AnsiString& name);
bool DirectoryExists(const AnsiString& name);
bool SetCurrentDir(const AnsiString& dir);
AnsiString GetCurrentDir();
// The system's text for an errno value.
AnsiString SysErrorMessage(int error);

// The reason OpenRegularFile gives for a FIFO, a device, a socket.
inline constexpr int kNotARegularFile = -1;
// Opens a file by name with the open(2) flags given (O_CLOEXEC added), never
// waiting on a FIFO or a device: a link is followed, and anything but a
// regular file is refused. Answers the descriptor, or -1 with *error set to
// the errno value (EISDIR for a folder) or to kNotARegularFile.
int OpenRegularFile(const AnsiString& name, int flags, int* error, unsigned mode = 0666);
// SysErrorMessage that also names kNotARegularFile.
AnsiString FileErrorMessage(int error);

// The value of an environment variable; empty text when it is not set.
AnsiString GetEnvironmentVariable(const AnsiString& name);

// The running program's file: /proc/self/exe, unless a test set another.
AnsiString ProgramFileName();
void SetProgramFileNameForTesting(const AnsiString& file_name);
