// The status poll against the simulated card: card and axis alarms with
// their prefixes, the pending stop, positions, the speed measurement, the
// two-read rule, texts, latched counts and LEDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/machine/alarm.h"
#include "core/control/control_loop.h"
#include "core/control/status_poll.h"
#include "platform/clock.h"
#include "core/motion/motion_device.h"
#include "platform/sim_card.h"
#include "tests/core/io_fixture.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/fakes/fake_app_exit.h"
#include "tests/support/run_words.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class StatusPollTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    Status_ResetPollState();
    gRaisedAlarms.clear();
    gLastAlarm = -1;
    Alarm_SetPrefix("");
    gFakeExitCalls = 0;
    gExecToolLenNumber = 0;
    gExecToolLenMode = 49;
    gMeasuredFeed = 0;
    for (auto& r : gPlanRotary) r = 0;
    for (auto& w : gStatusLedBits) w = 0;
    gSpindleAxis = 0;
  }

  static std::vector<int> Codes() {
    std::vector<int> out;
    for (const auto& a : gRaisedAlarms) out.push_back(a.code);
    return out;
  }
  static std::string Prefix() { return gAlarmPrefix; }
  static double P(int n) { return gParamTable[static_cast<size_t>(n)].value; }
};

// The count a screen writes is the one it reads on its next pass, whether
// the control loop has polled since or not; the wheel's turns add to it.
TEST_F(StatusPollTest, ACountTheScreensWriteIsSeenAtOnceAndTheWheelAddsToIt) {
  Status_Poll();
  SimCard_AddEncoderDelta(3);
  Status_Poll();
  const int turned = gEncoderCount.load();
  EXPECT_EQ(turned, gDriverEncoderCount.load());
  Io_SetEncoderCount(12);
  EXPECT_EQ(gEncoderCount.load(), 12) << "before any poll";
  Status_Poll();
  EXPECT_EQ(gEncoderCount.load(), 12);
  SimCard_AddEncoderDelta(-2);
  Status_Poll();
  EXPECT_EQ(gEncoderCount.load(), 10);
}

TEST_F(StatusPollTest, CardAlarmWordFirstMatchWins) {
  struct Case {
    uint16_t word;
    int stop;
    std::vector<int> codes;
  };
  const Case cases[] = {{3, 0, {100}}, {7, 0, {100}}, {4, 0, {102}}, {1, 0, {101}}, {5, 0, {102}}, {1, 1, {}}};
  for (const Case& c : cases) {
    gRaisedAlarms.clear();
    gStopRequest = c.stop;
    Run_Request({});  // a stop stays pending
    SimIo_HoldAlarm(c.word);
    Alarm_SetPrefix(" X+:");
    Status_Poll();
    EXPECT_EQ(Codes(), c.codes) << c.word;
    if (!c.codes.empty()) {
      EXPECT_EQ(Prefix(), "") << "a standing card alarm carries no axis label";
    }
  }
  EXPECT_EQ(gFakeExitCalls.load(), 0);
}

