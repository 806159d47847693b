// Move submission: the planner's entry for the finished moves of one block
// (gCompOut), which become queued line and arc segments.
#pragma once

#include <cstdint>

#include "core/machine/error_codes.h"
#include "core/machine/param_numbers.h"

// Arcs above this radius (units) are always cut into chords.
inline constexpr double PLAN_CHORD_RADIUS = 100000.0;

// Queues gCompOut[0 .. gCompOutCount - 1] in order. 0, or the first non-zero
// result: ERR_NO_PULSE_RATE + machine axis (the block moves an axis whose
// pulses per unit is 0: nothing queued), 54 bad plane, 8 no node or bad
// input (a non-finite move or one
// beyond 32-bit pulses anywhere in the block: nothing of the block queued,
// one line printed), ALARM_STOPPED, STEP_QUIET_END (pause), STEP_NOTHING
// (skipped direct rapid), or the
// tool-centre-point walk's result. Program-run thread; blocks while the
// segment queue is full.
StepResult Plan_SubmitMoves();
