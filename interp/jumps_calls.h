// Jumps, loops and calls of the execute pass: every one repositions the
// scanner at a file offset from the program index; calls save the caller's
// state in the callee's record and returns restore it.
#pragma once

#include <cstdint>

extern int32_t gRepeatLimit;  // repeat limit of the program being executed
extern int32_t gRepeatCount;  // its current repetition

// Targets are label numbers of the current program (loop pseudo labels
// included); -1 means no jump. A missing label reports its error (5, 4, 3)
// and ends the parse. Program-run thread.
int GcProg_Goto(int n);
int GcProg_WhileJump(int n);
int GcProg_EndJump(int n);

// Calls program p count times (the callee starts at its header); error 2
// when p is not indexed. PassArgs hands the call's argument words (gG65Args)
// to p's locals #1..#18 before the call.
int GcProg_Call(int p, int count, int startCount);
int GcProg_PassArgs(int p);
// M99 of a called program: repeat, or back to the caller.
int GcProg_Return();
// Makes path the scanner input at offset: 0 when it cannot be opened.
int GcProg_OpenAt(const char* path, int offset);
