// Positioning moves and the manual-move worker against the simulated card in
// virtual time, with control ticks every 10 ms while the moves wait: the Z
// rule read from the card's start and stop log, vector speeds and caps, the
// slaved-axis copy, input-stop moves over a probe surface, and the mailbox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/control/manual_move.h"
#include "core/motion/axis_regs.h"
#include "tests/core/motion_fixture.h"
#include "tests/support/run_words.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

using Distances = std::array<double, AXIS_MAX>;
constexpr int X = 0, Y = 1, Z = 2, A = 3, B = 4;

class PositioningTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // The moves under test sleep while they wait. Control ticks run inside those sleeps, so the
    // waiting code sees axis states and stop requests change without a second thread.
    TickWhileSleeping();
  }

  // Gives the last stop of the axis, or -1 if there was none. Tests check for >= 0 before
  // comparing, since -1 would satisfy any "not later than" test.
  static int64_t StopTime(int axis) {
    const auto stops = MoveLog(SimMoveEvent::Stop, axis);
    return stops.empty() ? -1 : stops.back().timeUs;
  }
  static int64_t StartTime(int axis) {
    const auto starts = MoveLog(SimMoveEvent::Start, axis);
    return starts.empty() ? -1 : starts.front().timeUs;
  }

  // The speed word last written to the axis (16/17).
  static uint32_t SpeedWordOf(int axis) {
    const auto v = PairValues(16, axis);
    return v.empty() ? 0 : v.back();
  }

  // A stop request once the axis is seen busy. A run is on meanwhile, so the
  // poll lets the stop stand until the run has ended.
  static std::function<void(int64_t)> StopWhenBusy(int axis) {
    // The returned function runs on each tick and does nothing until the axis is busy, so the stop
    // arrives in the middle of a move and not before it.
    return [axis](int64_t) {
      if (!Card_AxisBusy(axis)) return;
      Run_Request({});
      gStopRequest = 1;
    };
  }

  // Removes the stop, the run request and the run state that StopWhenBusy and the tests leave in
  // globals; a stop request left standing would end the next test's moves.
  void TearDown() override {
    gStopRequest = 0;
    Run_ClearRequest();
    gAuxRun = 0;
    Test_SetRunState(RunState::Idle);
    MotionTest::TearDown();
  }

  // Reads the program's own copy of the configuration word, while CardCfg reads what was written
  // to the card. Tests look at both because the two have to agree.
  static bool Independent(int a) { return (gAxisCfgB[static_cast<size_t>(a)].load() & CFGB_INDEPENDENT) != 0; }
  static uint16_t CardCfg(int a, uint32_t reg) { return SimCard_WrittenReg(a, reg); }
};

TEST_F(PositioningTest, ResumeRaisesZFirstAndLowersItLast) {
  Jog_CoupleAxes();
  // The values are distances from the present position at 1000 pulses per unit: X +10 gives 10000
  // and Z +5 gives 5000. The second move below therefore ends at X 20000 and Z 0.
  EXPECT_EQ(Jog_MoveResume(Distances{10, 0, 5, 0, 0}), 0);
  ASSERT_GE(StopTime(Z), 0);
  EXPECT_LE(StopTime(Z), StartTime(X)) << "Z stops before X starts";
  EXPECT_EQ(Position(X), 10000);
  EXPECT_EQ(Position(Z), 5000);

  // StartTime takes the first start in the log, so the entries of the first move have to go before
  // the order is judged again.
  SimMoves_ClearLog();
  EXPECT_EQ(Jog_MoveResume(Distances{10, 0, -5, 0, 0}), 0);
  ASSERT_GE(StopTime(X), 0);
  EXPECT_LE(StopTime(X), StartTime(Z)) << "X stops before Z starts";
  EXPECT_EQ(Position(X), 20000);
  EXPECT_EQ(Position(Z), 0);
  for (int a = 0; a < AXIS_MAX; ++a) {
    EXPECT_FALSE(Independent(a)) << a;
    EXPECT_FALSE(CardCfg(a, 3) & CFGB_INDEPENDENT) << a;
  }
}

