// Cutter compensation state machine: decides the state of each block's ring
// entry from G40/G41/G42 and turns the held entries into the block's finished
// segments in gCompOut. A compensated move is held until the next move in the
// plane is known, because its end is the corner between the two offset paths.
#pragma once

#include "core/machine/error_codes.h"
#include "interp/cutcomp/cutcomp.h"

// Both run after motion preparation has pushed the block's entry and set the
// machine position from its programmed end; the statement executor reports
// their errors with the block's line. In a program's flow the ring holds,
// after each block, nothing (compensation off) or one start-up or active
// entry followed by at most four pass entries (Z-only, F-only blocks): the
// block that would be the sixth entry gets 55 from the push, before anything
// of it runs. A plane change under compensation is no error: each entry
// keeps its own plane's coordinates and the corners combine them as they are.

// Decides the state of the newest entry from modal group 7 before and after
// the block: 0; 52 start-up without a usable D word (1..16; the entry then
// stays in the ring with no valid state and the context is unchanged);
// 56 start-up or cancel on an arc or without motion in the plane.
StepResult CutComp_Begin();

// Runs the state machine over the ring and writes the block's finished
// segments into gCompOut (gCompOutCount of them); the rest stays held.
// 0; 56 an entry of a state the held entry cannot be followed by (start-up
// directly followed by cancel); 57 a transition without a usable point.
// After an error the ring keeps its entries and gCompOutCount is 0.
StepResult CutComp_Process();