TEST_F(StatusPollTest, PendingStopResetsOnceTheRunEndedElseExitsOnThe22ndCall) {
  gStopRequest = 1;
  gLastAlarm = 7;
  Alarm_SetPrefix(":L3[#1=1/0]");  // the line of the stopping alarm
  Run_Request({});
  gMachineMode = 8;
  gMachineModeAfterRun = 1;
  Test_SetRunState(RunState::Paused);
  for (auto& e : gAxisEnabled) e = 0;
  for (int i = 0; i < 21; ++i) Status_Poll();
  EXPECT_EQ(gFakeExitCalls.load(), 0);
  Status_Poll();
  EXPECT_EQ(gFakeExitCalls.load(), 1);
  EXPECT_EQ(gFakeExitCode.load(), 0);
  EXPECT_NE(gFakeExitReason, "") << "the exit names no reason";

  Run_ClearRequest();
  gProgramRunning = 0;
  SimCard_ClearLog();
  const long clears = SimCard_ClearStrobes();
  // The card still moved between the poll's reads and the reset that stops
  // it: the positions are read again after the reset.
  Card_PresetAxisPosition(1, 1000);
  SimIo_ScriptReads(1, 3, {0});
  SimIo_ScriptReads(1, 2, {999});
  const int lampResets = gFakeAlarmOutputResets.load();
  Status_Poll();
  EXPECT_EQ(gFakeAlarmOutputResets.load(), lampResets + 1) << "the reset leaves the alarm's lamp lit";
  EXPECT_DOUBLE_EQ(gParamTable[381].value.load(), 1.0);
  EXPECT_EQ(gStopRequest.load(), 0);
  EXPECT_EQ(gLastAlarm.load(), -1);
  EXPECT_EQ(Prefix(), "") << "the ended alarm's line would lead the next line-less alarm";
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gMachineMode.load(), 1);
  EXPECT_EQ(SimCard_ClearStrobes(), clears + 1);
  EXPECT_EQ(SimCard_WrittenReg(-1, 0), 0u) << "interpolator stopped";
  for (int a = 0; a < 5; ++a) {
    EXPECT_EQ(gAxisEnabled[static_cast<size_t>(a)].load(), 1);
    EXPECT_NE(SimCard_WrittenReg(a, 3) & CFGB_INDEPENDENT, 0u) << a;
  }
  EXPECT_EQ(PairValues(24).back(), CARD_FULL_PERIOD);
  // A stop raised after the poll read the card's alarm word, whose run has
  // ended since: its stop bit stands now, so the stop waits for the reset.
  // And one whose raise has set the request but not yet the bit.
  gStopRequest = 1;
  gLastAlarm = 7;
  SimIo_HoldAlarm(1);
  SimIo_ScriptReads(-1, 19, {0});
  Status_Poll();
  EXPECT_EQ(gStopRequest.load(), 1) << "the poll's stale alarm word reset a standing stop";
  EXPECT_EQ(gLastAlarm.load(), 7);
  SimIo_HoldAlarm(0);
  gFakeStopBeingSet = true;
  Status_Poll();
  EXPECT_EQ(gStopRequest.load(), 1) << "a stop half set was reset";
  gFakeStopBeingSet = false;
  Status_Poll();
  EXPECT_EQ(gStopRequest.load(), 0) << "the reset (the stop bit gone) ends the stop";
  // The counter started again: another stop waits its 21 calls.
  gStopRequest = 1;
  Run_Request({});
  for (int i = 0; i < 21; ++i) Status_Poll();
  EXPECT_EQ(gFakeExitCalls.load(), 1);
}

TEST_F(StatusPollTest, AxisAlarmsAndTheirPrefixes) {
  using W = SimStatusWord;
  struct Fault {
    int axis;
    W word;
    uint16_t bits;
  };
  struct Case {
    const char* name;
    std::vector<Fault> faults;
    int code;
    std::string prefix;
    bool clears;
  };
  const Case cases[] = {
      {"self-clearing events on Y and Z", {{1, W::B, 1u << 5}, {2, W::B, 1u << 4}}, 204, " Y- Z+:", false},
      {"kind 2 self-clearing", {{0, W::B, 1u << 7}}, 203, " X-:", false},
      {"event in A only", {{2, W::A, 1u << 4}}, 204, " Z+:", true},
      {"latched event", {{2, W::C, 1u << 5}}, 201, " Z-:", false},
      {"kind 2 latched", {{4, W::C, 1u << 6}}, 200, " B+:", false},
      {"drive alarm on X and A", {{0, W::A, 1u << 8}, {3, W::C, 1u << 8}}, 202, std::string(INVERTER_LABEL) + ":",
       false},
      {"drive alarm on X alone", {{0, W::A, 1u << 8}}, 202, " X:", false},
      {"drive alarm on X and Y", {{0, W::A, 1u << 8}, {1, W::A, 1u << 8}}, 202, " X Y:", false},
  };
  for (int n = 1515; n <= 1519; ++n) SysVar_Set(n, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimIo_ClearFaults();
    gRaisedAlarms.clear();
    gLastAlarm = -1;
    for (const Fault& f : c.faults) SimIo_HoldStatus(f.axis, f.word, f.bits);
    const long clears = SimCard_ClearStrobes();
    Status_Poll();
    ASSERT_EQ(Codes(), std::vector<int>{c.code});
    EXPECT_EQ(Prefix(), c.prefix);
    EXPECT_EQ(SimCard_ClearStrobes() - clears, c.clears ? 1 : 0);
  }
  const double drive[] = {0.0, 0.0, 1.0, 0.0, 1.0};  // #1515+a cleared for the axes with a drive alarm
  for (int a = 0; a < 5; ++a) EXPECT_EQ(SysVar_Get(1515 + a), drive[a]) << a;

  // 203 and 204 clear themselves once no event bit is left.
  SimIo_ClearFaults();
  gLastAlarm = 204;
  gStopRequest = 2;
  Status_Poll();
  EXPECT_EQ(gStopRequest.load(), 0);
  EXPECT_EQ(gLastAlarm.load(), -1);
}

