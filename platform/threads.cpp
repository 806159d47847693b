// Thread start helper (see threads.h).
#include "platform/threads.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/prctl.h>

namespace {
std::atomic<bool> gLastFellBack{false};
std::atomic<bool> gRealtimeAllowed{true};
std::atomic<bool> gRealtimeAsked{true};
std::mutex gRegistryMutex;
std::vector<ThreadRecord> gRegistry;  // guarded by gRegistryMutex
std::vector<std::string> gInjectedFailures;

bool TakeInjectedFailure(const char* name) {
  std::lock_guard lock(gRegistryMutex);
  for (auto it = gInjectedFailures.begin(); it != gInjectedFailures.end(); ++it) {
    if (*it == (name ? name : "")) {
      gInjectedFailures.erase(it);
      return true;
    }
  }
  return false;
}

void Record(const char* name, int policy, int priority, bool detached, bool started, bool fellBack) {
  std::lock_guard lock(gRegistryMutex);
  gRegistry.push_back(ThreadRecord{name ? name : "", policy, priority, detached, started, fellBack});
}

// What a new thread needs before its body runs: its name (the kernel keeps
// 15 characters; a longer one would be refused and the thread would keep its
// creator's) and whether it was started for a real-time policy.
struct StartBox {
  ThreadFn fn;
  void* arg;
  char name[16];
  bool realtime;
};

// A thread started for a real-time policy that runs at the default one (a
// development host: not asked, or refused) keeps no real-time thread's short
// waits anyway: the host's timer slack, 50 us by default, stretches the
// stream's 5 us poll for FIFO room to about 60 us, some 16,000 wake-ups a
// second and most of a batch run's CPU. With 250 us the poll wakes about
// 4,000 times a second, still far inside what the card holds ahead of it (447
// records), and a batch run takes about two fifths of the CPU it took. A
// thread at its real-time policy (the board, a host that grants it) has no
// slack, so this never applies there.
constexpr unsigned long kDefaultPolicyTimerSlackNs = 250000;

void SlackenIfRealtimeRefused(bool startedRealtime) {
  if (!startedRealtime) return;
  int policy = SCHED_OTHER;
  sched_param sp{};
  if (pthread_getschedparam(pthread_self(), &policy, &sp) == 0 && policy != SCHED_FIFO && policy != SCHED_RR)
    prctl(PR_SET_TIMERSLACK, kDefaultPolicyTimerSlackNs, 0, 0, 0);
}

void* Trampoline(void* p) {
  const StartBox box = *static_cast<StartBox*>(p);
  delete static_cast<StartBox*>(p);
  if (box.name[0] != '\0') pthread_setname_np(pthread_self(), box.name);
  tThreadStartedRealtime = box.realtime;
  SlackenIfRealtimeRefused(box.realtime);
  return box.fn(box.arg);
}

int Create(pthread_attr_t* attr, StartBox* box, pthread_t* id) { return pthread_create(id, attr, Trampoline, box); }
}  // namespace

bool Thread_IsRealtime() { return tThreadStartedRealtime; }

int Thread_Start(const char* name, ThreadFn fn, void* arg, int policy, int priority, bool detached,
                 pthread_t* out) {
  pthread_t id{};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int rc = 0;
  const bool asked = (policy == SCHED_FIFO || policy == SCHED_RR);
  const bool wanted = asked && gRealtimeAsked.load();  // the process asks for real time at all
  const bool realtime = wanted && gRealtimeAllowed.load();
  auto* box = new StartBox{fn, arg, {}, asked};
  std::snprintf(box->name, sizeof box->name, "%s", name != nullptr && name[0] != '\0' ? name : "thread");
  if (TakeInjectedFailure(name)) {
    delete box;
    pthread_attr_destroy(&attr);
    gLastFellBack.store(false);
    std::printf("thread %s: cannot be created (%s)\n", name ? name : "?", std::strerror(EAGAIN));
    Record(name, policy, priority, detached, false, false);
    return EAGAIN;
  }
  if (realtime) {
    sched_param sp{};
    sp.sched_priority = priority;
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, policy);
    pthread_attr_setschedparam(&attr, &sp);
    rc = Create(&attr, box, &id);
  }
  bool fellBack = false;
  if (!realtime || rc == EPERM || rc == EINVAL || rc == ENOTSUP) {
    if (realtime) fellBack = true;
    pthread_attr_destroy(&attr);
    pthread_attr_init(&attr);
    if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    rc = Create(&attr, box, &id);
  }
  pthread_attr_destroy(&attr);
  if (wanted && !realtime) fellBack = true;  // refused by the seam as a host would
  gLastFellBack.store(fellBack);
  if (rc != 0) {
    delete box;
    std::printf("thread %s: cannot be created (%s)\n", name ? name : "?", std::strerror(rc));
    Record(name, policy, priority, detached, false, fellBack);
    return rc;
  }
  Record(name, policy, priority, detached, true, fellBack);
  if (fellBack)
    std::printf("thread %s: real-time scheduling refused, running with default attributes\n", name ? name : "?");
  if (out) *out = id;
  return 0;
}

int Thread_SetProcessScheduling(int policy, int priority) {
  sched_param sp{};
  sp.sched_priority = priority;
  const bool realtime = policy == SCHED_FIFO || policy == SCHED_RR;
  if (realtime && !gRealtimeAsked.load()) return 1;
  if (realtime && !gRealtimeAllowed.load()) {
    std::printf("process: real-time scheduling refused (%s), keeping default scheduling\n", std::strerror(EPERM));
    return -1;
  }
  if (sched_setscheduler(0, policy, &sp) != 0) {
    std::printf("process: real-time scheduling refused (%s), keeping default scheduling\n", std::strerror(errno));
    return -1;
  }
  return 0;
}

bool Thread_LastStartFellBack() { return gLastFellBack.load(); }

std::vector<ThreadRecord> Thread_Registry() {
  std::lock_guard lock(gRegistryMutex);
  return gRegistry;
}

void Thread_ClearRegistry() {
  std::lock_guard lock(gRegistryMutex);
  gRegistry.clear();
  gInjectedFailures.clear();
}

void Thread_SetRealtimeAllowed(bool allowed) { gRealtimeAllowed = allowed; }

void Thread_SetRealtimeAsked(bool asked) { gRealtimeAsked = asked; }

void Thread_InjectFailure(const char* name) {
  std::lock_guard lock(gRegistryMutex);
  gInjectedFailures.emplace_back(name ? name : "");
}
