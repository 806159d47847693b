// What the batch runner tells its user: the exit codes of a batch run and
// the escaping of text that comes from programs and files, so that a binary
// program's bytes never reach the terminal as control sequences.
#pragma once

#include <string>
#include <string_view>

inline constexpr int RUN_EXIT_END = 0;    // the program ran to its end without an alarm
inline constexpr int RUN_EXIT_ALARM = 1;  // the run ended on an alarm, or the planner refused it
// The launcher could not run it (the program, the sandbox or the data folder
// it installs), it did not end in time, or the controller ended itself (an
// exit the runner did not ask for, named in the report).
inline constexpr int RUN_EXIT_LAUNCHER = 2;

// Well-formed UTF-8 stays as it is; tab, line feed, carriage return and the
// backslash become "\t", "\n", "\r" and "\\"; every other control character
// (C0, DEL, C1) and every byte that is not part of a well-formed UTF-8
// character becomes "\xNN".
std::string Report_Escape(std::string_view text);
