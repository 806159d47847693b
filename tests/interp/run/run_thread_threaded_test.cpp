// The real program-run thread on the real clock: it takes an auxiliary run
// request within a few polls and ends when told to quit.
#include <chrono>
#include <cstring>
#include <thread>

#include "core/machine/machine_state.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "platform/threads.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_block_pipeline.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/support/sandbox.h"

namespace {

// Runs the program-run thread for real instead of calling its poll, to cover starting, taking a
// request and quitting. The test fills the path and mode words first, starts the thread, raises
// the request, waits for the request and auxiliary words to drop to 0, then sets the quit word and
// joins.
class RunThreadThreadedTest : public SandboxTest {};

// Checks the word before the deadline, every 5 ms, and returns false on timeout so that a stuck
// thread fails the test instead of hanging here.
bool WaitFor(const std::atomic<int>& word, int value, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (word.load() != value) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(RunThreadThreadedTest, TakesAnAuxiliaryRequestAndQuits) {
  FakeCalls_Reset();
  gFakePipelineRows.clear();
  gFakePlanPara = PlanPara{};
  gStopRequest = 0;
  gRunThreadQuit = 0;
  WriteFile("/mnt/nand1-1/aux.nc", "G1 X1\nG1 X2\n");
  std::strncpy(gAuxProgramPath, "/mnt/nand1-1/aux.nc", sizeof gAuxProgramPath - 1);
  gMachineModeAfterRun = 0;
  gMachineMode = 11;
  gAuxRun = 1;

  pthread_t id{};
  ASSERT_EQ(Interp_StartRunThread(false, &id), 0);
  if (Thread_LastStartFellBack()) std::printf("run thread: default scheduling on this host\n");
  Run_Request({});

  EXPECT_TRUE(WaitFor(gRunRequest, 0, std::chrono::seconds(10)));
  EXPECT_TRUE(WaitFor(gAuxRun, 0, std::chrono::seconds(1)));
  gRunThreadQuit = 1;
  // The join must come before the rows are read, since the thread fills them without a lock here.
  ASSERT_EQ(pthread_join(id, nullptr), 0);

  EXPECT_EQ(gFakePipelineRows.size(), 2u);
  EXPECT_EQ(gMachineMode.load(), 0);
  EXPECT_FALSE(GcLex_HasInput());
  GcProg_Clear();
}

}  // namespace
