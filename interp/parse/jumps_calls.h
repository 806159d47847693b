// Jumps, loops and calls of the execute pass: every one repositions the
// scanner at a file offset from the program index; calls save the caller's
// state in the callee's record and returns restore it.
#pragma once

#include <cstdint>

#include "core/machine/error_codes.h"

extern int32_t gRepeatLimit;  // repeat limit of the program being executed
extern int32_t gRepeatCount;  // its current repetition

// Errors of this module (error_codes.h) are reported with gBlockLine,
// gBlockOffset and the file of the statement.

// Fixed program numbers.
inline constexpr int PROG_REPEAT_MACRO = 10047;  // M47: its return restarts the run file
inline constexpr int PROG_END_M2 = 8002;         // an M99 in these two ends the run
inline constexpr int PROG_END_M30 = 8030;

// All below run on the program-run thread inside the parse; they block only on
// opening or reading a program file and allocate only path copies (and a
// library text kept anew). Results: 0 done (or nothing to do); otherwise the
// parse has been ended, or for error 2 the call was skipped: the error
// number (-2 for the quiet end of 8002/8030).

// Targets are label numbers of the current program (loop pseudo labels
// included); -1 means no jump. A missing label reports its error (5, 4, 3)
// and ends the parse.
int GcProg_Goto(int n);
int GcProg_WhileJump(int n);
int GcProg_EndJump(int n);

// Calls program p count times (the callee starts at its header): error 2 when
// p is not indexed, 18 when p is running already (the start program or a
// caller on the chain), 16 when its file cannot be opened, 36 when its
// file changed since the index was made.
int GcProg_Call(int p, int count, int startCount);
// Hands the call's argument words (gG65Args) to p's locals #1..#18 before the
// call; an unknown or running p drops them (the call then reports): 2 or 18.
int GcProg_PassArgs(int p);
// M99 of a called program: repeat, or back to the caller.
int GcProg_Return();
// Makes path the scanner input at offset (GcLex_Switch only for another
// file: the file left stays open for the way back, a library file is read
// from its kept text): 1, or 0 when it cannot be opened (the scanner then
// has no input and reads the end of input), or -1 when it is a library or
// run file no longer the version the index was made of (GcProg_TextHolds;
// the scanner then reads the end of input).
int GcProg_OpenAt(const char* path, int offset);

// A file read in the middle of the run was found changed (the scanner's
// watch, GcProg_TextHolds): alarm 36 naming the program whose text was read
// and its file, without a line (the file's lines are no longer those that
// ran).
void GcProg_ReportFileChanged();

// Run start: forgets every running call and marks the program the run
// starts in as running.
void GcProg_ResetCalls(int startProg);