TEST_F(PositioningTest, ResumeCouplesTheAxesAgainAfterAStop) {
  TickWhileSleeping(StopWhenBusy(X));
  // A falling Z waits for X, so the stop during X's move ends the call with 101 before Z's turn.
  // The axes must be coupled on this early way out too.
  EXPECT_EQ(Jog_MoveResume(Distances{50, 0, -5, 0, 0}), 101);
  EXPECT_TRUE(MoveLog(SimMoveEvent::Start, Z).empty()) << "Z never started";
  for (int a = 0; a < AXIS_MAX; ++a) EXPECT_FALSE(Independent(a)) << a;
}

TEST_F(PositioningTest, MoveToPositionsStartsEveryAxisAndReturnsAtOnce) {
  const int64_t slept = VirtualClock_SleptUs();
  EXPECT_EQ(Jog_MoveToPositions(Distances{1, -2, 3, 0, 0}, 600), 0);
  // Unchanged sleep time shows that the call did not wait. The axes are still moving here, which
  // is why they are still independent.
  EXPECT_EQ(VirtualClock_SleptUs(), slept);
  for (int a : {X, Y, Z}) {
    ASSERT_EQ(MoveLog(SimMoveEvent::Start, a).size(), 1u) << a;
    EXPECT_TRUE(Independent(a));
  }
  EXPECT_EQ(MoveLog(SimMoveEvent::Start, Y)[0].direction, -1);
  EXPECT_TRUE(MoveLog(SimMoveEvent::Start, A).empty()) << "0 pulses: speed and mode only";
  EXPECT_EQ(gAxisCfgB[A].load() & CFGB_MODE_MASK, AXIS_MODE_DISTANCE);
}

// One row of the speed table. The caps array holds one cap per axis, with Z's upward cap in its
// slot; the downward cap needs a field of its own.
struct SpeedCase {
  const char* name;
  bool resume;  // Jog_MoveResume, else Jog_MoveToPositions at 1000
  int sameSpeed;  // parameter 72
  Distances d;
  std::array<double, AXIS_MAX> caps;  // 67, 68, 65 (up), 66 (down) in Z's slot pair below, 222, 223
  double zDownCap;
  std::array<double, AXIS_MAX> expect;  // units/min per axis (0: not checked)
};