// A soft limit the card reports on a move: the alarm stops the machine and
// the card holds its stop. Once the event bits are cleared, the alarm of an
// idle machine (a jog) clears itself; one that stopped a run or a resume's
// return move stands until the operator's reset, whose idle reset sets the
// run state back, even when that reset comes right after the clearing poll.
TEST_F(StatusPollTest, ALimitAlarmThatStoppedARunStandsUntilTheReset) {
  for (const double state : {-1.0, 0.0}) {
    SCOPED_TRACE(state == -1.0 ? "idle machine" : "resume under way");
    SimIo_ClearFaults();
    gRaisedAlarms.clear();
    gLastAlarm = -1;
    gStopRequest = 0;
    gMachineMode = state == -1.0 ? 1 : 8;
    gMachineModeAfterRun = 1;
    SysVar_Set(SYSVAR_RUN_STATE, state);
    SimIo_LatchStatus(0, SimStatusWord::A, 1u << 7);  // X- soft limit event, cleared by the poll's strobe
    Status_Poll();
    ASSERT_EQ(Codes(), std::vector<int>{203});
    gStopRequest = 1;     // what the raise does: the machine stops ...
    SimIo_HoldAlarm(1);   // ... and the card holds its stop
    Status_Poll();        // no event bit left
    if (state == -1.0) {
      EXPECT_EQ(gStopRequest.load(), 0);
      EXPECT_EQ(gLastAlarm.load(), -1);
      continue;
    }
    EXPECT_EQ(gStopRequest.load(), 1) << "released before the run state was reset";
    EXPECT_EQ(gLastAlarm.load(), 203);
    SimIo_HoldAlarm(0);  // the operator's reset lifts the card's stop
    Status_Poll();
    EXPECT_EQ(gStopRequest.load(), 0);
    EXPECT_EQ(Run_State(), -1.0);
    EXPECT_EQ(gMachineMode.load(), 1);
    EXPECT_EQ(gLastAlarm.load(), -1);
  }
  EXPECT_EQ(gFakeExitCalls.load(), 0);
}

TEST_F(StatusPollTest, LatchedEventsClearWithTheClearStrobe) {
  SimIo_LatchStatus(0, SimStatusWord::A, 1u << 4);
  Status_Poll();
  EXPECT_EQ(Codes(), std::vector<int>{204});  // raised, then the poll's clear strobe
  gRaisedAlarms.clear();
  Status_Poll();
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(gAxisStatusA[0].load(), 0u);
}

TEST_F(StatusPollTest, ConfiguredInputsRaise205To210) {
  SetTriple(641, 3, 1, 1);  // alarm 207 on input number 3 at level 1
  SimIo_SetInputWord(0x4);
  Status_Poll();
  EXPECT_EQ(Codes(), std::vector<int>{207});
  EXPECT_EQ(Prefix(), ":");
  gRaisedAlarms.clear();
  SimIo_SetInputWord(0);
  Status_Poll();
  EXPECT_TRUE(Codes().empty());
}

TEST_F(StatusPollTest, PositionsMachineWorkAndCurrent) {
  SetParams({{305, 1.0}, {310 + 2, 2.0}, {337, 0.5}, {342, 0.25}, {402, 5.0}});
  Card_PresetAxisPosition(0, 12345);
  Card_PresetAxisPosition(2, -3000);
  gExecToolLenNumber = 3;
  gExecToolLenMode = 43;
  struct Case {
    int set;
    double x, z;
  };
  // Z: -3 - G55 2.0 - local 0.5 - tool offset 0.25 - tool length 5 = -10.75.
  for (const Case c : {Case{7, 12.345, -3.0}, Case{2, 12.345, -10.75}, Case{1, 11.345, -8.75}, Case{9, 12.345, -3.0},
                       Case{-1, 12.345, -3.0}}) {
    gParamTable[78].value = c.set;
    Status_Poll();
    EXPECT_DOUBLE_EQ(P(290), c.x) << c.set;
    EXPECT_DOUBLE_EQ(P(292), c.z) << c.set;
  }
  EXPECT_DOUBLE_EQ(P(380), 12.345);
  EXPECT_DOUBLE_EQ(P(387), -3.0 - 0.5 - 0.25 - 5.0) << "G92 set";
  gExecToolLenMode = 44;
  Status_Poll();
  EXPECT_DOUBLE_EQ(P(350 + 2), -3.0 - 0.5 - 0.25 + 5.0) << "G44 adds the length";
}

