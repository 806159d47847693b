// Lockstep virtual clock for whole-pipeline runs: links in place of
// platform/clock.cpp. While lockstep is on, time stands still as long as one
// of the machine threads (control loop, streaming, program run) is working;
// once all of them sleep, it jumps to the earliest wake-up and releases the
// threads due then. So a run costs only the CPU time of its threads, and the
// simulated card (virtual time) sees the threads exactly as fast as their
// sleeps say, however slow the build. Outside lockstep a sleep just adds its
// time, like tests/fakes/virtual_clock.cpp.
#pragma once

#include <cstdint>
#include <ctime>

// Free mode at monoUs; the stall count is cleared.
void LockstepClock_Reset(int64_t monoUs = 1'000'000, std::time_t wall = 1'700'000'000);

// Lockstep among `participants` threads: time advances only when at least
// that many threads sleep. The caller starts the participants afterwards and
// must not sleep on this clock itself while lockstep is on.
void LockstepClock_Begin(int participants);

// Back to free mode; every sleeper is released at once (before the
// participants are stopped, so none waits for a thread that has ended).
void LockstepClock_End();

// A participant blocked outside the clock (on a lock a sleeper holds, on a
// device) would stop time for good; after this much real time with all
// other threads asleep and nothing moving, the clock advances anyway. Such
// advances are counted: a run that needs them is worth a look.
inline constexpr int LOCKSTEP_STALL_MS = 100;
int64_t LockstepClock_StallAdvances();

// Lockstep sleeps shorter than this are stretched to it. The streaming
// thread polls the card's FIFO every 5 us while it waits for room, and the
// card takes one record per millisecond: polling every 100 us changes no
// decision, but costs a twentieth of the hand-overs (each poll is a device
// request on the simulated card).
inline constexpr int64_t LOCKSTEP_MIN_SLEEP_US = 100;

// Wake-ups handed out in lockstep since the reset (the cost of a run).
int64_t LockstepClock_Wakeups();