TEST_F(PositioningTest, SpeedsAreSplitByTheVectorAndCapped) {
  const double big = 1e6;
  const SpeedCase cases[] = {
      {"split", false, 0, {3, 4, 0, 0, 0}, {big, big, big, big, big}, big, {600, 800, 0, 0, 0}},
      {"same speed", false, 1, {3, 4, 0, 0, 0}, {big, big, big, big, big}, big, {1000, 1000, 0, 0, 0}},
      {"X and Y caps", false, 0, {3, 4, 0, 0, 0}, {500, 700, big, big, big}, big, {500, 700, 0, 0, 0}},
      {"Z up cap", false, 1, {0, 0, 2, 0, 0}, {big, big, 300, big, big}, 200, {0, 0, 300, 0, 0}},
      {"Z down cap", false, 1, {0, 0, -2, 0, 0}, {big, big, 300, big, big}, 200, {0, 0, 200, 0, 0}},
      {"A and B caps", false, 1, {0, 0, 0, 5, 5}, {big, big, big, 400, 450}, big, {0, 0, 0, 400, 450}},
      {"resume, Z only: base, never NaN", true, 0, {0, 0, 5, 0, 0}, {big, big, big, big, big}, big,
       {0, 0, 600, 0, 0}},
      {"resume splits without Z", true, 0, {6, 8, 5, 0, 0}, {big, big, big, big, big}, big, {360, 480, 600, 0, 0}},
      {"resume caps a rising Z by 65", true, 0, {0, 0, 5, 0, 0}, {big, big, 250, big, big}, 100, {0, 0, 250, 0, 0}},
      {"resume caps a falling Z by 66", true, 0, {0, 0, -5, 0, 0}, {big, big, 250, big, big}, 100,
       {0, 0, 100, 0, 0}},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the parameters of the case in full, so nothing is carried over from the row before.
    SetParams({{72, c.sameSpeed}, {67, c.caps[0]}, {68, c.caps[1]}, {65, c.caps[2]}, {66, c.zDownCap},
               {222, c.caps[3]}, {223, c.caps[4]}});
    // Without this, SpeedWordOf could return a word from an earlier case for an axis that this
    // case failed to write.
    SimCard_ClearLog();
    if (c.resume) {
      ASSERT_EQ(Jog_MoveResume(c.d), 0);
    } else {
      ASSERT_EQ(Jog_MoveToPositions(c.d, 1000), 0);
    }
    for (int a = 0; a < AXIS_MAX; ++a) {
      if (c.expect[static_cast<size_t>(a)] == 0) continue;
      EXPECT_EQ(SpeedWordOf(a), Card_SpeedWord(a, c.expect[static_cast<size_t>(a)])) << "axis " << a;
    }
    for (int a = 0; a < AXIS_MAX; ++a) {
      // A NaN speed would come out as the word 1.
      if (!PairValues(16, a).empty()) {
        EXPECT_GT(SpeedWordOf(a), 1u) << a;
      }
    }
    // Jog_MoveToPositions returns with the axes still running, so they have to come to rest before
    // the next case.
    ASSERT_TRUE(TickUntilIdle());
  }
}

TEST_F(PositioningTest, SlavedAxisCopyOnlyOutsideAuxiliaryRunsOrInThePauseProgram) {
  // Sets up A as the axis that follows X. Register pair 8 of A then shows the copied distance: 2 x
  // 1000 = 2000 pulses, or no write at all.
  SetParams({{22, 1}, {23, X}, {24, A}});
  struct Case {
    int aux;
    const char* path;
    bool copied;
  };
  for (const Case& c : {Case{0, "", true}, Case{1, "/mnt/nand1-1/probe.nc", false},
                        Case{1, "/mnt/nand1-1/pause.nc", true}}) {
    SCOPED_TRACE(c.path);
    gAuxRun = c.aux;
    std::snprintf(gAuxProgramPath, sizeof gAuxProgramPath, "%s", c.path);
    SimCard_ClearLog();
    Jog_MoveToPositions(Distances{2, 0, 0, 0, 0}, 600);
    EXPECT_EQ(PairValues(8, A), c.copied ? std::vector<uint32_t>{2000} : std::vector<uint32_t>{});
    ASSERT_TRUE(TickUntilIdle());
  }
}

// ---- input-stop moves ----------------------------------------------------------

class InputStopTest : public PositioningTest {
 protected:
  // Brings Z into a known configuration and keeps both words for comparison. The order matters:
  // the words are saved after the mode and enable calls, as they stand when the move begins.
  void SetUp() override {
    PositioningTest::SetUp();
    // Z as a program leaves it: distance mode, coupled, soft limits and the
    // triple-2 limit input enabled.
    SetParams({{155, 1}, {163, -100}, {168, 100}, {516 + 3 * Z, 1}});
    Card_SetAxisMode(Z, AXIS_MODE_DISTANCE);
    Card_SetAxisIndependent(Z, 0);
    Card_SetCfgBSoftLimit(Z, 1);
    Card_SetCfgALimitEnable(Z, 1);
    cfgA_ = gAxisCfgA[Z].load();
    cfgB_ = gAxisCfgB[Z].load();
    // The two bits must be set beforehand, otherwise a move that failed to put them back would go
    // unnoticed.
    ASSERT_NE(cfgA_ & CFGA_TRIPLE2_ENABLE, 0);
    ASSERT_NE(cfgB_ & CFGB_SOFT_LIMIT, 0);
    // Input 3 reads 0 at and below Z -7.5, 1 above.
    ASSERT_TRUE(SimMoves_AddProbeSurface(3, Z, -7500, 0));
  }

