// Run-from-line start of the look-ahead driver: before a run that starts at a
// later line streams its first node, the tool in the spindle is checked
// against the block's, and the machine is brought to the block's start with
// its spindle, coolant and clamp state.
#pragma once

#include "planner/lookahead.h"

// At the run's first node, when the run starts at gStartLine > 1 and has not
// been started yet: the tool check against parameter 800 (refusal: text 867
// in the message box, run words cleared, slot 1 saved, parse ended; result
// 1), else the block's spindle, coolant and clamp, the approach move to the
// block's start, the axis coupling and gRunStarted := 1 (result 0).
// Program-run thread; blocks in the message box and the approach move.
int32_t Plan_RunFromLineStart(const SegmentNode& first);

// Ends the parse: the scanner at the end of its file, then reset.
void Plan_EndParse();
