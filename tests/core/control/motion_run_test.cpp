// Whole program runs with the real positioning moves (run harness, real
// threads and time): the approach lift before a run, a G31 probing move over
// a probe surface of the simulated card, and direct rapids on independent
// axes between interpolated moves; the manual-move worker runs alongside.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/control/jog.h"
#include "core/control/manual_move.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/control/positioning.h"
#include "platform/sim_card.h"
#include "platform/sim_moves.h"
#include "platform/sim_records.h"
#include "platform/threads.h"
#include "tests/support/run_harness.h"
#include "tests/support/sandbox.h"

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/part.nc";
constexpr int Z = 2;
constexpr double Z_PPU = 400;  // the harness's parameter set: X 800, Y 1000, Z 400

// Set-up order is harness, simulated moves, then the worker thread, and tear-down joins the worker
// before it stops the harness, so the worker does not outlive what it works on.
class MotionRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_EQ(harness_.Start(), "");
    ASSERT_EQ(SimMoves_Install(), 0);
    // Both words are globals that outlive a test. They are reset before the thread starts, so the
    // new worker finds neither an old request nor the exit flag left at 1 by the previous
    // TearDown.
    gManualMoveRequest = MANUAL_MOVE_NONE;
    gJogWorkerExit = 0;
    ASSERT_EQ(Thread_Start("jog worker", Jog_WorkerThread, nullptr, SCHED_RR, 60, false, &worker_), 0);
  }
  void TearDown() override {
    // The flag has to be set before the join, because the join waits until the worker function
    // returns.
    gJogWorkerExit = 1;
    pthread_join(worker_, nullptr);
    harness_.Stop();
    SandboxTest::TearDown();
  }

  void Run(const std::string& text) {
    WriteFile(kProgram, text);
    RunHarness::StartMainRun(kProgram);
    // Waits first for the run to be taken up, so that the second wait cannot be met by the idle
    // state before the start. A request word already back at 0 counts too, which covers a run too
    // short to be seen running.
    ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0 || gRunRequest.load() == 0; }));
    ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  }

  static std::vector<SimMoveLogEntry> Starts(int axis) {
    std::vector<SimMoveLogEntry> out;
    for (const auto& e : SimMoves_Log()) {
      if (e.event == SimMoveEvent::Start && e.axis == axis) out.push_back(e);
    }
    return out;
  }

  RunHarness harness_;
  pthread_t worker_{};
};

TEST_F(MotionRunTest, ApproachLiftsZToTheSafeHeightAndTheRunStillEndsAtItsEndPoint) {
  gParamTable[90].value = 1;  // lift before a run, to parameter 69 = 10
  // The arc goes from (10, 5) to (15, 10) about the centre (15, 5), a quarter circle of radius 5.
  Run("G90 G17 G1 X10 Y5 Z-2 F3000\n"
      "G2 X15 Y10 I5 J0\n"
      "G1 X12.345 Y-3.21 Z5\n");
  const auto lifts = Starts(Z);
  // One start is expected although the program moves Z twice itself: those G1 moves are
  // interpolated and leave no Start entry in this log.
  ASSERT_EQ(lifts.size(), 1u);
  EXPECT_EQ(lifts[0].direction, 1);
  EXPECT_EQ(lifts[0].distance, static_cast<uint32_t>(10 * Z_PPU));
  // Units times pulses per unit: 12.345 x 800 = 9876, -3.21 x 1000 = -3210 and 5 x 400 = 2000. The
  // lift must not shift this end point.
  EXPECT_EQ(RunHarness::CardPositions(), (std::array<int32_t, 3>{9876, -3210, 2000}));
}

TEST_F(MotionRunTest, ProbingStopsAtTheSurfaceAndTheRunGoesOnFromThere) {
  // The surface lies at -7.5 x 400 = -3000 pulses on input 3, the input that P3 names in the
  // program.
  ASSERT_TRUE(SimMoves_AddProbeSurface(3, Z, static_cast<int32_t>(-7.5 * Z_PPU), 0));
  Run("G90 G31 P3 Z-20 F600\n"
      "G91 G1 Z2 F600\n"
      "G90\n");
  EXPECT_NEAR(SysVar_Get(1927), -7.5, 1.0 / Z_PPU);
  // The G91 move has to count from the stop point: -7.5 + 2 = -5.5, or -2200 pulses. Counting from
  // the programmed Z-20 would give -18.
  EXPECT_EQ(RunHarness::CardPositions()[Z], static_cast<int32_t>(-5.5 * Z_PPU));
  EXPECT_EQ(SysVar_Get(1922), 2.0);
}

TEST_F(MotionRunTest, DirectRapidsRunOnIndependentAxesBetweenInterpolatedMoves) {
  gParamTable[72].value = 1;
  // The parameter is changed after the harness has started, so the plan parameters are built again
  // before the run.
  Param_BuildPlanPara();
  Run("G90 G0 X10 Y5 Z2\n"
      "G1 X12 Y6 Z1 F3000\n"
      "G0 X0 Y0 Z4\n"
      "G1 X1 F3000\n");
  for (int a = 0; a < 3; ++a) EXPECT_EQ(Starts(a).size(), 2u) << "two direct rapids on axis " << a;
  // Executed records show that the G1 blocks still took the interpolated path. The final position
  // joins both kinds of move: X1 comes from the last G1, Y0 and Z4 from the rapid before it.
  EXPECT_GT(SimRecords_Stats().executed, 0u);
  EXPECT_EQ(RunHarness::CardPositions(), (std::array<int32_t, 3>{800, 0, 1600}));
}

TEST_F(MotionRunTest, TheWorkerMovesAnAxisBetweenRuns) {
  const int32_t y = RunHarness::CardPositions()[1];
  ASSERT_EQ(Jog_RequestAxisMove(1, 1.5, 0), 1500);
  // The request word returns to NONE when the worker has finished, so the position is read after
  // this wait and not while the axis may still be moving.
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gManualMoveRequest.load() == MANUAL_MOVE_NONE; }));
  EXPECT_EQ(RunHarness::CardPositions()[1], y + 1500);
}

}  // namespace