  // Compares the program's copies and the card's registers, since putting back one of them alone
  // would leave the two in disagreement.
  void ExpectConfigurationBack() const {
    EXPECT_EQ(gAxisCfgA[Z].load(), cfgA_);
    EXPECT_EQ(gAxisCfgB[Z].load(), cfgB_);
    EXPECT_EQ(CardCfg(Z, 2), cfgA_);
    EXPECT_EQ(CardCfg(Z, 3), cfgB_);
  }

  uint16_t cfgA_ = 0, cfgB_ = 0;
};

TEST_F(InputStopTest, StopsAtTheSurfaceAndPutsTheAxisBack) {
  for (int option : {1, 0}) {
    SCOPED_TRACE(option);
    // The first pass ends on the surface at -7.5, so Z goes back to 0 for the second option to
    // approach it anew.
    PlaceAxis(Z, 0);
    // The return value tells how the call ended: -1 when the move ended by itself, 101 on a stop
    // request, -2 on a pause. What stopped each axis is in the system variables: 1920 for X and
    // 1922 for Z, with the end positions in 1925 and 1927.
    EXPECT_EQ(Jog_InputStopMove(Distances{0, 0, -20, 0, 0}, 300.0f, 3, 0, 0, option), -1);
    EXPECT_EQ(SysVar_Get(1922), 2.0) << "stopped by the move's own input";
    EXPECT_NEAR(SysVar_Get(1927), -7.5, 0.001);
    EXPECT_EQ(SysVar_Get(1920), 0.0) << "X did not move";
    EXPECT_FLOAT_EQ(static_cast<float>(SysVar_Get(1897)), 300.0f);
    EXPECT_EQ(SysVar_Get(1902), 3.0);
    EXPECT_EQ(SysVar_Get(1907), option);
    ExpectConfigurationBack();
    EXPECT_EQ(gAxisStatusA[Z].load() & 7, 0) << "the clear strobe took the channel bit";
  }
}

TEST_F(InputStopTest, AMoveThatNeverReachesTheSurfaceEndsWithResultOne) {
  // The surface from SetUp has to go first, as Z would meet it at -7.5. The new one at -30 lies
  // beyond the target of -20.
  SimMoves_ClearProbeSurfaces();
  ASSERT_TRUE(SimMoves_AddProbeSurface(3, Z, -30000, 0));
  EXPECT_EQ(Jog_InputStopMove(Distances{4, 0, -20, 0, 0}, 600.0f, 3, 0, 0, 1), -1);
  EXPECT_EQ(SysVar_Get(1922), 1.0);
  EXPECT_EQ(SysVar_Get(1920), 1.0);
  EXPECT_NEAR(SysVar_Get(1927), -20.0, 1e-9);
  EXPECT_NEAR(SysVar_Get(1925), 4.0, 1e-9);
  // 600 shared by |(4, -20)|: Z gets 600 x 20 / 20.396.
  EXPECT_FLOAT_EQ(static_cast<float>(SysVar_Get(1897)), static_cast<float>(600.0f * 20 / std::sqrt(416.0)));
  ExpectConfigurationBack();
}

TEST_F(InputStopTest, InputZeroMovesNothingAndEndsAfterTheNextTick) {
  // The limit below is virtual time: 60000 us is six ticks of 10 ms, so the call has to end
  // without waiting for the 20 units to be travelled.
  const int64_t t0 = Clock_MonoUs();
  EXPECT_EQ(Jog_InputStopMove(Distances{0, 0, -20, 0, 0}, 300.0f, 0, 0, 0, 0), -1);
  EXPECT_TRUE(MoveLog(SimMoveEvent::Start).empty());
  EXPECT_EQ(SysVar_Get(1922), 0.0);
  EXPECT_LE(Clock_MonoUs() - t0, 60000);
  ExpectConfigurationBack();
}

