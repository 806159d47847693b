// Move submission: the planner's entry for the finished moves of one block
// (gCompOut), which become queued line and arc segments.
#pragma once

#include <cstdint>

#include "core/machine/param_numbers.h"

// Arcs above this radius (units) are always cut into chords.
inline constexpr double PLAN_CHORD_RADIUS = 100000.0;

// 70 + machine axis: a block moves an axis whose pulses per unit (parameter
// 1 + axis) is 0 or negative; nothing of the block is queued.
inline constexpr int32_t PLAN_ERR_NO_PULSE_RATE = 70;

// Queues gCompOut[0 .. gCompOutCount - 1] in order. 0, or the first non-zero
// result: 70..74 (PLAN_ERR_NO_PULSE_RATE), 54 bad plane, 8 no node or bad input (a non-finite move or one
// beyond 32-bit pulses anywhere in the block: nothing of the block queued,
// one line printed), 101 stop, -2 pause, -1 skipped direct rapid, or the
// tool-centre-point walk's result. Program-run thread; blocks while the
// segment queue is full.
int32_t Plan_SubmitMoves();
