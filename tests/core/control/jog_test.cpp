// Handwheel follow through single control ticks, the jog keys' distance moves
// against soft limits, and work-zero setting with the coordinate file, all
// against the simulated card in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/control/axis_moves.h"
#include "core/control/io_outputs.h"
#include "core/control/jog_moves.h"
#include "core/control/manual_move.h"
#include "platform/files.h"
#include "tests/core/motion_fixture.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

// Drives the handwheel follow, the jog keys and the work-zero functions, and compares the
// resulting moves, card registers, axis positions and coordinate file with values worked out by
// hand. Wheel turns take effect only in a control tick, so those tests alternate a turn with a
// tick. Jog presses load their distance within the call itself, and ticks then run the move to its
// end. The work-zero tests need a tick before the shown position follows a changed offset.
// Parameters and mode words are shared globals, which each fixture sets before its first tick.
constexpr uint16_t SELECT_X_STEP1 = 0xFF & ~0x02u & ~0x08u;  // active low: step 1, axis X
constexpr double WHEEL_RATIO = 0.00390625;                   // parameter 172, 1/256

class HandwheelTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // Handwheel step 1 moves at parameter 177 with accelerations 181+.
    SetParams({{172, WHEEL_RATIO}, {177, 6}, {181, 0}});  // 100 pulses/s on X, no ramp
    // Mode and axis selection must both be in place before the tick below, because that tick
    // performs the reset with them.
    gMachineMode = 2;
    SimIo_SetHandwheelSelect(SELECT_X_STEP1);
    Tick();  // the first tick in handwheel mode resets the follow
  }

  // The control loop's scale: pulses per unit x parameter 172 x 2.5.
  static double Scale() { return 1000.0 * WHEEL_RATIO * 2.5; }
  // One count is 1000 x 1/256 x 2.5 = 9.765625 pulses, so 10 counts round to 98 pulses and 15
  // counts to 146.
  static int32_t Target(int count) { return RoundHalfAwayI32(count * Scale()); }

  // Counts handwheel counter loads since the log was last cleared, so callers clear the log before
  // the tick they measure.
  static long LoadStrobes() {
    long n = 0;
    for (const auto& e : SimCard_Log()) {
      if (e.request == MOTION_REQ_WRITE_REG && e.reg == 1 && (e.value & SIM_STROBE_HANDWHEEL)) ++n;
    }
    return n;
  }

  // A decelerating stop shows as the value 4 in the axis's register 23. The whole log since the
  // last clear is searched.
  static bool DecelStopWritten() {
    for (uint32_t v : AxisWrites(23, 0)) {
      if (v == 4) return true;
    }
    return false;
  }
};

TEST_F(HandwheelTest, TurnsBecomeMovesThatRunningTurnsExtend) {
  SimPanel_TurnHandwheel(10);
  NextTick();
  ASSERT_EQ(MoveLog(SimMoveEvent::Start, 0).size(), 1u);
  EXPECT_EQ(MoveLog(SimMoveEvent::Start, 0)[0].direction, 1);
  EXPECT_EQ(PairValues(8, 0), std::vector<uint32_t>{static_cast<uint32_t>(Target(10))});
  EXPECT_EQ(gAxisJogState[0].load(), JOG_STATE_HANDWHEEL);
  EXPECT_EQ(gAxisCfgB[0].load() & CFGB_MODE_MASK, AXIS_MODE_DISTANCE);

  SimPanel_TurnHandwheel(5);
  NextTick();
  const auto extended = MoveLog(SimMoveEvent::Extend, 0);
  ASSERT_EQ(extended.size(), 1u) << "a turn on while the axis runs extends the move";
  // The extension is the difference of two rounded targets, 146 - 98 = 48 pulses. Rounding the 5
  // new counts on their own would give 49 and end one pulse off.
  EXPECT_EQ(extended[0].distance, static_cast<uint32_t>(Target(15) - Target(10)));
  ASSERT_TRUE(TickUntilIdle());
  // The jog state is expected to clear in a tick after the axis stands, so one more tick runs
  // before it is checked.
  NextTick();
  EXPECT_EQ(Position(0), Target(15));
  EXPECT_EQ(gAxisJogState[0].load(), JOG_STATE_NONE);
}

