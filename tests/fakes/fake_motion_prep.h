// Recording fake of motion preparation (fake_motion_prep.cpp): the position
// tables, and Interp_ProgramPosition counted with an optional hook.
#pragma once

#include <functional>

#include "interp/exec/motion_prep.h"

extern int gFakeProgramPositionCalls;
// Runs at every Interp_ProgramPosition call; default: gProgramPos := gMachinePos.
extern std::function<void()> gFakeProgramPositionHook;
