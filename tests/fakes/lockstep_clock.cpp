// Lockstep virtual clock (see lockstep_clock.h).
//
// Each sleeping thread waits on its own condition variable, so an advance
// wakes only the threads that are due: a run with a 1 ms streaming poll and
// a 10 ms control tick costs about one hand-over per simulated millisecond.
#include "tests/fakes/lockstep_clock.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

struct Sleeper {
  int64_t wakeUs = 0;
  bool released = false;
  bool realTime = false;  // parked by a freeze, no participant
  std::condition_variable cv;
};

std::mutex gMutex;
std::vector<Sleeper*> gSleepers;  // guarded by gMutex
int gParticipants = 0;            // 0: free mode
bool gAuto = false;               // each thread joins at its first sleep
int gAutoEpoch = 0;               // which BeginAuto a thread has joined
thread_local int tAutoEpoch = -1;
std::string gRealTimeName;         // threads that sleep in real time
thread_local bool tJoined = false;  // counted among the participants
bool gFrozen = false;             // every sleeper waits but the freezer
std::thread::id gFreezer;
uint64_t gEpoch = 0;              // advances so far (stall detection)
std::atomic<int64_t> gNowUs{1'000'000};
std::atomic<int64_t> gWallBase{1'700'000'000};
std::atomic<int64_t> gMonoAtWall{1'000'000};
std::atomic<int64_t> gWallFracUs{0};  // microseconds past gWallBase's second
std::atomic<int64_t> gStalls{0};
std::atomic<int64_t> gWakeups{0};

void Release(Sleeper* s) {
  s->released = true;
  s->cv.notify_one();
}

// Time jumps to the earliest wake-up; every sleeper due by then goes.
// gMutex held.
void Advance() {
  if (gSleepers.empty()) return;
  int64_t next = gSleepers.front()->wakeUs;
  for (const Sleeper* s : gSleepers) next = std::min(next, s->wakeUs);
  if (next > gNowUs.load()) gNowUs.store(next);
  ++gEpoch;
  const int64_t now = gNowUs.load();
  auto due = std::stable_partition(gSleepers.begin(), gSleepers.end(), [now](const Sleeper* s) { return s->wakeUs > now; });
  for (auto it = due; it != gSleepers.end(); ++it) {
    Release(*it);
    gWakeups.fetch_add(1, std::memory_order_relaxed);
  }
  gSleepers.erase(due, gSleepers.end());
}

// Whether the calling thread carries the real-time name. Its creator names
// it after it may have slept already, so this is asked at every sleep.
// gMutex held.
bool SleepsInRealTime() {
  if (gRealTimeName.empty()) return false;
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return gRealTimeName == name;
}

void ReleaseAll() {
  for (Sleeper* s : gSleepers) Release(s);
  gSleepers.clear();
  ++gEpoch;
}

}  // namespace

void LockstepClock_Reset(int64_t monoUs, std::time_t wall) {
  std::lock_guard lock(gMutex);
  gParticipants = 0;
  gAuto = false;
  gFrozen = false;
  gRealTimeName.clear();
  ReleaseAll();
  gNowUs = monoUs;
  gWallBase = wall;
  gWallFracUs = 0;
  gMonoAtWall = monoUs;
  gStalls = 0;
  gWakeups = 0;
}

void LockstepClock_Begin(int participants) {
  std::lock_guard lock(gMutex);
  gParticipants = std::max(participants, 1);
  gSleepers.reserve(64);
}

void LockstepClock_End() {
  std::lock_guard lock(gMutex);
  gParticipants = 0;
  gAuto = false;
  gFrozen = false;
  ReleaseAll();
}

void LockstepClock_BeginAuto() {
  std::lock_guard lock(gMutex);
  gParticipants = 0;
  gAuto = true;
  gFrozen = false;
  ++gAutoEpoch;
  gSleepers.reserve(64);
}

