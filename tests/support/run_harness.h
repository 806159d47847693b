// Run harness: whole program runs across the real threads. In the caller's
// sandbox it loads the 3-axis parameter set of data/nand/params.txt with X, Y,
// Z at 800, 1000 and 400 pulses per unit (so a swapped axis shows), work set 1
// at machine zero and no switching delays, writes "pause.nc" (M9), boots the
// simulated card with record execution, I/O and rotation, pushes the
// parameters and starts the control loop, the streaming thread and the
// program-run thread through the thread helper. Runs start as the control
// loop starts a work-list program (the run words, then gRunRequest last).
// Every wait ends at a deadline; no speed is asserted.
//
// The time base is chosen at link time: tests/support/harness_lockstep.cpp
// (with tests/fakes/lockstep_clock.cpp in place of platform_clock) runs the
// card in virtual time and the threads in lockstep with the test thread, so
// the test's waits and sleeps (WaitUntil, Sleep) see the run at fixed points
// of virtual time however loaded the machine is; harness_realtime.cpp keeps
// the real clock and a real-time card (the one real-time smoke run).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/machine/machine_state.h"
#include "platform/sim_card.h"
#include "tests/support/machine_threads.h"

inline constexpr const char* HARNESS_PAUSE_PROGRAM = "/mnt/nand1-1/pause.nc";

// Whatever the time base, a wait gives up after this much real time at most
// (a hung run ends the test, not the whole test run).
inline constexpr std::chrono::seconds HARNESS_REAL_LIMIT{120};

// The time base (harness_lockstep.cpp or harness_realtime.cpp).
void HarnessClock_Reset();                            // before the card boots
void HarnessClock_ConfigureCard(SimCardConfig& cfg);  // the card's time
void HarnessClock_Begin(int threads);  // before the threads start (the test thread joins them)
void HarnessClock_End();               // before they are asked to end

class RunHarness {
 public:
  RunHarness() = default;
  ~RunHarness() { Stop(); }
  RunHarness(const RunHarness&) = delete;
  RunHarness& operator=(const RunHarness&) = delete;

  // Parameters, card and threads (the sandbox root must be set). "" or the
  // reason it failed.
  std::string Start();
  // Ends the three threads and joins them; the card stays as it is.
  void Stop();

  // A main run of the program: #1630 := 0, coupling, no resume, start line 0,
  // extent file read and written, the run's mode asked of the mode's owner
  // (the manual mode set up first), then gRunRequest := 1.
  static void StartMainRun(const std::string& targetPath, ModeRequest mode = ModeRequest::ProgramRun,
                           int modeAfterRun = MODE_JOG);

  // Polls pred every millisecond of the harness's time until it holds
  // (true) or the limit passes (or HARNESS_REAL_LIMIT of real time).
  static bool WaitUntil(const std::function<bool()>& pred,
                        std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The test thread lets the harness's time pass.
  static void Sleep(std::chrono::milliseconds time);
  // The run has ended: no request, nothing streamed or followed, idle state.
  static bool RunEnded();

  static std::array<int32_t, 3> CardPositions();  // X, Y, Z pulses on the card

  // The library the controller indexes at start-up: data/nand/slib0.nc (M2
  // and M30 call its programs) with extra programs after it, indexed. Before
  // Start: a call of a program nobody indexed is alarm 2, which stops the run.
  static void IndexLibrary(const std::string& extraPrograms = "");
  static uint32_t CardBegunNodes();               // read 16/17

 private:
  static void* ControlThread(void* self);

  bool started_ = false;
  MachineThreads threads_;
};
