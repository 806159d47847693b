// Axis register operations against the simulated card: request sequences,
// per-axis rules, card words, override ramps and the rotary wrap.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/control/jog.h"
#include "tests/core/card_fixture.h"

namespace {

// Start values, taken before any test changes them.
const uint32_t kStartAxisFeed = gAxisRegShadow.feedPeriod[4].load();
const uint32_t kStartProgramFeed = gProgramFeedPeriod.load();
const uint32_t kStartAllAxesFeed = gAxisFeedPeriod.load();

// Googletest needs one class per suite name, so this empty class gives the tests the CardTest
// set-up under a name of their own.
class AxisRegsTest : public CardTest {};

TEST_F(AxisRegsTest, PairsGoLowHalfFirstAndPresetStrobesTheCounter) {
  Card_SetFeedPeriod(0xFFFFFFFF);
  auto log = SimCard_Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(Writes(), (std::vector<RegWrite>{{24, 0xFFFF}, {25, 0xFFFF}}));
  // Both halves are logged with motionHeld set. If another thread could write between them, the
  // card would hold a period mixed from two values.
  EXPECT_TRUE(log[0].motionHeld && log[1].motionHeld);
  EXPECT_EQ(gProgramFeedPeriod.load(), 0xFFFFFFFFu);

  SimCard_ClearLog();
  Card_PresetAxisPosition(2, -5);
  // As a 32-bit word, -5 is 0xFFFFFFFB, so register 10 takes 0xFFFB and register 11 takes 0xFFFF.
  // Register 1 then strobes: axis 2 alone, 2 + 8 = 10, axis 2 again, then 0. The data has to be in
  // place before the 8 appears.
  EXPECT_EQ(Writes(), (std::vector<RegWrite>{{10, 0xFFFB}, {11, 0xFFFF}, {1, 2}, {1, 10}, {1, 2}, {1, 0}}));
  for (const auto& e : SimCard_Log()) EXPECT_TRUE(e.motionHeld);

  SimCard_ClearLog();
  // Reading selects the axis in register 1, then takes register 3 before register 2, the reverse
  // of the order in which pairs are written.
  EXPECT_EQ(Card_ReadAxisPosition(2), -5);
  log = SimCard_Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].request, MOTION_REQ_WRITE_REG);
  EXPECT_EQ(log[0].value, 2u);
  EXPECT_EQ(log[1].request, MOTION_REQ_READ_REG);
  EXPECT_EQ(log[1].reg, 3u);
  EXPECT_EQ(log[2].reg, 2u);
}

TEST_F(AxisRegsTest, SpindleAxisSpeedsLeaveOutTheIndependentSpeedWord) {
  gParamTable[79].value = 1;
  gSpindleAxis = 3;
  Card_WriteAxisSpeeds(3);
  std::vector<uint32_t> regs;
  for (const auto& w : Writes()) regs.push_back(w.reg);
  // One select and six pairs make 13 writes. The pair 16/17, which carries the speed word, is the
  // one left out; axis 2 below gets it too, hence 1 + 7 x 2 = 15.
  EXPECT_EQ(regs, (std::vector<uint32_t>{1, 12, 13, 14, 15, 18, 19, 20, 21, 82, 83, 84, 85}));

  SimCard_ClearLog();
  Card_WriteAxisSpeeds(2);
  EXPECT_EQ(Writes().size(), 15u) << "other axes get all seven pairs";
}

