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
#include <string>

// Free mode at monoUs; the stall count is cleared.
void LockstepClock_Reset(int64_t monoUs = 1'000'000, std::time_t wall = 1'700'000'000);

// Lockstep among `participants` threads: time advances only when at least
// that many threads sleep. The caller starts the participants afterwards and
// must not sleep on this clock itself while lockstep is on.
void LockstepClock_Begin(int participants);

// Back to free mode; every sleeper is released at once (before the
// participants are stopped, so none waits for a thread that has ended).
void LockstepClock_End();

// Lockstep among whichever threads sleep on the clock from now on: a thread
// becomes a participant at its first sleep and stays one. For a program that
// starts its own threads (and never ends them): the caller counts too, so it
// sleeps on this clock like the rest.
void LockstepClock_BeginAuto();

// Threads of this (pthread) name sleep in real time and take no part in the
// lockstep: a thread that polls devices beside the machine. The key input
// thread scans the panel matrix with the card's lock held across its 1 ms
// settle waits; in lockstep each thread that waited for that lock would
// stop time until a stall advance. "" for none (the reset's default).
void LockstepClock_SleepInRealTime(std::string name);

// Parks every thread but the caller: their sleeps never end (no stall
// advance either), the caller's own sleeps advance the clock as in free mode.
// For the end of a test whose threads run for ever.
void LockstepClock_Freeze();
// Participants waiting in a sleep now, and all participants.
int LockstepClock_Sleeping();
int LockstepClock_Participants();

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
