// Starting a program as the Windows process start does, from an argument
// vector (nothing is split, so no argument can turn into two): the program is
// looked for as Windows looks for it (the running program's folder, the
// current folder, then PATH; ".exe" appended to a name without an extension),
// the first file of that name is the one started, and it runs detached:
// nothing waits for it and it leaves no zombie. Its environment is ours with
// the registry's system environment block applied, as a process created after
// those values were written would get them.
//
// A console program started shown gets a window of its own when a display is
// present (DISPLAY or WAYLAND_DISPLAY set): it runs inside a terminal window,
// "x-terminal-emulator" or else "xterm" from PATH. Hidden, without a display
// or without a terminal it runs on our own standard input and output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/AnsiString.h"

using UINT = std::uint32_t;

inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOW = 5;
// What WinExec answers when it cannot start the program (values above 31 mean
// success).
inline constexpr UINT ERROR_FILE_NOT_FOUND = 2;
inline constexpr UINT ERROR_PATH_NOT_FOUND = 3;
inline constexpr UINT ERROR_ACCESS_DENIED = 5;
inline constexpr UINT ERROR_BAD_FORMAT = 11;

// args[0] names the program; the rest are its arguments, passed as they are.
UINT WinExec(const std::vector<AnsiString>& args, UINT show);

// The same, with text handed to the program's standard input ahead of what
// the user types (ours, or the terminal window's): the way to give a program
// a secret without putting it on a command line or into a file. The variables
// named in hidden are left out of its environment.
UINT WinExecWithInput(const std::vector<AnsiString>& args, UINT show, const AnsiString& input,
                      const std::vector<std::string>& hidden = {});

// The file that a program name resolves to by the rules above, executable or
// not; empty text when none exists.
AnsiString FindProgram(const AnsiString& name);
// The terminal emulator that shown console programs run in; empty text when
// no display is present or no terminal is installed.
AnsiString FindTerminal();
// Our environment with the registry's system environment block applied, less
// the variables named in hidden.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& hidden = {});
