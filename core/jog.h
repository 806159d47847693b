// Manual motion outside programs: handwheel follow, jog keys, work zeros,
// axis coupling around runs and handwheel-guided running.
#pragma once

#include <atomic>

// Jog speed set: not 0 uses parameters 40+a, 0 uses 45+a (a panel key
// toggles it on the GUI thread; the handwheel follow reads it).
extern std::atomic<int> gJogSpeedSelect;

// Clears gControlTick and sleeps 1 us at a time until the control loop sets
// it again, so one fresh status poll lies behind the caller. Program-run and
// jog threads; blocks for up to one control tick.
void Jog_WaitControlTick();
// After #1800 + axis changed gAxisEnabled[axis]: a disabled axis becomes
// independent with its own speeds, an enabled one is coupled; nothing for
// the spindle axis. Program-run thread.
void Jog_SetAxisCoupling(int axis);
