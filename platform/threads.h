// Thread start with explicit real-time scheduling attributes.
//
// The controller's threads each run with a given policy and priority
// (SCHED_FIFO 90 for the control loop, SCHED_RR 80 for streaming, ...). Where
// the host refuses real-time scheduling (no privilege, a container), the
// thread starts with default attributes instead and one line says so. A
// creation that fails even then is reported to the caller, never ignored. A
// thread started for a real-time policy that runs at the default one
// (refused, or not asked) waits with a timer slack of 250 us (threads.cpp).
#pragma once

#include <pthread.h>
#include <sched.h>

#include <string>
#include <vector>

using ThreadFn = void* (*)(void*);

// policy: SCHED_FIFO, SCHED_RR or SCHED_OTHER. detached threads need no join.
// Returns 0, or the pthread error number (also printed) when no thread could
// be created. *out receives the thread id when not null. The thread carries
// the name (its first 15 characters) from its first instruction on.
int Thread_Start(const char* name, ThreadFn fn, void* arg, int policy, int priority, bool detached,
                 pthread_t* out = nullptr);

// Switches the calling process (its main thread) to the given policy and
// priority; falls back with one printed line. Returns 0 when applied, -1
// when refused (the line), 1 when real-time scheduling is not asked for
// (Thread_SetRealtimeAsked; nothing printed, nothing refused).
int Thread_SetProcessScheduling(int policy, int priority);

// Whether this process asks for real-time scheduling at all. The board's
// controller always does. On a development host the controller and the
// batch runner ask only when their user does (CNC_REALTIME=1, parse_batch
// --realtime): a simulation or a batch tool at SCHED_RR 60 and FIFO 90
// takes whole cores from everything else on the machine (a batch run's 1 ms
// poll used 68 % of a core). Not asked: every real-time request starts or
// goes on with default attributes, silently, and the thread still counts as
// started for its policy (Thread_IsRealtime); the registry records it as
// not fallen back. Asked by default; set before the first thread starts.
void Thread_SetRealtimeAsked(bool asked);

// Whether the calling thread was started by Thread_Start for SCHED_FIFO or
// SCHED_RR, granted or not: such a thread must never wait for a global
// flush (Sys_Sync hands it to its flush thread). Any thread, no lock.
bool Thread_IsRealtime();
// The flag behind Thread_IsRealtime, inline so that the platform's lower
// helpers (platform/shell.cpp) read it without linking this module.
inline thread_local bool tThreadStartedRealtime = false;

// Whether the last Thread_Start had to fall back to default attributes.
bool Thread_LastStartFellBack();

// ---- registry ------------------------------------------------------------------
// Every Thread_Start is recorded, in order: what was asked and what the host
// gave. Tests read it to check a start-up's threads; nothing else depends on
// it. Any thread; a short lock.
struct ThreadRecord {
  std::string name;
  int policy = 0;
  int priority = 0;
  bool detached = false;
  bool started = false;   // a thread exists
  bool fellBack = false;  // real-time refused, default attributes
};
std::vector<ThreadRecord> Thread_Registry();
void Thread_ClearRegistry();

// Off: every real-time request (threads and the process) starts or goes on
// with default attributes, as a refusing host would (with its one line).
// Tests turn it off: a real-time thread polling a free-running test clock
// would starve the others on a machine with few cores. On by default.
void Thread_SetRealtimeAllowed(bool allowed);
// Test seam: the next start of a thread of that name fails with EAGAIN.
void Thread_InjectFailure(const char* name);
