// Test set-ups write the run state (#1630) and the pause request (#1620)
// directly, as a program's own store would, before their threads run or in
// place of a thread the test does not start. The controller writes them
// through the run's owner alone (core/machine/run_owner.h).
#pragma once

#include "core/machine/machine_state.h"

inline void Test_SetRunState(RunState s) { SysVar_Set(SYSVAR_RUN_STATE, Run_Value(s)); }
inline void Test_SetPauseRequest(PauseRequest p) { SysVar_Set(SYSVAR_PAUSE_REQUEST, Run_Value(p)); }