TEST_F(AxisRegsTest, IndexesOutsideTheAxisCountTouchNothing) {
  Boot(BoardVariantA);  // three axes
  // Axis 3 is outside this board's count, yet its shadow slot exists. The marker 77 would be
  // overwritten by a setter that checked only the array's size.
  gAxisRegShadow.feedPeriod[3] = 77;
  const std::vector<std::function<void(int)>> ops = {
      [](int a) { Card_WriteAxisCfgA(a); },
      [](int a) { Card_WriteAxisCfgB(a); },
      [](int a) { Card_WriteAxisSpeeds(a); },
      [](int a) { Card_WriteAxisLimits(a); },
      [](int a) { Card_SetAxisFeedPeriod(a, 1); },
      [](int a) { Card_SetAxisMaxSpeed(a, 1); },
      [](int a) { Card_SetAxisSpeed(a, 1); },
      [](int a) { Card_SetAxisAccel(a, 1); },
      [](int a) { Card_SetAxisReg20(a, 1); },
      [](int a) { Card_SetAxisReg68(a, 1, 2); },
      [](int a) { Card_StartAxis(a, 1); },
      [](int a) { Card_StopAxis(a); },
      [](int a) { Card_DecelStopAxis(a); },
      [](int a) { Card_SetAxisDistance(a, 5); },
      [](int a) { Card_PresetAxisPosition(a, 5); },
      [](int a) { EXPECT_EQ(Card_ReadAxisPosition(a), 0); },
      [](int a) { Card_SetAxisInputSel(a, 0, 3); },
      [](int a) { Card_SetAxisReg64Byte(a, 0, 3); },
      [](int a) { Card_SetAxisReg66High(a, 3); },
      [](int a) { Card_SetAxisMode(a, 2); },
      [](int a) { Card_SetAxisIndependent(a, 1); },
      [](int a) { Card_SetCfgBStopEnable(a, 1); },
      [](int a) { Card_SetCfgAStopMask(a, 1, 1, 1); },
      [](int a) { Card_ClearCfgAStopMask(a, 1); },
      [](int a) { Card_SetCfgALimitEnable(a, 1); },
      [](int a) { Card_SetCfgBSoftLimit(a, 1); },
      [](int a) { Card_SetAxisMoveSpeed(a, 100); },
      [](int a) { Io_PresetAxisUnits(a, 1.0); },
      [](int a) { EXPECT_EQ(Card_AxisBusy(a), 0); },
  };
  // With every status bit set, Card_AxisBusy can return 0 only by refusing the index, not by
  // finding a clear bit.
  gCardStatus = 0xFFFF;
  // The values cover both sides of the range 0 to 2. Axes 3 and 4 matter most: they have shadow
  // slots, so nothing but the axis count rules them out.
  for (int a : {-1, 3, 4, 5, 1000, std::numeric_limits<int>::min()}) {
    for (size_t i = 0; i < ops.size(); ++i) {
      ops[i](a);
      // The log is not cleared between operations, so one stray request fails every later check as
      // well. The first failure names the operation at fault.
      EXPECT_TRUE(SimCard_Log().empty()) << "operation " << i << " axis " << a;
    }
  }
  EXPECT_EQ(gAxisRegShadow.feedPeriod[3].load(), 77u);
  EXPECT_EQ(gAxisCfgB[3].load(), 0);
  EXPECT_EQ(VirtualClock_SleptUs(), 0) << "the decelerating stop did not wait";
}

