// Resuming an interrupted run from its breakpoint record: the tool check, the
// return move to the block's start in today's offsets (with spindle, coolant
// and clamp on again and backlash on reversing axes), then the interpreter
// state and the run request; or, with parameter 76, a fresh run from the
// record's line.
#pragma once

#include "interp/run/breakpoints.h"

// Restores the interrupted block's state from the breakpoint record of the
// slot and requests the run to continue (parameter 76 = 0), or requests a
// fresh run from the record's line (76 >= 1). 0, or an error number (16, 25,
// 51, 54, or the return move's result; 101 when a Stop key closed the tool
// box, whose stop then stands). Streaming thread (resume after a
// pause) while the run is paused and no run request is pending; reads files,
// blocks for the return move and a tool message box.
int32_t Break_Resume(int32_t slot);

// Whether the slot holds a breakpoint to resume: 1; 0 when its file is
// missing or damaged, after the message list names it ("nothing to resume",
// a damaged file's fault before it) and the message line shows it until the
// next run. The resume asks before anything moves or starts, so a press with
// nothing to resume runs nothing. Streaming thread; reads the file; allocates
// the texts.
int32_t Break_Resumable(int32_t slot);
