// Recording fake of the positioning moves (fake_positioning.cpp).
#pragma once
#include <array>

#include "core/machine/machine_state.h"

// Where Jog_InputStopMove leaves the axes: written into parameters 380+
// (axes below gAxisCount) when the move ends with -1.
extern std::array<double, AXIS_MAX> gFakeProbeStopPoint;