TEST_F(HandwheelTest, AJumpOfAHundredCountsLoadsNoDistance) {
  SimPanel_TurnHandwheel(3);
  NextTick();
  ASSERT_TRUE(TickUntilIdle());
  // The first small move already loaded a distance, so the check is that the list does not grow,
  // not that it is empty.
  const auto before = PairValues(8, 0);
  SimPanel_TurnHandwheel(100);
  NextTick();
  EXPECT_EQ(PairValues(8, 0), before);
}

TEST_F(HandwheelTest, ATurnBackWhileMovingDoesNotExtendAndCountsTowardsARunaway) {
  gParamTable[171].value = 1;
  SimPanel_TurnHandwheel(10);
  NextTick();
  SimPanel_TurnHandwheel(-3);
  NextTick();
  EXPECT_TRUE(MoveLog(SimMoveEvent::Extend, 0).empty());
  EXPECT_EQ(PairValues(8, 0).size(), 1u);
  Ticks(3);  // the turn back counted once: three still ticks make four
  EXPECT_FALSE(DecelStopWritten());
  NextTick();
  EXPECT_TRUE(DecelStopWritten()) << "a fifth tick without the wheel turning on";
}

TEST_F(HandwheelTest, AWheelStoppedMidMoveStopsTheAxisAndResetsUntilItStands) {
  gParamTable[171].value = 1;
  // From 100 pulses/s the stop lasts 0.2 s. With no ramp the axis would stand at once and the
  // reset phase could not be observed.
  gParamTable[181].value = 0.5;  // 500 pulses/s^2: the stop takes a few ticks
  SimPanel_TurnHandwheel(10);
  NextTick();
  Ticks(4);
  EXPECT_FALSE(DecelStopWritten());
  NextTick();
  ASSERT_TRUE(DecelStopWritten()) << "the fifth tick";
  ASSERT_TRUE(SimMoves_State(0).stopping);

  int resetTicks = 0;
  // One pass is one tick. The log is cleared each time so that exactly one counter load per tick
  // can be demanded, and the loop ends at the first clear strobe.
  for (;;) {
    SimCard_ClearLog();
    const long clears = SimCard_ClearStrobes();
    NextTick();
    EXPECT_EQ(LoadStrobes(), 1) << "the counter is reloaded with 0 every tick";
    // Status bit 1 is the busy bit of axis 0, since bit 0 belongs to the interpolator.
    const bool busy = (gCardStatus.load() & 0x02u) != 0;
    if (SimCard_ClearStrobes() != clears) {
      EXPECT_FALSE(busy) << "the clear strobe only once the axis stands";
      EXPECT_EQ(SimCard_ClearStrobes(), clears + 1);
      break;
    }
    EXPECT_TRUE(busy);
    ASSERT_LT(++resetTicks, 100);
  }
  // At least two ticks must pass while the axis is still slowing down, otherwise the loop would
  // not have shown that the reset repeats.
  EXPECT_GE(resetTicks, 2);
  SimCard_ClearLog();
  NextTick();
  EXPECT_EQ(LoadStrobes(), 0) << "the follow runs normally again";
  EXPECT_EQ(Card_ReadEncoderCount(), 0);
}

TEST_F(HandwheelTest, ScaleOfZeroOrNotFiniteMovesNothing) {
  for (double ratio : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    gParamTable[172].value = ratio;
    // Forces a fresh reset with the new ratio before the wheel turns. The logs are not cleared
    // between ratios, so a move from an earlier one would fail here too.
    gHandwheelReset = 1;
    Tick();
    SimPanel_TurnHandwheel(10);
    NextTick();
    EXPECT_TRUE(MoveLog(SimMoveEvent::Start).empty()) << ratio;
    EXPECT_TRUE(PairValues(8).empty()) << ratio;
  }
}

// Whatever small turns come while the axis runs, it settles where the count
// says.
TEST_F(HandwheelTest, SettlesOnTheCountAfterRandomSmallTurns) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::mt19937 rng(seed);
    // Turns of at most 4 counts stay far below the jump of 100 that loads no distance.
    std::uniform_int_distribution<int> turn(-4, 4);
    // Counter and position carry over from seed to seed, so the expected count continues from the
    // counter's present value.
    int count = Card_ReadEncoderCount();
    for (int i = 0; i < 60; ++i) {
      const int t = turn(rng);
      SimPanel_TurnHandwheel(t);
      count += t;
      NextTick();
    }
    ASSERT_TRUE(TickUntilIdle());
    Ticks(2);  // the last correction after the axis stood
    ASSERT_TRUE(TickUntilIdle());
    // The target comes from the total count, so rounding errors must not add up: four single
    // counts rounded one by one give 40 pulses, while Target(4) is 39.
    EXPECT_EQ(Position(0), Target(count)) << seed;
  }
}

