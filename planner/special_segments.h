// Special segments: markers, dwells and output changes that travel in stream
// order through the segment queue, and the wait until every queued segment
// has been executed.
#pragma once

#include <cstdint>

#include "core/machine/error_codes.h"

// Each of the four skips (queues nothing) before the run-from-line start line
// and in a preview run. Program-run thread; blocks while the queue is full.

// A node carrying gBlockState, reached in stream order. STEP_DONE,
// ERR_NO_ROOM, ALARM_STOPPED, STEP_QUIET_END (pause).
StepResult Plan_QueueMarker();
// A dwell of the given milliseconds. STEP_DONE,
// ERR_NO_ROOM, ALARM_STOPPED, STEP_QUIET_END (pause).
StepResult Plan_QueueDwell(int32_t milliseconds);
// Output change: bit n of mask/values is output n + 1, bit 24 the spindle
// speed value (spindleSpeed). STEP_DONE,
// ERR_NO_ROOM, ALARM_STOPPED, STEP_QUIET_END (pause).
StepResult Plan_QueueOutputs(uint32_t mask, uint32_t values, double spindleSpeed);
// Waits until the card has executed every segment queued so far. STEP_DONE;
// STEP_NOTHING when skipped (before the start line, preview); ERR_NO_ROOM;
// ALARM_STOPPED; STEP_QUIET_END (pause).
StepResult Plan_SyncWait();