TEST_F(InputStopTest, AStopRequestEndsTheMoveWithTheConfigurationRestored) {
  // At 60 units/min Z needs 7.5 s to reach the surface, so the stop on the first busy tick comes
  // well before the input could end the move.
  TickWhileSleeping(StopWhenBusy(Z));
  EXPECT_EQ(Jog_InputStopMove(Distances{0, 0, -20, 0, 0}, 60.0f, 3, 0, 0, 1), 101);
  EXPECT_EQ(gAxisCfgA[Z].load() & (7u << CFGA_STOP_MASK_SHIFT), 0);
  EXPECT_EQ(gAxisCfgA[Z].load() & CFGA_TRIPLE2_ENABLE, CFGA_TRIPLE2_ENABLE);
  EXPECT_NE(gAxisCfgB[Z].load() & CFGB_SOFT_LIMIT, 0);
}

TEST_F(InputStopTest, APauseDecelStopsAndReturnsMinusTwo) {
  int ticks = 0;
  TickWhileSleeping([&ticks](int64_t) {
    // The fifth tick is 50 ms in. At 300 units/min Z has covered 0.25 units at most, far from the
    // surface, so the stop can be put down to the pause.
    if (++ticks == 5) Test_SetRunState(RunState::Paused);
  });
  Card_SetAxisAccel(Z, Card_AccelWord(Z, 100));  // the decelerating stop ramps
  EXPECT_EQ(Jog_InputStopMove(Distances{0, 0, -20, 0, 0}, 300.0f, 3, 0, 0, 1), -2);
  const auto stops = MoveLog(SimMoveEvent::Stop, Z);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].cause, SimStopCause::Decel);
  EXPECT_FALSE(Card_AxisBusy(Z));
  // Stop channels and limits back; the axis stays independent for the pause.
  EXPECT_EQ(gAxisCfgA[Z].load(), cfgA_);
  EXPECT_EQ(gAxisCfgB[Z].load() & ~CFGB_INDEPENDENT, cfgB_);
}

TEST_F(InputStopTest, TripleChannelsByMode) {
  SetParams({{515 + 3 * Z, 7}, {517 + 3 * Z, 1}, {530 + 3 * Z, 9}, {531 + 3 * Z, 1}, {532 + 3 * Z, 0}});
  // The travel of 5 units ends above the surface at -7.5, so input 3 cannot be what stops the
  // move. Input 9 starts at 1 and falls to its active level 0 on the third tick.
  SimIo_SetInputWord(1u << 9);  // input 9 off its level 0 until the test moves it
  int ticks = 0;
  TickWhileSleeping([&ticks](int64_t) {
    if (++ticks == 3) SimIo_SetInputWord(0);  // input 9 comes to level 0
  });
  EXPECT_EQ(Jog_InputStopMove(Distances{0, 0, -5, 0, 0}, 60.0f, 3, 0, 2, 1), -1);
  EXPECT_EQ(SysVar_Get(1922), 4.0) << "stopped by the input of axis triple 3";
  // The high byte of register 65 carries the input number of the channel; it has to be 9, from
  // parameter 530 + 3 x Z.
  EXPECT_EQ(SimCard_WrittenReg(Z, 65) >> 8, 9) << "channel 1 took triple 3's input";
  EXPECT_EQ(SysVar_Get(1917), 2.0);
}

// ---- the manual-move worker ----------------------------------------------------

