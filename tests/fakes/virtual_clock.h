// Virtual time for tests: links in place of platform/clock.cpp. Sleeps
// advance the clock instead of waiting; a hook runs at every sleep so a test
// can script what happens "meanwhile".
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

void VirtualClock_Reset(int64_t monoUs = 1'000'000, std::time_t wall = 1'700'000'000);
void VirtualClock_Advance(int64_t us);
void VirtualClock_SetWall(std::time_t wall);
void VirtualClock_SetWallUs(int64_t wallUs);  // a wall clock with a fraction of a second
// Called after each sleep's advance with the new monotonic time.
void VirtualClock_SetSleepHook(std::function<void(int64_t nowUs)> hook);
int64_t VirtualClock_SleptUs();  // total slept since the last reset
// Every Clock_SetWallTime since the last reset, and whether the next ones are
// refused (-1, the wall clock unchanged). An accepted call sets the wall.
std::vector<std::time_t> VirtualClock_SetWallCalls();
void VirtualClock_RefuseSetWall(bool refuse);