TEST_F(StatusPollTest, RotaryAxisReducesIntoOneTurnUnlessTheTurnIsZero) {
  gPlanRotary[3] = 1;
  gParamTable[4].value = 10;  // pulses per degree: a turn of 3600 pulses
  Card_PresetAxisPosition(3, -1);
  Status_Poll();
  EXPECT_DOUBLE_EQ(P(383), 359.9);
  Card_PresetAxisPosition(3, 7201);
  Status_Poll();
  EXPECT_DOUBLE_EQ(P(383), 0.1);
  gParamTable[4].value = 0;
  Status_Poll();
  EXPECT_DOUBLE_EQ(P(383), 720.1) << "no turn to divide by";
}

TEST_F(StatusPollTest, SpeedMeasurementOverCardTicks) {
  Status_Poll();
  Clock_SleepMs(100);
  Card_PresetAxisPosition(0, 1000);
  Status_Poll();
  EXPECT_DOUBLE_EQ(gMeasuredFeed.load(), 600.0) << "1.0 unit in 0.1 s";

  Clock_SleepMs(30);
  Card_PresetAxisPosition(0, 5000);
  Status_Poll();
  EXPECT_DOUBLE_EQ(gMeasuredFeed.load(), 600.0) << "under 50 ms: nothing measured";

  // A tick that runs backwards re-bases the measurement there.
  const uint32_t tick = gCardTick.load();
  SimIo_ScriptReads(-1, 102, {static_cast<uint16_t>((tick - 700) >> 16)});
  SimIo_ScriptReads(-1, 101, {static_cast<uint16_t>((tick - 700) & 0xFFFF)});
  Status_Poll();
  EXPECT_DOUBLE_EQ(gMeasuredFeed.load(), 600.0);
  Clock_SleepMs(70);
  Card_PresetAxisPosition(0, 6000);
  Status_Poll();
  EXPECT_DOUBLE_EQ(gMeasuredFeed.load(), 60.0e6 / 140000.0) << "measured from the re-based tick";

  // 40 minutes between two polls: 2.4e9 us does not fit 32 bits.
  Card_PresetAxisPosition(0, 7000);
  VirtualClock_Advance(40LL * 60 * 1000000);
  Status_Poll();
  EXPECT_NEAR(gMeasuredFeed.load(), 1.0 / 40.0, 1e-12);
}

TEST_F(StatusPollTest, SpindleAxisSpeedIsMeasuredApart) {
  gParamTable[79].value = 1;
  gSpindleAxis = 3;
  Status_Poll();
  Clock_SleepMs(100);
  Card_PresetAxisPosition(3, 50);  // 5 units of axis 3 (10 pulses per unit)
  Status_Poll();
  EXPECT_DOUBLE_EQ(gMeasuredFeed.load(), 0.0) << "the spindle axis is no path axis";
  EXPECT_DOUBLE_EQ(SysVar_Get(1616), 3000.0);
}

TEST_F(StatusPollTest, TwoReadRuleForAuxiliaryAndPanelInputs) {
  SimIo_ScriptReads(-1, 27, {5, 5, 5, 6, 7, 7});
  SimIo_SetAuxInputs(7);
  const int expected[] = {0, 5, 5, 7};
  for (int want : expected) {
    Status_Poll();
    EXPECT_EQ(gAuxInputs.load(), want);
  }
  EXPECT_EQ(SysVar_Get(1711), 1.0);
  EXPECT_EQ(SysVar_Get(1713), 1.0);
  EXPECT_EQ(SysVar_Get(1714), 0.0);
  SimIo_SetPanelInputs(0x400);
  Status_Poll();
  Status_Poll();
  EXPECT_EQ(SysVar_Get(1710), 1.0);
  EXPECT_EQ(SysVar_Get(1700), 0.0);
}