class WorkerTest : public PositioningTest {
 protected:
  void SetUp() override {
    PositioningTest::SetUp();
    SetParams({{78, 1}, {305, 2}, {306, 1}, {69, 20}});  // G54 X 2, Y 1; safe height 20
    // A finished request takes the machine mode from gMachineModeAfterRun, so tests see 5 turn
    // into 1 when the worker is done.
    gMachineMode = 5;
    gMachineModeAfterRun = 1;
    Card_ApplyJogSpeeds(1);  // the single-axis move runs at the speed words as they stand
  }
};

TEST_F(WorkerTest, MoveToWorkZeroLeavesAZAboveTheSafeHeight) {
  PlaceAxis(X, 10);
  PlaceAxis(Y, 5);
  PlaceAxis(Z, 30);
  gManualMoveRequest = MANUAL_MOVE_TO_WORK_ZERO;
  // One pass is called directly on the test's thread, and the move is complete when it returns.
  // This keeps the test in virtual time, with no worker thread.
  Jog_WorkerPass();
  EXPECT_EQ(Position(X), 2000);
  EXPECT_EQ(Position(Y), 1000);
  // Z stands at 30, above the safe height of 20. It must stay there, because going down to 20
  // first would lower the tool before the travel.
  EXPECT_EQ(Position(Z), 30000);
  EXPECT_TRUE(MoveLog(SimMoveEvent::Start, Z).empty());
  EXPECT_EQ(gManualMoveRequest.load(), MANUAL_MOVE_NONE);
  EXPECT_EQ(gMachineMode.load(), 1);
}

TEST_F(WorkerTest, MoveToWorkZeroRaisesALowZFirst) {
  PlaceAxis(X, 10);
  PlaceAxis(Z, 12);
  gManualMoveRequest = MANUAL_MOVE_TO_WORK_ZERO;
  Jog_WorkerPass();
  EXPECT_EQ(Position(Z), 20000);
  // The lift from 12 to 20 has to be over before X starts, otherwise X would travel with Z still
  // below the safe height.
  EXPECT_LE(StopTime(Z), StartTime(X));
  EXPECT_EQ(Position(X), 2000);
}

TEST_F(WorkerTest, SingleAxisMoveRestoresTheModeBits) {
  // The request returns the signed distance in pulses, -2.5 x 1000, and leaves the move to the
  // worker's next pass.
  ASSERT_EQ(Jog_RequestAxisMove(Y, -2.5, 0), -2500);
  Jog_WorkerPass();
  EXPECT_EQ(Position(Y), -2500);
  // The move needs distance mode while it runs; the mode bits go back to 0 afterwards, both in the
  // program's copy and on the card.
  EXPECT_EQ(gAxisCfgB[Y].load() & CFGB_MODE_MASK, 0);
  EXPECT_EQ(CardCfg(Y, 3) & CFGB_MODE_MASK, 0);
  EXPECT_EQ(gManualMoveRequest.load(), MANUAL_MOVE_NONE);
  EXPECT_EQ(gMachineMode.load(), 1);
}

TEST_F(WorkerTest, AStopClearsTheRequest) {
  // First half: a stop already standing when the worker looks must use up the request without
  // starting the axis, or the move would begin later, once the stop is gone.
  gStopRequest = 1;
  Jog_RequestAxisMove(Y, 2.5, 0);
  Jog_WorkerPass();
  EXPECT_EQ(gManualMoveRequest.load(), MANUAL_MOVE_NONE);
  EXPECT_TRUE(MoveLog(SimMoveEvent::Start).empty());
  // The stop has to be taken back, or the second half would end before the axis is ever busy.
  gStopRequest = 0;

  TickWhileSleeping(StopWhenBusy(Y));
  Jog_RequestAxisMove(Y, 50, 0);
  Jog_WorkerPass();
  EXPECT_EQ(gManualMoveRequest.load(), MANUAL_MOVE_NONE) << "a stop ends the wait of a running move";
  EXPECT_LT(Position(Y), 50000);
}

}  // namespace
