// Starting a program from a command line, as the Windows process start does:
// the command line is split by the Windows rules, the program is looked for in
// the running program's folder, the current folder and PATH (the name as
// given, then with ".exe"), and it runs detached: nothing waits for it and it
// leaves no zombie. Its environment is ours with the registry's system
// environment block applied, as a process created after those values were
// written would get them.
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
inline constexpr UINT ERROR_BAD_FORMAT = 11;

UINT WinExec(const AnsiString& command_line, UINT show);

// The same, with text handed to the program's standard input ahead of ours
// (which follows it): the way to give a program a secret without putting it
// on a command line or into a file. The variables named in hidden are left
// out of its environment.
UINT WinExecWithInput(const AnsiString& command_line, UINT show, const AnsiString& input,
                      const std::vector<std::string>& hidden = {});

// The command line split as the Windows run-time splits it.
std::vector<AnsiString> SplitCommandLine(const AnsiString& command_line);
// The file that a program name resolves to, or empty text when none does.
AnsiString FindProgram(const AnsiString& name);
// Our environment with the registry's system environment block applied, less
// the variables named in hidden.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& hidden = {});