TEST_F(AxisRegsTest, DistanceZeroOrNegativeWritesNothing) {
  Card_SetAxisDistance(1, 0);
  EXPECT_TRUE(SimCard_Log().empty());
  testing::internal::CaptureStdout();
  Card_SetAxisDistance(1, -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(SimCard_Log().empty());
  // One newline on stdout means that a negative distance is reported in a single line, besides
  // being kept from the card.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  Card_SetAxisDistance(1, 70000);
  // 70000 is 0x11170: the low half 0x1170 goes to register 8 and the carry of 1 to register 9. A
  // distance cut to 16 bits would lose that 1.
  EXPECT_EQ(Writes(), (std::vector<RegWrite>{{1, 1}, {8, 70000 & 0xFFFF}, {9, 1}}));
}

TEST_F(AxisRegsTest, DecelStopHoldsTwentyMillisecondsAndHandwheelLoadReadsBack) {
  Card_DecelStopAxis(4);
  auto log = SimCard_Log();
  ASSERT_EQ(log.size(), 3u);
  // The 4 in register 23 is not the axis number. The threaded test stops axis 2 and sees the same
  // 4; the axis is chosen only by the select in register 1.
  EXPECT_EQ(Writes(), (std::vector<RegWrite>{{1, 4}, {23, 4}, {23, 0}}));
  // The log is stamped from the virtual clock, so the 20 ms between setting and clearing register
  // 23 is exact and costs no real time.
  EXPECT_EQ(log[2].timeUs - log[1].timeUs, 20'000);

  SimCard_ClearLog();
  Card_LoadEncoderCount(-7);
  // The encoder load shares data registers 10 and 11 with the axis preset, and only the strobe
  // differs: 0x20 here, axis + 8 there. The two sequences must therefore never interleave. -7 is
  // 0xFFFFFFF9.
  EXPECT_EQ(Writes(), (std::vector<RegWrite>{{10, 0xFFF9}, {11, 0xFFFF}, {1, 0x20}, {1, 0}}));
  log = SimCard_Log();
  EXPECT_EQ(log[3].timeUs - log[2].timeUs, 5);
  EXPECT_EQ(Card_ReadEncoderCount(), -7);
  // 123456 is 0x1E240, wider than 16 bits, so the read-back is right only if both halves are
  // joined; with -7 the high half is merely sign bits.
  Card_LoadEncoderCount(123456);
  EXPECT_EQ(Card_ReadEncoderCount(), 123456);
}

TEST_F(AxisRegsTest, ConfigurationBitSettersWriteShadowAndRegister) {
  gParamTable[516 + 3].value = 1;  // axis 1: triple 2 enabled, triple 3 not
  gParamTable[531 + 3].value = 2;
  // The soft-limit bit needs parameter 155 on and two limits that differ, here 100 and -100 for
  // axis 1. Making them equal further down takes the bit away again.
  gParamTable[155].value = 1;
  gParamTable[166 + 1].value = 100;
  gParamTable[161 + 1].value = -100;

  Card_SetAxisMode(1, 6);  // & 3 -> 2
  Card_SetAxisIndependent(1, 3);  // & 1 -> 1
  // Channel 6 lands on the same mask bit as channel 2, bit 6 of the word, and the later clear with
  // channel 2 removes it.
  Card_SetCfgAStopMask(1, 6, 1, 1);  // channel 2
  Card_SetCfgALimitEnable(1, 1);
  Card_SetCfgBSoftLimit(1, 1);
  const uint16_t a = (1u << 6) | (1u << 14) | CFGA_TRIPLE2_ENABLE;
  // The stop-enable bit is expected here although its own setter is first called in the second
  // half of the test.
  const uint16_t b = 2 | CFGB_INDEPENDENT | CFGB_STOP_ENABLE | CFGB_SOFT_LIMIT;
  // Shadow and register are compared separately: a setter changes a few bits of a whole word, so a
  // shadow that drifted from the card would corrupt the other bits on the next write.
  EXPECT_EQ(gAxisCfgA[1].load(), a);
  EXPECT_EQ(gAxisCfgB[1].load(), b);
  EXPECT_EQ(SimCard_WrittenReg(1, 2), a);
  EXPECT_EQ(SimCard_WrittenReg(1, 3), b);

  // Limits equal: soft limits off whatever parameter 155 says.
  gParamTable[166 + 1].value = -100;
  Card_SetCfgBSoftLimit(1, 1);
  Card_ClearCfgAStopMask(1, 2);
  Card_SetCfgALimitEnable(1, 0);
  Card_SetCfgBStopEnable(1, 0);
  // Bit 14 survives both the mask clear and the limit disable; neither call returns the word to 0.
  EXPECT_EQ(SimCard_WrittenReg(1, 2), 1u << 14);
  EXPECT_EQ(SimCard_WrittenReg(1, 3), 2 | CFGB_INDEPENDENT);
  EXPECT_EQ(SimCard_WrittenReg(0, 3), 0) << "axis 0 untouched";

  // Selectors 0 and 1 fill the low and high byte of register 65, and selector 2 the low byte of
  // register 66. Each write must keep the neighbouring byte, giving 0x3CA5, and 0x4407 once the
  // high byte is set.
  Card_SetAxisInputSel(1, 0, 0x1A5);  // a byte: 0xA5
  Card_SetAxisInputSel(1, 1, 0x3C);
  Card_SetAxisInputSel(1, 2, 7);
  Card_SetAxisInputSel(1, 3, 9);  // no channel 3
  Card_SetAxisReg66High(1, 0x44);
  // Byte 0 is the high byte of register 64, the opposite of register 65, where selector 0 is the
  // low one: 0x12 then 0x34 gives 0x1234.
  Card_SetAxisReg64Byte(1, 0, 0x12);
  Card_SetAxisReg64Byte(1, 1, 0x34);
  EXPECT_EQ(SimCard_WrittenReg(1, 65), 0x3CA5);
  EXPECT_EQ(SimCard_WrittenReg(1, 66), 0x4407);
  EXPECT_EQ(SimCard_WrittenReg(1, 64), 0x1234);
}

TEST_F(AxisRegsTest, SpeedAndAccelWords) {
  struct Row {
    double v;      // move speed
    double p0;     // parameter 0
    uint32_t speed;
    uint32_t limit;
  };
  // ppu 1000 on axis 0: word = trunc(v x 1000 / 120).
  const double nan = std::nan("");
  // Parameter 0 at 300 gives 300 x 1000 / 120 = 2500. A NaN there fails the comparison with v, so
  // the limit falls back to the speed word, 5000. Values such as 1e30 must be bounded before the
  // cast, since converting a double that does not fit an integer is undefined in C++.
  const Row rows[] = {
      {600, 300, 5000, 2500},           // p0 <= v: the limit comes from parameter 0
      {100, 300, 833, 833},             // p0 > v: the limit is the speed word
      {0.05, 300, 0, 1},                // a limit of 0 becomes 1
      {0, 0, 0, 1},
      {1e30, 300, 0xFFFFFFFF, 2500},    // saturates
      {nan, 300, 0, 1},                 // NaN gives 0, the limit 1
      {600, nan, 5000, 5000},
      {-600, 300, 0, 1},
  };
  for (const Row& r : rows) {
    gParamTable[0].value = r.p0;
    Card_ApplyMoveSpeeds(r.v);
    EXPECT_EQ(gAxisRegShadow.speed[0].load(), r.speed) << r.v << " " << r.p0;
    EXPECT_EQ(gAxisRegShadow.speedLimit[0].load(), r.limit) << r.v << " " << r.p0;
    // The log grows over the rows, so back() picks the pair written last. The shadow checks above
    // catch a row that wrote nothing and left an older pair there.
    EXPECT_EQ(PairValues(16, 0).back(), r.speed);
    EXPECT_EQ(PairValues(14, 0).back(), r.limit);
  }

  gParamTable[50].value = 8;    // axis 0: trunc(8 x 1000 / 4)
  gParamTable[53].value = 1e40;  // axis 3 saturates
  gParamTable[54].value = nan;
  gJogSpeedSelect = 1;
  gParamTable[40].value = 1200;  // jog speed set 40+a
  // One call with -1 loads axes 0, 3 and 4, and the jog speeds with the accelerations: axis 0 gets
  // 1200 x 1000 / 120 = 10000. The NaN of axis 4 becomes 0.
  Card_ApplyAxisAccel(-1);
  EXPECT_EQ(gAxisRegShadow.accel[0].load(), 2000u);
  EXPECT_EQ(gAxisRegShadow.accel[3].load(), 0xFFFFFFFFu);
  EXPECT_EQ(gAxisRegShadow.accel[4].load(), 0u);
  EXPECT_EQ(gAxisRegShadow.speed[0].load(), 10000u);
  EXPECT_EQ(PairValues(18, 3).back(), 0xFFFFFFFFu);
}

// A handwheel step whose speed or acceleration gives a card word of 0 keeps
// the jog word: with speed word 0 the card starts the move and holds it, the
// axis stays busy and the machine takes no other command.
TEST_F(AxisRegsTest, HandwheelStepWithoutSpeedOrAccelerationKeepsTheJogWords) {
  gJogSpeedSelect = 1;
  for (int a = 0; a < 5; ++a) {
    gParamTable[40 + a].value = 1200;  // jog speed: trunc(1200 x 1000 / 120) on axis 0
    gParamTable[50 + a].value = 8;     // jog acceleration: trunc(8 x 1000 / 4) on axis 0
  }
  struct Row {
    double speed, accel;  // parameters 176 and 181 (axis 0)
    uint32_t speedWord, accelWord;
  };
  // Speed and acceleration fall back separately. In the last row 0.05 x 1000 / 120 truncates to 0,
  // so the jog speed 10000 stays, while 4 x 1000 / 4 = 1000 is still taken from the handwheel.
  const Row rows[] = {
      {600, 4, 5000, 1000},                  // both set: the handwheel words
      {0, 0, 10000, 2000},                   // neither: the jog words
      {std::nan(""), -3, 10000, 2000},
      {0.05, 4, 10000, 1000},                // a speed below one word on axis 0
  };
  gHandwheelAxis = 0;
  for (const Row& r : rows) {
    gParamTable[176].value = r.speed;
    for (int a = 0; a < 5; ++a) gParamTable[181 + a].value = r.accel;
    Card_ApplyAxisAccel(0);
    EXPECT_EQ(gAxisRegShadow.speed[0].load(), r.speedWord) << r.speed;
    EXPECT_EQ(PairValues(16, 0).back(), r.speedWord) << r.speed;
    EXPECT_EQ(gAxisRegShadow.accel[0].load(), r.accelWord) << r.accel;
    EXPECT_EQ(PairValues(18, 0).back(), r.accelWord) << r.accel;
  }
  gHandwheelAxis = -1;
}

TEST_F(AxisRegsTest, MoveSpeedOfOneAxis) {
  gParamTable[0].value = 300;
  // The markers 42 and 43 show that this call writes the card only, unlike Card_ApplyMoveSpeeds,
  // which stores its words in the shadows too.
  gAxisRegShadow.speed[0] = 42;
  gAxisRegShadow.speedLimit[0] = 43;
  Card_SetAxisMoveSpeed(0, 600);
  EXPECT_EQ(PairValues(16, 0), (std::vector<uint32_t>{5000}));
  EXPECT_EQ(PairValues(14, 0), (std::vector<uint32_t>{2500}));
  SimCard_ClearLog();
  Card_SetAxisMoveSpeed(0, 0);  // speed word not written, limit at least 1
  EXPECT_TRUE(PairValues(16, 0).empty());
  EXPECT_EQ(PairValues(14, 0), (std::vector<uint32_t>{1}));
  EXPECT_EQ(gAxisRegShadow.speed[0].load(), 42u) << "shadows untouched";
  EXPECT_EQ(gAxisRegShadow.speedLimit[0].load(), 43u);
}

TEST_F(AxisRegsTest, PeriodOfPercent) {
  const double nan = std::nan("");
  // The word is 25000000 x 100 / percent, truncated: 120 gives 20833333. The 2500000000 for 1 %
  // fits an unsigned 32-bit word but not a signed one. Zero, negative, NaN and tiny percentages
  // all end at the longest period rather than dividing by zero or wrapping.
  const std::pair<double, uint32_t> rows[] = {
      {100, 25000000}, {50, 50000000}, {120, 20833333}, {0, 0xFFFFFFFF},
      {-5, 0xFFFFFFFF}, {nan, 0xFFFFFFFF}, {1e-9, 0xFFFFFFFF}, {1, 2500000000u},
  };
  for (const auto& [p, word] : rows) EXPECT_EQ(Card_PeriodOfPercent(p), word) << p;
}

TEST_F(AxisRegsTest, FeedPeriodShadowsStartAtFullSpeedAndAllAxesSkipTheSpindle) {
  // The stop key divides by these: they start at 100 %, never 0.
  EXPECT_EQ(kStartAxisFeed, CARD_FULL_PERIOD);
  EXPECT_EQ(kStartProgramFeed, CARD_FULL_PERIOD);
  EXPECT_EQ(kStartAllAxesFeed, CARD_FULL_PERIOD);
  gAxisRegShadow.feedPeriod[4] = 123;
  gParamTable[79].value = 1;
  gSpindleAxis = 4;
  Card_SetAllFeedPeriods(40000000);
  EXPECT_EQ(gAxisFeedPeriod.load(), 40000000u);
  for (int a = 0; a < 4; ++a) EXPECT_EQ(PairValues(12, a), (std::vector<uint32_t>{40000000})) << a;
  EXPECT_TRUE(PairValues(12, 4).empty());
  EXPECT_EQ(gAxisRegShadow.feedPeriod[4].load(), 123u);
}

// ---- override ramps -------------------------------------------------------------

uint32_t Tenths(int t) { return static_cast<uint32_t>(std::trunc(25000000.0 / (t * 0.001))); }

// Expected words of a ramp down in 1 % steps. The starting percentage is not among them, and the
// last word is the hold value instead of a division by 0: from 100 that makes 99 steps and the
// hold.
std::vector<uint32_t> DownFrom(int percent) {
  std::vector<uint32_t> v;
  for (int p = percent - 1; p >= 1; --p) v.push_back(Tenths(p * 10));
  v.push_back(0xFFFFFFFF);
  return v;
}

class RampTest : public CardTest {
 protected:
  // Parameters 225 and 227 are used when the ramp's last argument is 0; with 1 it takes 228 and
  // 229 instead. Steps are in tenths of a percent, pauses in microseconds.
  void SetUp() override {
    CardTest::SetUp();
    gParamTable[225].value = 10;   // step: 1 %
    gParamTable[227].value = 1000;  // pause: 1 ms
  }
};

TEST_F(RampTest, BothDownToHold) {
  Card_RampOverride(100, 0, 100, 0, 2, 0);
  EXPECT_EQ(PairValues(24), DownFrom(100));
  EXPECT_EQ(PairValues(12, 0), DownFrom(100));
  EXPECT_EQ(PairValues(12, 4), DownFrom(100));
  EXPECT_EQ(PairValues(24).front(), 25252525u);
  // 100 words take 99 pauses: none follows the last one, so the hold is not delayed further.
  EXPECT_EQ(VirtualClock_SleptUs(), 99 * 1000);
}

TEST_F(RampTest, BothUpFromZero) {
  Card_RampOverride(0, 100, 0, 100, 2, 0);
  const auto prog = PairValues(24);
  const auto axis = PairValues(12, 2);
  // Words: one for the start at 0, then 1 % to 100 %. The first, 0x7FFFFFFF, is shorter than the
  // 2500000000 of the 1 % step after it, so the periods do not fall steadily from the start.
  ASSERT_EQ(prog.size(), 101u);
  EXPECT_EQ(prog.front(), 0x7FFFFFFFu);
  EXPECT_EQ(axis.front(), 0x7FFFFFFFu);
  EXPECT_EQ(prog[1], Tenths(10));
  EXPECT_EQ(prog.back(), 25000000u);
  EXPECT_EQ(axis.back(), 25000000u);
}

TEST_F(RampTest, InvalidFirstPairRampsOnlyTheAxes) {
  Card_RampOverride(50, 50, 30, 0, 2, 0);
  EXPECT_TRUE(PairValues(24).empty());
  EXPECT_EQ(PairValues(12, 1), DownFrom(30));
}

TEST_F(RampTest, NothingWrittenWithoutAValidPair) {
  // With selector 2 the axis pair decides: 20 to 20 is no ramp, and the valid program pair is then
  // dropped too. The reverse case, above, still ramps the axes.
  Card_RampOverride(100, 0, 20, 20, 2, 0);
  // With selector 0 only the program pair counts, so the valid axis pair 10 to 90 does not help.
  // Next, 130 is refused as out of range, whereas 120 is accepted below, and 3 is no selector.
  Card_RampOverride(80, 80, 10, 90, 0, 0);
  Card_RampOverride(130, 0, 10, 90, 0, 0);
  Card_RampOverride(100, 0, 100, 0, 3, 0);
  EXPECT_TRUE(SimCard_Log().empty());
  EXPECT_EQ(VirtualClock_SleptUs(), 0);
}

TEST_F(RampTest, SlowSetAndProgramFeedOnly) {
  gParamTable[228].value = 500;  // 50 % steps
  gParamTable[229].value = 0;    // at least 1 us
  Card_RampOverride(20, 120, 0, 0, 0, 1);
  // A ramp up writes its starting value as well: 20 %, 70 %, 120 %. The single microsecond slept
  // shows that a pause parameter of 0 is raised to 1 and that only one pause falls among the three
  // words.
  EXPECT_EQ(PairValues(24), (std::vector<uint32_t>{Tenths(200), Tenths(700), Tenths(1200)}));
  EXPECT_TRUE(PairValues(12).empty());
  EXPECT_EQ(VirtualClock_SleptUs(), 1);

  SimCard_ClearLog();
  // 1e12 does not fit a 32-bit integer, so the step has to be bounded before it is narrowed. The
  // ramp then goes straight to the hold word.
  gParamTable[228].value = 1e12;  // one step covers everything
  Card_RampOverride(100, 0, 0, 0, 0, 1);
  EXPECT_EQ(PairValues(24), (std::vector<uint32_t>{0xFFFFFFFF}));
}

// ---- rotary wrap --------------------------------------------------------------------

TEST_F(AxisRegsTest, RotaryAxesWrapIntoOneTurn) {
  gParamTable[446 + 3].value = 1;  // A rotary
  gParamTable[1 + 3].value = 10;   // 10 pulses per degree: a turn of 3600
  gParamTable[446 + 4].value = 1;  // B rotary with no turn: skipped
  // A turn of 0 pulses would make the wrap divide by zero, so such an axis has to be passed over.
  gParamTable[1 + 4].value = 0;
  struct Row {
    int32_t position;
    int32_t wrapped;
  };
  // The C++ remainder keeps the sign of the dividend: -1000 % 3600 is -1000, and a turn must be
  // added to reach 2600. -3600 must give 0, not 3600, as the range is 0 to 3599.
  const Row rows[] = {{-1000, 2600}, {3600, 0}, {7205, 5}, {-3600, 0}, {0, 0}, {3599, 3599}};
  for (const Row& r : rows) {
    gAxisPosition[3] = r.position;
    gAxisPosition[4] = 5000;
    SimCard_ClearLog();
    testing::internal::CaptureStdout();
    Card_WrapRotaryAxes();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Card_ReadAxisPosition(3), r.wrapped) << r.position;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "B is skipped with one line";
    // 4 + 8 is the preset strobe for axis 4 in register 1; its absence proves that B's counter was
    // not loaded.
    for (const auto& w : Writes()) EXPECT_FALSE(w.reg == 1 && w.value == 4 + 8) << "B not preset";
  }

  gParamTable[446 + 3].value = 0;  // not rotary: left alone
  gParamTable[446 + 4].value = 0;
  SimCard_ClearLog();
  Card_WrapRotaryAxes();
  EXPECT_TRUE(SimCard_Log().empty());
}

}  // namespace
