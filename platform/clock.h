// Time for the whole controller: monotonic time, wall clock and sleeps.
// Tests replace this module at link time with tests/fakes/virtual_clock.cpp,
// whose sleeps advance a virtual clock, so timed loops run deterministically.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

int64_t Clock_MonoUs();  // monotonic microseconds since an arbitrary start
int64_t Clock_MonoMs();
std::time_t Clock_WallTime();                     // time()
int64_t Clock_WallTimeUs();                       // wall clock in microseconds since the epoch
void Clock_LocalTime(std::time_t t, std::tm* out);  // localtime_r
// Sets the wall clock to t (whole seconds): settimeofday on the board. The
// host build never touches the build machine's clock: it prints the call and
// keeps an offset that Clock_WallTime and Clock_WallTimeUs add from then on.
// 0, or -1 when the clock refuses the time (a time before 1970 always).
// GUI thread.
int Clock_SetWallTime(std::time_t t);
void Clock_SleepUs(int64_t us);                    // usleep
void Clock_SleepMs(int64_t ms);
// Blocks until `word` no longer holds `value`; whoever changes it calls
// word.notify_all(). Here a wait on the atomic itself; the test clocks poll
// the word between their own sleeps, so virtual time moves on meanwhile.
void Clock_WaitWhile(const std::atomic<int>& word, int value);
// As Clock_WaitWhile, but gives up after timeoutUs; true when the word
// changed. For callers that must not hang when the writer has stopped.
bool Clock_WaitWhileFor(const std::atomic<int>& word, int value, int64_t timeoutUs);
