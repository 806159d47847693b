// The process table as the restart guard sees it, and the controller's start.
//
// The board's `ps` prints one line per process with the command text from
// byte 26 on; the guard looks there for "./parse.out". The host build writes
// the same layout itself from /proc, listing only the processes whose working
// folder lies inside the sandbox, so a controller of another sandbox (or a
// developer's own shell) is never taken for this one.
#pragma once

#include <string_view>

// Byte of a listing line where the command text starts.
inline constexpr int PROCESS_COMMAND_COLUMN = 26;

// "ps > <targetPath>": the process list written into the file. False when
// the file could not be written.
bool Process_WriteList(std::string_view targetPath);

// Starts the controller "./parse.out" in "/mnt/nand1-1/" through the shell
// and returns its exit status once it has ended (-1 when the shell could not
// run it). The host build passes the sandbox root on as the controller's
// option "--sandbox ROOT".
int Process_RunController();
