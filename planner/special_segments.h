// Special segments: markers, dwells and output changes that travel in stream
// order through the segment queue, and the wait until every queued segment
// has been executed.
#pragma once

#include <cstdint>

// Each of the four skips (queues nothing) before the run-from-line start line
// and in a preview run. Program-run thread; blocks while the queue is full.

// A node carrying gBlockState, reached in stream order. 0, 8, 101, -2.
int32_t Plan_QueueMarker();
// A dwell of the given milliseconds. 0, 8, 101, -2.
int32_t Plan_QueueDwell(int32_t milliseconds);
// Output change: bit n of mask/values is output n + 1, bit 24 the spindle
// speed value (spindleSpeed). 0, 8, 101, -2.
int32_t Plan_QueueOutputs(uint32_t mask, uint32_t values, double spindleSpeed);
// Waits until the card has executed every segment queued so far. 0; -1 when
// skipped (before the start line, preview); 8; 101 stop; -2 pause.
int32_t Plan_SyncWait();