// ---- jog keys ------------------------------------------------------------------

class JogKeyTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // X may travel from -50 (parameter 161) to 50 (parameter 166), but only while parameter 155
    // switches the limits on.
    SetParams({{161, -50}, {162, -50}, {166, 50}, {167, 50}});
  }
};

// The loaded distance carries no sign; the direction is checked separately from the key pressed.
struct JogCase {
  const char* name;
  int mode;        // 0 continuous, 1 step
  int positive;
  int softLimits;  // parameter 155
  double at;       // X position, units
  int stepIndex;
  int32_t pulses;  // distance loaded, 0 none
  double endsAt;   // units, when the move is run to its end (NaN: not run)
};

TEST_F(JogKeyTest, PressesLoadTheDistanceToTheLimitOrTheStep) {
  // NaN marks a move that is not run out, because 0 would be a valid end position. It never equals
  // itself, hence the isnan test below.
  const double notRun = std::numeric_limits<double>::quiet_NaN();
  // With limits on, the distance is cut to what is left: from 10 to 50 units is 40000 pulses, and
  // a 1.0 step from 49.7 shrinks to 300. From 51 the way back to -50 is 101000 pulses, while
  // outward nothing is loaded. Step index 4 takes the custom step, and -1 and 5 select no step at
  // all.
  const JogCase cases[] = {
      {"continuous + without limits", 0, 1, 0, 0, 0, 9999999, notRun},
      {"continuous - without limits", 0, 0, 0, 0, 0, 9999999, notRun},
      {"continuous + stops at the limit", 0, 1, 1, 10, 0, 40000, 50},
      {"continuous - stops at the limit", 0, 0, 1, 10, 0, 60000, -50},
      {"step 1.0 0.3 before the limit", 1, 1, 1, 49.7, 3, 300, 50},
      {"step 0.01", 1, 0, 1, 0, 1, 10, -0.01},
      {"custom step", 1, 1, 0, 0, 4, 2500, 2.5},
      {"beyond the limit: no further out", 0, 1, 1, 51, 0, 0, notRun},
      {"beyond the limit: step no further out", 1, 1, 1, 51, 3, 0, notRun},
      {"beyond the limit: back in", 0, 0, 1, 51, 0, 101000, -50},
      {"step index 5", 1, 1, 0, 0, 5, 0, notRun},
      {"step index -1", 1, 1, 0, 0, -1, 0, notRun},
  };
  for (const JogCase& c : cases) {
    SCOPED_TRACE(c.name);
    gParamTable[155].value = c.softLimits;
    gMachineMode = c.mode;
    gJogStepIndex = c.stepIndex;
    gJogCustomStep = 2.5f;
    // Every case begins as a new press on a standing axis, with no state or log entries left from
    // the case before.
    gAxisJogState[0] = JOG_STATE_NONE;
    PlaceAxis(0, c.at);
    SimCard_ClearLog();
    SimMoves_ClearLog();
    EXPECT_EQ(Jog_Move(0, c.positive, 1), 0);
    const auto starts = MoveLog(SimMoveEvent::Start, 0);
    if (c.pulses == 0) {
      EXPECT_TRUE(PairValues(8, 0).empty());
      EXPECT_TRUE(starts.empty());
      continue;
    }
    EXPECT_EQ(PairValues(8, 0), std::vector<uint32_t>{static_cast<uint32_t>(c.pulses)});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].direction, c.positive ? 1 : -1);
    EXPECT_EQ(gAxisJogState[0].load(), c.mode == 0 ? JOG_STATE_CONTINUOUS : JOG_STATE_STEP);
    if (std::isnan(c.endsAt)) {
      // A move of 9999999 pulses is too long to run out, so the release ends it and the next case
      // finds the axis standing.
      Jog_Move(0, c.positive, 0);  // release
      ASSERT_TRUE(TickUntilIdle());
      continue;
    }
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(Position(0), RoundHalfAwayI32(c.endsAt * 1000));
  }
}

