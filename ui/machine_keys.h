// The machine keys of the key handler: run start, pause, stop and reset,
// jog and its modes, overrides, macro files of the spindle, external and
// user keys, posted homing and zero keys, quick-run slots and the code
// reader. Every action is a request through the run words or a screen
// request; the handler waits for no motion (the stop ramp and the code
// reader block the GUI thread as they must).
#pragma once

#include "core/machine/machine_state.h"

// Acts on a machine key code; false when code is none (the caller tries
// nothing else then). GUI thread only.
bool KeyCmd_MachineKey(int code, int state);

// Cycle start (press only): resume, start the chosen program or only
// restart the processing timer, by the run state. GUI thread.
void KeyCmd_CycleStart(int state);

// Starts a main run: axes coupled, then the words and gRunRequest last
// (release); false when the mode's owner refused the run's mode. GUI thread.
bool KeyCmd_RequestRun(const RunRequest& words);

// A macro file run from a key: refused (0) while the machine is busy, a
// program runs or the interpolator runs; else the run log's macro run
// (RunLog_RunMacro: mode 11 with the request, 1). A path that is no readable
// regular file starts nothing, gets a message line naming it and leaves the
// machine mode as it was (0). GUI thread.
int KeyCmd_MacroStart(const char* path);

// Feed percentage of a card feed period: 25000000 / period x 100 truncated;
// 0 for period 0 and for the hold period.
int KeyCmd_PeriodPercent(uint32_t period);
