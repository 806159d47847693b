// Run harness: whole program runs across the real threads. In the caller's
// sandbox it loads the 3-axis parameter set of data/nand/params.txt with X, Y,
// Z at 800, 1000 and 400 pulses per unit (so a swapped axis shows), work set 1
// at machine zero and no switching delays, writes "pause.nc" (M9), boots the
// simulated card in real time (slowed under sanitizers) with record execution,
// I/O and rotation, pushes the parameters and starts the control loop, the
// streaming thread and the program-run thread through the thread helper.
// Runs start as the control loop starts a work-list program (the run words,
// then gRunRequest last). Every wait ends at a deadline; no speed is asserted.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <pthread.h>

inline constexpr const char* HARNESS_PAUSE_PROGRAM = "/mnt/nand1-1/pause.nc";

#ifdef CNC_SANITIZED
inline constexpr double HARNESS_CARD_SCALE = 0.25;  // card time per real time
#else
inline constexpr double HARNESS_CARD_SCALE = 1.0;
#endif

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
  // extent file read and written, machine mode, then gRunRequest := 1.
  static void StartMainRun(const std::string& targetPath, int mode = 8, int modeAfterRun = 0);

  // Polls pred every millisecond until it holds (true) or the limit passes.
  static bool WaitUntil(const std::function<bool()>& pred,
                        std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The run has ended: no request, nothing streamed or followed, idle state.
  static bool RunEnded();

  static std::array<int32_t, 3> CardPositions();  // X, Y, Z pulses on the card
  static uint32_t CardBegunNodes();               // read 16/17

 private:
  static void* ControlThread(void* self);

  bool started_ = false;
  std::atomic<bool> quitControl_{false};
  pthread_t control_{};
  pthread_t stream_{};
  pthread_t run_{};
};
