// Positioning moves outside the planner: vector moves of several axes, the
// input-stop (probing) move and the manual-move worker.
#pragma once

#include <array>
#include <cstdint>

#include "core/machine_state.h"

// Moves the axes by the distances (units) at speed until input reaches the
// level; mode and option are the move's options (#1895..). -1 the move
// ended (the stop point is in parameters 380+), -2 a pause stopped it, 101
// stop request. Program-run thread; blocks for the move.
int32_t Jog_InputStopMove(const std::array<double, AXIS_MAX>& distances, float speed, int32_t input,
                          int32_t level, int32_t mode, int32_t option);
