// Positioning moves outside the planner: vector moves of several axes, the
// input-stop (probing) move and the manual-move worker.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/machine_state.h"

// Moves the axes by the distances (units) at speed until input reaches the
// level; mode and option are the move's options (#1895..). -1 the move
// ended (the stop point is in parameters 380+), -2 a pause stopped it, 101
// stop request. Program-run thread; blocks for the move.
int32_t Jog_InputStopMove(const std::array<double, AXIS_MAX>& distances, float speed, int32_t input,
                          int32_t level, int32_t mode, int32_t option);

// Starts all axes at once toward the distances (units) at speed (units per
// minute) and returns 0 without waiting; the caller waits for idle axes (the
// planner's direct rapid, the executor's direct moves).
int32_t Jog_MoveToPositions(const std::array<double, AXIS_MAX>& distances, double speed);

// Relative approach and resume move by the distances (units) with the Z
// rule; the axes are made independent for the move and coupled again at its
// end, also after a stop. 0 done, 101 stop request. Program-run and
// streaming threads; blocks for the move.
int32_t Jog_MoveResume(const std::array<double, AXIS_MAX>& distances);

// A distance move ends on its last pulse; one pulse allows for a count read
// on the edge of the last step.
inline constexpr int32_t JOG_ARRIVAL_TOLERANCE_PULSES = 1;

// Jog_MoveResume for a move that a program continues from (a resume's return
// move, a run-from-line approach): latched limit and input stops are cleared
// first, and afterwards every axis taking part must have moved by its
// pulses (within JOG_ARRIVAL_TOLERANCE_PULSES) with no limit or input stop
// reported, else the program must not go on. 0 arrived, 101 stop request,
// else ERR_APPROACH_LIMIT, ERR_APPROACH_INPUT or ERR_APPROACH_SHORT.
// Program-run and streaming threads; blocks for the move.
int32_t Jog_MoveResumeChecked(const std::array<double, AXIS_MAX>& distances);

// ---- manual-move worker -------------------------------------------------------

// Mailbox of the worker: the poster writes axis and pulses first and the
// request last (release); the worker reads the request (acquire), then the
// rest, and clears the request last, once the move has ended.
inline constexpr int MANUAL_MOVE_NONE = 0;
inline constexpr int MANUAL_MOVE_TO_WORK_ZERO = 1;  // rise to parameter 69, then the work zero
inline constexpr int MANUAL_MOVE_AXIS = 2;          // one axis by gManualMovePulses

// ---- building blocks of the positioning moves ----------------------------------

