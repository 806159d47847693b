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

// Starts an auxiliary run of path (the run-log request: a readable file,
// after any auxiliary run still active, axes coupled, gAuxRun before the
// request): 1 when requested, 0 when not (no readable regular file, which
// gets a message line, or a stop request). The caller sets the machine mode
// in front. GUI thread.
int KeyCmd_RequestAuxRun(const char* path);

// Starts a main run: axes coupled, then the words and gRunRequest last
// (release). GUI thread.
void KeyCmd_RequestRun(const RunRequest& words);

// A macro file run from a key: refused (0) while the machine is busy, a
// program runs or the interpolator runs; else mode 11 and the auxiliary run
// request (1). A path that is no readable regular file starts nothing, gets
// a message line naming it and leaves the machine mode as it was (0). GUI
// thread.
int KeyCmd_MacroStart(const char* path);

// Feed percentage of a card feed period: 25000000 / period x 100 truncated;
// 0 for period 0 and for the hold period.
int KeyCmd_PeriodPercent(uint32_t period);