TEST_F(StatusPollTest, SpindleCoolantClampTextsFromTheOutputs) {
  SetParams({{82, 24000}});
  SetTriple(TRIPLE_SPINDLE_CW, 0, 1, 1);
  SetTriple(TRIPLE_SPINDLE_CCW, 1, 1, 0);
  SetTriple(TRIPLE_COOLANT, 2, 1, 1);
  SetTriple(TRIPLE_CLAMP, 3, 1, 0);
  Io_WriteOutputs(IO_SPINDLE_VALUE_BIT | 0xF, 0x5 | 0x2, 6000);  // cw on, ccw off (level 0), coolant on, clamp off
  Status_Poll();
  EXPECT_TRUE(gSpindleText.Is("M3"));
  EXPECT_EQ(gSpindleStateText.load(), SPINDLE_TEXT_M3);
  EXPECT_EQ(SysVar_Get(1616), 6000.0);
  EXPECT_TRUE(gCoolantText.Is("M8"));
  EXPECT_TRUE(gClampText.Is("M10"));
  Io_WriteOutputs(0xF, 0x2 | 0x8, 0);  // cw off, ccw off, coolant off, clamp off
  Status_Poll();
  EXPECT_TRUE(gSpindleText.Is("M5"));
  EXPECT_EQ(SysVar_Get(1616), 0.0);
  EXPECT_TRUE(gCoolantText.Is("M9"));
  EXPECT_TRUE(gClampText.Is("M11"));
}

// The actual speed of a spindle that no output turns is 0 at every moment,
// not only at the end of a poll: the speed output keeps the last S (1496
// after a run), and no reader between the poll's steps may see it.
TEST_F(StatusPollTest, StoppedSpindleNeverShowsTheSpeedOutputsValue) {
  SetParams({{82, 24000}});
  SetTriple(TRIPLE_SPINDLE_CW, 0, 1, 1);
  SetTriple(TRIPLE_SPINDLE_CCW, 1, 1, 1);
  Io_WriteOutputs(IO_SPINDLE_VALUE_BIT | 0x3, 0, 6000);  // both outputs off, the speed output at 6000
  static std::atomic<double> seen{0.0};  // the highest #1616 any register read of the polls found
  seen = 0.0;
  SimModel watch;
  watch.name = "actual speed watch";
  watch.beforeRead = [](SimCardState&, int, uint32_t, uint16_t&, void*) {
    seen = std::max(seen.load(), SysVar_Get(1616));
  };
  ASSERT_EQ(SimCard_AddModel(watch), 0);
  for (int i = 0; i < 3; ++i) Status_Poll();
  EXPECT_EQ(seen.load(), 0.0) << "a reader saw the speed of a spindle that is off";
  EXPECT_EQ(SysVar_Get(1616), 0.0);
  Io_WriteOutputs(0x1, 0x1, 0);  // clockwise on
  Status_Poll();
  EXPECT_EQ(SysVar_Get(1616), 6000.0);
  Io_WriteOutputs(0x3, 0x2, 0);  // counter-clockwise instead
  Status_Poll();
  EXPECT_EQ(SysVar_Get(1616), 6000.0);
}

TEST_F(StatusPollTest, LatchedCountsAndLedsFollowTheirSources) {
  SimIo_SetLatchedCounts(2000, static_cast<uint32_t>(-500));
  Status_SetBit(80, 1);
  Status_SetBit(5, 1);  // no LED
  Status_Poll();
  EXPECT_DOUBLE_EQ(SysVar_Get(2070), 2.0);
  EXPECT_DOUBLE_EQ(SysVar_Get(2071), -0.5);
  Status_Poll();
  Status_SetBit(80, 0);
  Status_Poll();
  const auto leds = SimCard_LedLog();
  ASSERT_EQ(leds.size(), 2u) << "one request per change";
  EXPECT_EQ(leds[0].index, 24);
  EXPECT_EQ(leds[0].on, 1);
  EXPECT_EQ(leds[1].on, 0);
}

TEST_F(StatusPollTest, AllRegisterReadsOfAPollHoldTheMotionLock) {
  Status_Poll();
  int reads = 0;
  for (const auto& e : SimCard_Log()) {
    if (e.request != MOTION_REQ_READ_REG) continue;
    ++reads;
    EXPECT_TRUE(e.motionHeld) << e.reg;
  }
  EXPECT_EQ(reads, 17 + 5 * 6 + 4);
}

}  // namespace