void LockstepClock_SleepInRealTime(std::string name) {
  std::lock_guard lock(gMutex);
  gRealTimeName = std::move(name);
}

void LockstepClock_Freeze() {
  std::lock_guard lock(gMutex);
  gFrozen = true;
  gFreezer = std::this_thread::get_id();
}

int LockstepClock_Sleeping() {
  std::lock_guard lock(gMutex);
  return static_cast<int>(std::count_if(gSleepers.begin(), gSleepers.end(), [](const Sleeper* s) { return !s->realTime; }));
}

int LockstepClock_Participants() {
  std::lock_guard lock(gMutex);
  return gParticipants;
}

int64_t LockstepClock_StallAdvances() { return gStalls.load(); }
int64_t LockstepClock_Wakeups() { return gWakeups.load(); }

int64_t Clock_MonoUs() { return gNowUs.load(); }
int64_t Clock_MonoMs() { return gNowUs.load() / 1000; }
int64_t Clock_WallTimeUs() {
  return gWallBase.load() * 1'000'000 + gWallFracUs.load() + (gNowUs.load() - gMonoAtWall.load());
}
std::time_t Clock_WallTime() { return static_cast<std::time_t>(Clock_WallTimeUs() / 1'000'000); }
void Clock_LocalTime(std::time_t t, std::tm* out) { localtime_r(&t, out); }

// The wall clock moves to t at the present monotonic time; the machine
// threads never set it.
int Clock_SetWallTime(std::time_t t) {
  if (t < 0) return -1;
  gWallBase = t;
  gWallFracUs = 0;
  gMonoAtWall = gNowUs.load();
  return 0;
}

void Clock_SleepUs(int64_t us) {
  // A zero sleep is a yield on the board; here it must still let time pass,
  // or a thread polling with it would hold the clock for ever.
  us = std::max<int64_t>(us, 1);
  std::unique_lock lock(gMutex);
  const bool freezer = gFrozen && std::this_thread::get_id() == gFreezer;
  const bool realTime = SleepsInRealTime();
  if (realTime) {
    if (gAuto && tJoined && tAutoEpoch == gAutoEpoch) --gParticipants;  // joined before it was named
    tJoined = false;
    tAutoEpoch = gAutoEpoch;
    if (!gFrozen) {  // frozen, it is parked below like the others
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(us));
      return;
    }
  }
  if (gAuto && !freezer && !realTime && tAutoEpoch != gAutoEpoch) {
    tAutoEpoch = gAutoEpoch;
    tJoined = true;
    ++gParticipants;
  }
  if (freezer || (gParticipants == 0 && !gFrozen)) {
    gNowUs += us;
    return;
  }
  us = std::max(us, LOCKSTEP_MIN_SLEEP_US);
  Sleeper me;
  me.realTime = realTime;
  me.wakeUs = gNowUs.load() + us;
  gSleepers.push_back(&me);
  if (!gFrozen && static_cast<int>(gSleepers.size()) >= gParticipants) Advance();
  while (!me.released) {
    const uint64_t seen = gEpoch;
    const bool woke = me.cv.wait_for(lock, std::chrono::milliseconds(LOCKSTEP_STALL_MS), [&] { return me.released; });
    if (!woke && gEpoch == seen && gParticipants != 0 && !gFrozen) {
      gStalls.fetch_add(1, std::memory_order_relaxed);
      Advance();
    }
  }
}

void Clock_SleepMs(int64_t ms) { Clock_SleepUs(ms * 1000); }

void Clock_WaitWhile(const std::atomic<int>& word, int value) {
  while (word.load() == value) Clock_SleepUs(1);
}

bool Clock_WaitWhileFor(const std::atomic<int>& word, int value, int64_t timeoutUs) {
  const int64_t deadline = Clock_MonoUs() + timeoutUs;
  while (word.load() == value) {
    if (Clock_MonoUs() >= deadline) return false;
    Clock_SleepUs(1);
  }
  return true;
}
