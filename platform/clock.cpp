// Real clock (see clock.h).
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

#include <cstdio>

namespace {
// Host build: what the set wall clock is ahead of the machine's (us).
std::atomic<int64_t> gWallOffsetUs{0};
}  // namespace

int64_t Clock_MonoUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t Clock_MonoMs() { return Clock_MonoUs() / 1000; }

int64_t Clock_WallTimeUs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000 + gWallOffsetUs.load();
}

std::time_t Clock_WallTime() { return static_cast<std::time_t>(Clock_WallTimeUs() / 1000000); }

int Clock_SetWallTime(std::time_t t) {
  if (t < 0) return -1;
#ifdef CNC_TARGET_BOARD
  const timeval tv{t, 0};
  return settimeofday(&tv, nullptr) == 0 ? 0 : -1;
#else
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t realUs = static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  gWallOffsetUs = static_cast<int64_t>(t) * 1000000 - realUs;
  std::printf("clock: wall time set to %lld (host: kept as an offset)\n", static_cast<long long>(t));
  std::fflush(stdout);
  return 0;
#endif
}

void Clock_LocalTime(std::time_t t, std::tm* out) { localtime_r(&t, out); }

void Clock_SleepUs(int64_t us) {
  if (us <= 0) return;
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void Clock_SleepMs(int64_t ms) { Clock_SleepUs(ms * 1000); }

void Clock_WaitWhile(const std::atomic<int>& word, int value) { word.wait(value); }

// Polled: an atomic wait has no timeout. The step keeps the delay after a
// change small against the waits this serves (a 10 ms control tick).
bool Clock_WaitWhileFor(const std::atomic<int>& word, int value, int64_t timeoutUs) {
  constexpr int64_t kStepUs = 200;
  const int64_t deadline = Clock_MonoUs() + timeoutUs;
  while (word.load() == value) {
    if (Clock_MonoUs() >= deadline) return false;
    Clock_SleepUs(kStepUs);
  }
  return true;
}
