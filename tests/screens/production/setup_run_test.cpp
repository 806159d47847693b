// The set-up pages against the run harness (real interpreter, planner,
// streaming and simulated card in virtual time): a run started from a typed
// line through the start-line input's callback does not execute the moves
// before that line; the work zero of all axes under machine coordinates
// presets the card's counters.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "planner/seg_queue.h"
#include "platform/fmt.h"
#include "screens/production/homing.h"
#include "screens/production/main_screen.h"
#include "screens/production/param_pages.h"
#include "tests/fakes/call_log.h"
#include "tests/support/run_harness.h"
#include "tests/support/sandbox.h"

// The screen's value field (its update pass and pages are not part of this
// test).
void MainScr_SetValueField(int) {}

namespace {

class SetupRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    RunHarness::IndexLibrary();  // M30 calls the starter library
    ASSERT_EQ(harness_.Start(), "");
  }
  void TearDown() override {
    harness_.Stop();
    SegQueue_Clear();
    SandboxTest::TearDown();
  }
  // Runs the program to its end.
  static void Run(const std::string& path) {
    RunHarness::StartMainRun(path);
    ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0; }));
    ASSERT_TRUE(RunHarness::WaitUntil([] { return RunHarness::RunEnded(); }));
  }
  RunHarness harness_;
};

TEST_F(SetupRunTest, MovesBeforeTheLineAreNotExecuted) {
  std::string program = "G90 G01 X5 F600\n";
  for (int line = 2; line < 119; ++line) program += "G90\n";
  program += "G01 Z1 F600\n";  // line 119: the line before the start line
  program += "G01 Y2 F600\n";  // line 120
  program += "M30\n";
  WriteFile("/local/p.nc", program);
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/p.nc");
  gMachineMode = MODE_JOG;

  MainScr_StartLineCb(1, "120");
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0; }));
  ASSERT_TRUE(RunHarness::WaitUntil([] { return RunHarness::RunEnded(); }));
  // X 800, Y 1000, Z 400 pulses per unit: only line 120's Y move ran, not
  // line 119's Z.
  EXPECT_EQ(RunHarness::CardPositions(), (std::array<int32_t, 3>{0, 2 * 1000, 0}));
  EXPECT_EQ(gLastAlarm.load(), -1);
  // The machine is brought to the start of line 120 (X 5, Z 1) by the
  // approach move, which the harness fakes; the program's own X and Z moves
  // never streamed.
  EXPECT_EQ(FakeCalls_LastArgs("Jog_MoveResumeChecked").at(0), 5.0);
  EXPECT_EQ(FakeCalls_LastArgs("Jog_MoveResumeChecked").at(2), 1.0);
}

TEST_F(SetupRunTest, ZeroAllUnderMachineCoordinatesPresetsEveryCounter) {
  WriteFile("/local/m.nc", "G90 G01 X1 Y2 Z3 F600\nM30\n");
  Run("/local/m.nc");
  ASSERT_EQ(RunHarness::CardPositions(), (std::array<int32_t, 3>{800, 2 * 1000, 3 * 400}));
  std::array<double, 45> offsets{};
  for (int n = 300; n < 345; ++n) offsets[static_cast<size_t>(n - 300)] = Param_Get(n);
  Param_Set(78, 7);  // machine coordinates
  Homing_SetWorkZeroAll(gAxisCount.load());
  EXPECT_TRUE(RunHarness::WaitUntil([] { return RunHarness::CardPositions() == std::array<int32_t, 3>{0, 0, 0}; }))
      << RunHarness::CardPositions()[0];
  for (int n = 300; n < 345; ++n) EXPECT_EQ(Param_Get(n), offsets[static_cast<size_t>(n - 300)]) << n;
}

}  // namespace
