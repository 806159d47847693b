// Move submission: the planner's entry for the finished moves of one block
// (gCompOut), which become queued line and arc segments.
#pragma once

#include <cstdint>

// Queues gCompOut[0 .. gCompOutCount - 1] in order. 0, or the first non-zero
// result: 54 bad plane, 8 no node, 101 stop, -2 pause, -1 skipped direct
// rapid. Program-run thread; blocks while the segment queue is full.
int32_t Plan_SubmitMoves();