TEST_F(JogKeyTest, ReleaseDecelStopsEveryAxisAndAStepRunsOn) {
  gMachineMode = 0;
  Jog_Move(1, 1, 1);
  Tick();
  SimCard_ClearLog();
  Jog_Move(1, 1, 2);  // repeat: nothing
  EXPECT_TRUE(Writes().empty());
  Jog_Move(1, 1, 0);
  // The stop goes to all five axes although only Y was moving: 4 requests it, and 0 then takes the
  // request back.
  for (int a = 0; a < 5; ++a) EXPECT_EQ(AxisWrites(23, a), (std::vector<uint32_t>{4, 0})) << a;
  ASSERT_TRUE(TickUntilIdle());

  gMachineMode = 1;
  gJogStepIndex = 3;
  gAxisJogState[1] = JOG_STATE_NONE;
  Jog_Move(1, 1, 1);
  SimCard_ClearLog();
  Jog_Move(1, 1, 0);
  EXPECT_TRUE(AxisWrites(23, 1).empty()) << "a released step runs to its end";
}

TEST_F(JogKeyTest, PressesThatDoNothing) {
  gMachineMode = 0;
  // Y busy in a move the jog keys did not start.
  Jog_StartAxisMove(1, 60, 5000);
  Tick();
  ASSERT_TRUE(Card_AxisBusy(1));
  SimCard_ClearLog();
  EXPECT_EQ(Jog_Move(1, 1, 1), 0);
  EXPECT_TRUE(Writes().empty()) << "an axis busy in a program move";

  // From here the return value differs: a refused spindle axis gives 1, while the other ignored
  // presses give 0.
  gParamTable[79].value = 1;
  gSpindleAxis = 3;
  gSpindleManualOn = 0;
  EXPECT_EQ(Jog_Move(3, 1, 1), 1);
  EXPECT_TRUE(Writes().empty()) << "the spindle axis not switched on by hand";

  gMachineMode = 2;
  EXPECT_EQ(Jog_Move(0, 1, 1), 0);
  EXPECT_TRUE(PairValues(8).empty()) << "handwheel mode";
  EXPECT_EQ(Jog_Move(7, 1, 1), 0);
}

// ---- work zeros ----------------------------------------------------------------

class WorkZeroTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // Offsets 300..334 all different; no local shift (335+).
    for (int i = 0; i < PARAM_COORD_COUNT; ++i) gParamTable[static_cast<size_t>(300 + i)].value = i < 35 ? i * 0.5 : 0.0;
    // Saved before the test changes anything, so the file holds a known value in each entry to
    // compare with.
    ASSERT_EQ(Param_SaveCoordinateFile(), 0);
    SetParams({{340, 1.25}});  // X tool offset
    PlaceAxis(0, 12);
    // Each set has five entries, one per axis, so set 2 begins at entry 10, which is parameter 310
    // and holds 5.0 here.
    SetParams({{78, 2}});  // G55
    // Brings the shown work position up to date: 12 - 5.0 - 1.25 = 5.75 for X in parameter 290.
    Tick();
  }

  std::vector<uint8_t> CoordFile() const {
    std::vector<uint8_t> bytes;
    File_ReadAll(COORDINATE_FILE_PATH, bytes);
    return bytes;
  }

  // The file is read as plain 8-byte doubles, entry i matching parameter 300 + i. Copying the
  // bytes avoids any demand on their alignment.
  static double Entry(const std::vector<uint8_t>& bytes, int i) {
    double v = 0;
    std::memcpy(&v, bytes.data() + 8 * i, 8);
    return v;
  }
};

