// The three machine threads a test harness runs as the controller does:
// its control loop, the streaming thread and the program-run thread. The
// harness brings its own control loop and its own clock; starting and
// stopping in an order that lets every thread end is shared here.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <string>

#include "core/machine/machine_state.h"
#include "core/motion/stream_thread.h"
#include "interp/run/run_thread.h"
#include "platform/threads.h"

class MachineThreads {
 public:
  using ThreadFn = void* (*)(void*);
  using ClockEnd = void (*)();

  // The control loop polls this and returns once it is set.
  std::atomic<bool> quitControl{false};

  // Starts control(arg), the streaming and the run thread. "" when all run;
  // otherwise the thread that failed, with the clock ended and the threads
  // already started joined again.
  std::string Start(ThreadFn control, void* arg, ClockEnd endClock) {
    quitControl = false;
    gStreamThreadExit = 0;
    gRunThreadQuit = 0;
    if (Thread_Start("control", control, arg, SCHED_FIFO, 90, false, &control_) != 0) {
      endClock();
      return "control thread";
    }
    if (Thread_Start("stream", Stream_Thread, nullptr, SCHED_RR, 80, false, &stream_) != 0) {
      endClock();
      JoinControl();
      return "stream thread";
    }
    if (Interp_StartRunThread(false, &run_) != 0) {
      endClock();
      gStreamThreadExit = 1;
      pthread_join(stream_, nullptr);
      JoinControl();
      return "run thread";
    }
    return "";
  }

  // Free time first: a thread asked to end must not wait for one that has
  // ended already. A run still under way ends on the stop request; then
  // the threads quit, the control loop last.
  void Stop(ClockEnd endClock, bool (*runEnded)()) {
    endClock();
    if (!runEnded()) gStopRequest = 1;
    gRunThreadQuit = 1;
    gStreamThreadExit = 1;
    pthread_join(run_, nullptr);
    pthread_join(stream_, nullptr);
    JoinControl();
  }

 private:
  void JoinControl() {
    quitControl = true;
    pthread_join(control_, nullptr);
  }

  pthread_t control_{};
  pthread_t stream_{};
  pthread_t run_{};
};
