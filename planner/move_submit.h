// Move submission: the planner's entry for the finished moves of one block
// (gCompOut), which become queued line and arc segments.
#pragma once

#include <cstdint>

inline constexpr int PARAM_RAPID_Z_SPLIT = 71;    // mirrored in planPara.rapidZSplit
inline constexpr int PARAM_DIRECT_RAPID = 72;     // mirrored in planPara.rapidDirect
inline constexpr int PARAM_ARC_CHORDS = 73;       // 1: arcs always as chords
inline constexpr int PARAM_DIRECT_RAPID_SPEED = 63;
// Arcs above this radius (units) are always cut into chords.
inline constexpr double PLAN_CHORD_RADIUS = 100000.0;

// Queues gCompOut[0 .. gCompOutCount - 1] in order. 0, or the first non-zero
// result: 54 bad plane, 8 no node or bad input (a non-finite move or one
// beyond 32-bit pulses anywhere in the block: nothing of the block queued,
// one line printed), 101 stop, -2 pause, -1 skipped direct rapid, or the
// tool-centre-point walk's result. Program-run thread; blocks while the
// segment queue is full.
int32_t Plan_SubmitMoves();
