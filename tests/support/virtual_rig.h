// Virtual-time rig: whole program runs across the real machine threads on the
// lockstep clock (tests/fakes/lockstep_clock.cpp must be linked in place of
// platform_clock). In the caller's sandbox it installs the default NAND data
// (language files, library programs, samples), loads the parameter set of
// data/nand/params.txt with the run harness's changes (work set 1 at machine
// zero, no switching delays) and the caller's, loads the language files,
// indexes the library programs, boots the simulated card in virtual time
// with record execution, I/O and rotation, and starts the control loop, the
// streaming thread and the program-run thread in lockstep. A run then costs
// only the CPU time of the threads; every wait for its end has a real-time
// limit as well as a virtual one.
#pragma once


#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/machine_state.h"
#include "platform/motion_port.h"
#include "tests/support/machine_threads.h"

struct RigOptions {
  uint16_t boardModel = BoardVariantA;  // BoardVariantC for five axes
  std::vector<std::pair<int, double>> params;  // after the defaults
  // Threads of the caller that sleep on the lockstep clock as well (started
  // by the caller right after Start, ended after Stop).
  int extraParticipants = 0;
  // Called on the control thread after every control tick (it must not
  // sleep: the thread is a lockstep participant).
  std::function<void()> tickObserver = nullptr;
};

using AxisUnits = std::array<double, AXIS_MAX>;

struct RigRun {
  bool ended = false;      // the run ended within its limits
  double seconds = 0;      // virtual time from the request to the end
  double cardSeconds = 0;  // virtual time from the first record begun to the end record (0: none)
  int firstMessage = 0;    // gMsgCount at the request
  // Card positions (units) at every control tick of the run where they
  // changed: a polyline of the executed path, one point per 10 ms.
  std::vector<AxisUnits> path;
};

class VirtualRig {
 public:
  VirtualRig() = default;
  ~VirtualRig() { Stop(); }
  VirtualRig(const VirtualRig&) = delete;
  VirtualRig& operator=(const VirtualRig&) = delete;

  // Data, parameters, card and threads (the sandbox root must be set). "" or
  // the reason it failed.
  std::string Start(const RigOptions& options = {});
  // Ends the lockstep, the run if one is under way, and the three threads.
  void Stop();

  // A main run of the program (mode 8, or 9 for a preview) to its end:
  // the request words as a cycle start writes them, then waits until the
  // run has ended and a stop it raised has been finished.
  RigRun Run(const std::string& targetPath, ModeRequest mode = ModeRequest::ProgramRun, double limitVirtualS = 600,
             double limitRealS = 120);
  // Run in two halves: the request, and the wait for the end of whatever
  // run the machine is in by then (also one a resume started).
  void BeginRun(const std::string& targetPath, ModeRequest mode = ModeRequest::ProgramRun);
  RigRun WaitRunEnd(double limitVirtualS = 600, double limitRealS = 120);

  // Operator message-ring lines from line number `from` (gMsgCount) on.
  static std::vector<std::string> MessagesFrom(int from);
  // Card position of each axis in units (pulses / pulses per unit).
  static AxisUnits MachinePosition();
  static bool RunEnded();
  // RunEnded, and still so after a whole control tick: the tick that ends a
  // stop clears the stop request before it resets the run state, so the
  // words alone can look idle while that tick is still busy.
  bool RunSettled();

  // Source tree of the data files (CNC_SOURCE_DIR of the build).
  static std::string SourceDir();

 private:
  static void* ControlThread(void* self);
  void SampleCard();  // control thread

  bool started_ = false;
  MachineThreads threads_;
  std::function<void()> tickObserver_;
  // Sampled by the control thread at every tick: virtual time when the card
  // first ran records and when it took the end record, microseconds.
  std::atomic<int64_t> cardStartUs_{0};
  std::atomic<int64_t> cardEndUs_{0};
  std::atomic<bool> recording_{false};
  std::atomic<int64_t> ticks_{0};  // control ticks completed
  RigRun pending_;                 // the run BeginRun started
  int64_t runStartUs_ = 0;
  std::mutex pathMutex_;
  std::vector<AxisUnits> path_;  // guarded by pathMutex_
};
