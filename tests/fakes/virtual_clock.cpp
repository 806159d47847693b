// Virtual clock (see virtual_clock.h).
#include "tests/fakes/virtual_clock.h"

#include <atomic>
#include <mutex>

#include "platform/clock.h"

namespace {
// Keeps a monotonic counter that moves when a test resets or advances it or when code sleeps on
// it, and derives wall time from it through the base, fraction and anchor stored at the last wall
// setting. The waits are loops of 1 us sleeps, so the sleep hook can change the awaited word and
// end them on a single thread.
std::atomic<int64_t> gNowUs{1'000'000};
std::atomic<int64_t> gWallBase{1'700'000'000};
std::atomic<int64_t> gMonoAtWall{1'000'000};
std::atomic<int64_t> gWallFracUs{0};  // microseconds past gWallBase's second
std::atomic<int64_t> gSlept{0};
std::mutex gHookMutex;
std::function<void(int64_t)> gHook;
std::mutex gSetWallMutex;
std::vector<std::time_t> gSetWallCalls;  // guarded by gSetWallMutex
std::atomic<bool> gRefuseSetWall{false};
}  // namespace

void VirtualClock_Reset(int64_t monoUs, std::time_t wall) {
  gNowUs = monoUs;
  gWallBase = wall;
  gWallFracUs = 0;
  gMonoAtWall = monoUs;
  gSlept = 0;
  {
    std::lock_guard lock(gSetWallMutex);
    gSetWallCalls.clear();
  }
  gRefuseSetWall = false;
  std::lock_guard lock(gHookMutex);
  gHook = nullptr;
}

void VirtualClock_Advance(int64_t us) { gNowUs += us; }

void VirtualClock_SetWall(std::time_t wall) { VirtualClock_SetWallUs(static_cast<int64_t>(wall) * 1'000'000); }

void VirtualClock_SetWallUs(int64_t wallUs) {
  gWallBase = wallUs / 1'000'000;
  gWallFracUs = wallUs % 1'000'000;
  gMonoAtWall = gNowUs.load();
}

void VirtualClock_SetSleepHook(std::function<void(int64_t)> hook) {
  std::lock_guard lock(gHookMutex);
  gHook = std::move(hook);
}

int64_t VirtualClock_SleptUs() { return gSlept.load(); }

int64_t Clock_MonoUs() { return gNowUs.load(); }
int64_t Clock_MonoMs() { return gNowUs.load() / 1000; }
int64_t Clock_WallTimeUs() {
  // Set to second 1'700'000'000 at monotonic 1'000'000, then slept 2'500'000 us, this gives
  // 1'700'000'002'500'000.
  return gWallBase.load() * 1'000'000 + gWallFracUs.load() + (gNowUs.load() - gMonoAtWall.load());
}
std::time_t Clock_WallTime() { return static_cast<std::time_t>(Clock_WallTimeUs() / 1'000'000); }
void Clock_LocalTime(std::time_t t, std::tm* out) { localtime_r(&t, out); }

std::vector<std::time_t> VirtualClock_SetWallCalls() {
  std::lock_guard lock(gSetWallMutex);
  return gSetWallCalls;
}

void VirtualClock_RefuseSetWall(bool refuse) { gRefuseSetWall = refuse; }

int Clock_SetWallTime(std::time_t t) {
  {
    std::lock_guard lock(gSetWallMutex);
    // Logged before the checks, so refused and negative times are listed too.
    gSetWallCalls.push_back(t);
  }
  if (t < 0 || gRefuseSetWall.load()) return -1;
  VirtualClock_SetWall(t);
  return 0;
}

void Clock_SleepUs(int64_t us) {
  if (us < 0) us = 0;
  int64_t now = (gNowUs += us);
  gSlept += us;
  std::function<void(int64_t)> hook;
  {
    std::lock_guard lock(gHookMutex);
    // Copied so that the hook runs with the mutex free: it may sleep on this clock or replace
    // itself without a deadlock.
    hook = gHook;
  }
  if (hook) hook(now);
}

void Clock_SleepMs(int64_t ms) { Clock_SleepUs(ms * 1000); }

void Clock_WaitWhile(const std::atomic<int>& word, int value) {
  while (word.load() == value) Clock_SleepUs(1);
}

bool Clock_WaitWhileFor(const std::atomic<int>& word, int value, int64_t timeoutUs) {
  const int64_t deadline = Clock_MonoUs() + timeoutUs;
  while (word.load() == value) {
    // The word is tested before the deadline, so a change made during the last sleep still returns
    // true; a zero timeout fails without sleeping if the word still holds the value.
    if (Clock_MonoUs() >= deadline) return false;
    Clock_SleepUs(1);
  }
  return true;
}
