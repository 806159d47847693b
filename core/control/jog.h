// Manual motion outside programs: handwheel follow, jog keys, work zeros,
// axis coupling around runs and handwheel-guided running, and the busy test
// that every screen asks before it starts an operator action.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/machine_state.h"
#include "platform/owner_mutex.h"

// Serialises the handwheel follow (control loop), the jog keys (GUI) and the
// parameter push, so none of them starts a move on half-written words. Taken
// before gMotionMutex, never inside it.
extern OwnerMutex gJogMutex;

// Jog speed set: not 0 uses parameters 40+a, 0 uses 45+a (a panel key
// toggles it on the GUI thread; the handwheel follow reads it).
extern std::atomic<int> gJogSpeedSelect;

// Handwheel selection as the control loop last read it (step 0..2, axis
// 0..4 or -1) and the request to start the follow afresh (set by the control
// loop and the parameter push, cleared by the follow).
extern std::atomic<int> gHandwheelStep;
extern std::atomic<int> gHandwheelAxis;
extern std::atomic<int> gHandwheelReset;

// Handwheel-guided running: active flag, whether the wheel drives the feed
// now, the control loop's moving-tick counter and the feed period it set last.
extern std::atomic<int> gHandwheelRun;
extern std::atomic<int> gHandwheelFeedOn;
extern std::atomic<int> gHandwheelFeedCount;
extern std::atomic<uint32_t> gHandwheelFeedPeriod;

// Coupling (configuration word B bit 2). Couple: every enabled axis but the
// spindle axis follows the interpolated records (before every run).
// Decouple: every enabled axis independent with its own speeds written.
// Any thread; take gMotionMutex inside the register operations only.
void Jog_CoupleAxes();
void Jog_DecoupleAxes();
// After #1800 + axis changed gAxisEnabled[axis]: a disabled axis becomes
// independent with its own speeds, an enabled one is coupled; nothing for
// the spindle axis. Program-run thread.
void Jog_SetAxisCoupling(int axis);

// Clears gControlTick and waits on it until the control loop sets it again
// (and notifies), so one fresh status poll lies behind the caller. Program-run,
// streaming, worker and GUI threads; blocks for up to one control tick.
void Jog_WaitControlTick();
// As Jog_WaitControlTick, but returns after JOG_TICK_WAIT_BOUND_US at the
// latest (the control loop may be stopped): the GUI thread must not hang.
// 1 when a tick came.
inline constexpr int64_t JOG_TICK_WAIT_BOUND_US = 50'000;
int Jog_WaitControlTickBounded();

// Handwheel-guided running. Start: with the interpolator running, both feed
// periods ramp to a hold first (the wheel drives the feed from then on).
// Stop: the overrides ramp back up from 1 % while a program runs. GUI thread;
// both block for the ramp.
void Jog_StartHandwheelRun();
void Jog_StopHandwheelRun();
void Jog_SetHandwheelRun(int on);
int Jog_HandwheelRunActive();  // any thread

// Non-zero while an operator action must be refused: a program run (mode 8
// or 9, streaming, run state 0), else the interpolator and axis busy bits of
// the last poll (the spindle axis's bit left out when it is an axis). Any
// thread; lock-free.
int Machine_IsBusy();

// ---- jog keys, work zeros and single-axis requests -------------------------

// What moves each axis by hand: none, a continuous jog, a step jog or a
// handwheel move. A jog key acts on an axis only while it is idle or moved
// by hand; the handwheel follow puts idle axes back to none.
inline constexpr int JOG_STATE_NONE = 0;
inline constexpr int JOG_STATE_CONTINUOUS = 2;
inline constexpr int JOG_STATE_STEP = 3;
inline constexpr int JOG_STATE_HANDWHEEL = 4;