TEST_F(WorkZeroTest, ModeZeroRewritesOnlyTheEntryOfTheSet) {
  const auto before = CoordFile();
  // Mode 0 takes the value as the offset itself, less the tool offset: 4.0 - 1.25 = 2.75, wherever
  // the axis stands.
  Jog_SetAxisWorkZero(0, 4.0, 0);  // G55 X: entry 10
  const auto after = CoordFile();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(gParamTable[310].value.load(), 4.0 - 1.25);
  EXPECT_EQ(Entry(after, 10), 4.0 - 1.25);
  // Compares byte by byte, leaving out only the eight bytes of entry 10, so a change to a
  // neighbouring set or axis is caught.
  for (size_t i = 0; i < after.size(); ++i) {
    if (i / 8 != 10) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
}

TEST_F(WorkZeroTest, ModeOneMakesThePositionReadTheValue) {
  Jog_SetAxisWorkZero(0, 2.0, 1);
  // Mode 1 solves for the offset from the machine position: 12 - 2.0 - 1.25 = 8.75. After the next
  // tick the work position is therefore 2.0.
  EXPECT_EQ(gParamTable[310].value.load(), 12 - 2.0 - 1.25);
  EXPECT_EQ(Entry(CoordFile(), 10), 12 - 2.0 - 1.25);
  Tick();
  EXPECT_DOUBLE_EQ(gParamTable[290].value.load(), 2.0);
}

TEST_F(WorkZeroTest, MachineCoordinatesPresetTheCounterWithItsSign) {
  gParamTable[78].value = 7;
  const auto before = CoordFile();
  Jog_SetAxisWorkZero(0, 5.0, 0);
  EXPECT_EQ(Position(0), 12000) << "mode 0 in machine coordinates changes nothing";
  // With set 7 there is no offset to change, so the axis counter itself is preset, -10.0 x 1000
  // pulses, and the file stays as it was.
  Jog_SetAxisWorkZero(0, -10.0, 1);
  EXPECT_EQ(Position(0), -10000);
  EXPECT_EQ(CoordFile(), before);
}

TEST_F(WorkZeroTest, ARotaryAxisGetsNoOffsetAndItsCounterPreset) {
  gParamTable[449].value = 1;  // A rotary (446 + 3)
  // Starts at a value other than 0, so the zero expected below proves that the offset was cleared.
  gParamTable[313].value = 7;  // G55 A
  Jog_SetAxisWorkZero(3, 90.57, 1);
  EXPECT_EQ(gParamTable[313].value.load(), 0.0);
  EXPECT_EQ(Entry(CoordFile(), 13), 0.0);
  EXPECT_EQ(Position(3), 905) << "truncated: 90.57 x 10";
}

TEST_F(WorkZeroTest, ShiftByHalfAndSetsOutsideTheTable) {
  const double work = gParamTable[290].value.load();
  const double was = gParamTable[310].value.load();
  Jog_ShiftWorkZeroHalf(0);
  // The work position was 5.75, so the offset grows from 5.0 by 2.875 to 7.875, which halves the
  // position to 2.875.
  EXPECT_DOUBLE_EQ(gParamTable[310].value.load(), was + work / 2);
  EXPECT_DOUBLE_EQ(Entry(CoordFile(), 10), was + work / 2);

  // The table holds sets 0 to 6. The value 1e12 does not even fit a 32-bit integer, and it too
  // must leave the file and the counter alone.
  for (double k : {-1.0, 8.0, 7.0, 1e12}) {
    gParamTable[78].value = k;
    const auto before = CoordFile();
    const int32_t pos = Position(0);
    Jog_ShiftWorkZeroHalf(0);
    if (k != 7.0) {  // set 7 is machine coordinates, tested above
      Jog_SetAxisWorkZero(0, 3.0, 0);
      Jog_SetAxisWorkZero(0, 3.0, 1);
    }
    EXPECT_EQ(CoordFile(), before) << k;
    EXPECT_EQ(Position(0), pos) << k;
  }
}

TEST_F(WorkZeroTest, RequestToTheCurrentWorkPositionPostsNothing) {
  const double work = gParamTable[290].value.load();
  // The result is the distance in pulses, so 0 means there is nothing to move and no request is
  // posted.
  EXPECT_EQ(Jog_RequestAxisMove(0, work, 1), 0);
  EXPECT_EQ(gManualMoveRequest.load(), MANUAL_MOVE_NONE);
  EXPECT_EQ(Jog_RequestAxisMove(0, work + 1.5, 1), 1500);
  // The call only leaves the request in shared words: kind, axis and signed distance. 1.5 units
  // become 1500 pulses.
  EXPECT_EQ(gManualMoveRequest.load(), MANUAL_MOVE_AXIS);
  EXPECT_EQ(gManualMoveAxis.load(), 0);
  EXPECT_EQ(gManualMovePulses.load(), 1500);
  EXPECT_EQ(Jog_RequestAxisMove(9, 1, 0), 0);
}

TEST_F(WorkZeroTest, ZeroSpindleAxis) {
  gSpindleAxis = 4;
  // A count other than 0 is needed first, or the check would pass without any preset.
  Card_PresetAxisPosition(4, 777);
  Jog_ZeroSpindleAxis();
  EXPECT_EQ(Position(4), 0);
}

}  // namespace
