// Axis coupling, the control-tick wait, the handwheel-run switches, the busy
// test and the panel LED tables against the simulated card.
#include <gtest/gtest.h>

#include "core/control/jog.h"
#include "core/control/panel_keys.h"
#include "platform/clock.h"
#include "tests/core/card_fixture.h"
#include "tests/support/run_words.h"

namespace {

// Each test sets the machine's shared globals and parameters, calls one jog or panel function, and
// judges it by its return value or by what the simulated card logged. SetUp puts those globals
// back to an idle machine with every axis enabled, since they outlive a single test. Time is
// virtual: the sleep hook stands in for the control loop and decides when, or whether, a tick
// arrives.
class JogCouplingTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    for (auto& e : gAxisEnabled) e = 1;
    gMachineMode = 0;
    gProgramRunning = 0;
    Test_SetRunState(RunState::Idle);
    gPanelType = 0;
    gHandwheelRun = 0;
  }
  // Reads the last value written to the axis's register 3, so it tells what the card was told, not
  // what a global claims.
  static bool Independent(int a) { return (SimCard_WrittenReg(a, 3) & CFGB_INDEPENDENT) != 0; }
};

TEST_F(JogCouplingTest, BusyWhileARunIsActiveElseByTheCardBits) {
  struct Case {
    int mode, running;
    double state;
    uint32_t status;
    int spindleMode;
    int expected;
  };
  // Has an effect only in the cases with parameter 79 at 1. Axis 3 then owns status bit 4 (0x10),
  // which is dropped: 0x14 gives 0x4, and 0x10 alone gives 0.
  gSpindleAxis = 3;
  // A run state of 0 alone makes the machine busy, while -1 and 1 do not. From the card status the
  // masked bits themselves are returned, not 1, and 0x200 lies outside the mask.
  const Case cases[] = {
      {0, 0, -1, 0, 0, 0},          {8, 0, -1, 0, 0, 1},     {9, 0, -1, 0, 0, 1},
      {0, 1, -1, 0, 0, 1},          {0, 0, 0, 0, 0, 1},      {0, 0, 1, 0, 0, 0},
      {0, 0, -1, 0x1, 0, 0x1},      {0, 0, -1, 0x3E, 0, 0x3E}, {0, 0, -1, 0x10, 1, 0},
      {0, 0, -1, 0x14, 1, 0x4},     {0, 0, -1, 0x200, 0, 0},
  };
  for (const Case& c : cases) {
    gMachineMode = c.mode;
    gProgramRunning = c.running;
    SysVar_Set(SYSVAR_RUN_STATE, c.state);
    gCardStatus = c.status;
    gParamTable[79].value = c.spindleMode;
    EXPECT_EQ(Machine_IsBusy(), c.expected) << c.mode << " " << c.running << " " << c.state << " " << c.status;
  }
}

TEST_F(JogCouplingTest, CouplingLeavesOutTheSpindleAxisAndDisabledAxes) {
  gParamTable[79].value = 1;
  gSpindleAxis = 3;
  gAxisEnabled[2] = 0;
  // Every axis starts independent, so a cleared flag below can only come from the coupling call.
  for (int a = 0; a < 5; ++a) Card_SetAxisIndependent(a, 1);
  Jog_CoupleAxes();
  EXPECT_FALSE(Independent(0));
  EXPECT_FALSE(Independent(1));
  EXPECT_TRUE(Independent(2));
  EXPECT_TRUE(Independent(3));
  EXPECT_FALSE(Independent(4));

  SimCard_ClearLog();
  Jog_SetAxisCoupling(3);
  EXPECT_TRUE(Writes().empty()) << "the spindle axis is left alone";
  Jog_SetAxisCoupling(2);
  EXPECT_TRUE(Independent(2));
  EXPECT_EQ(PairValues(84, 2).size(), 1u) << "a disabled axis gets its own speeds";
  gAxisEnabled[2] = 1;
  Jog_SetAxisCoupling(2);
  EXPECT_FALSE(Independent(2));

  Jog_DecoupleAxes();
  for (int a = 0; a < 5; ++a) EXPECT_TRUE(Independent(a)) << a;
}

TEST_F(JogCouplingTest, WaitControlTickReturnsOnceTheLoopTicked) {
  int sleeps = 0;
  VirtualClock_SetSleepHook([&sleeps](int64_t) {
    if (++sleeps == 250) gControlTick = 1;
  });
  gControlTick = 1;  // a stale tick does not count
  Jog_WaitControlTick();
  EXPECT_EQ(sleeps, 250);
  EXPECT_EQ(VirtualClock_SleptUs(), 250);
}

TEST_F(JogCouplingTest, BoundedTickWaitGivesUpWhenTheLoopStands) {
  int sleeps = 0;
  VirtualClock_SetSleepHook([&sleeps](int64_t) {
    if (++sleeps == 250) gControlTick = 1;
  });
  gControlTick = 1;
  EXPECT_EQ(Jog_WaitControlTickBounded(), 1);
  EXPECT_EQ(sleeps, 250);

  // Without a tick the wait has to end by the clock, and virtual time lets the bound be checked to
  // the microsecond.
  VirtualClock_SetSleepHook([](int64_t) {});  // no tick comes
  const int64_t before = Clock_MonoUs();
  EXPECT_EQ(Jog_WaitControlTickBounded(), 0);
  EXPECT_EQ(Clock_MonoUs() - before, JOG_TICK_WAIT_BOUND_US);
}

TEST_F(JogCouplingTest, HandwheelRunRampsToHoldAndBack) {
  gParamTable[225].value = 500;  // big ramp steps: few writes
  gParamTable[227].value = 1;
  gFeedOverride = 100;
  gRapidOverride = 100;
  gCardStatus = 0;
  Jog_StartHandwheelRun();
  EXPECT_EQ(Jog_HandwheelRunActive(), 1);
  EXPECT_TRUE(Writes().empty()) << "no ramp while the interpolator stands";

  // Bit 0 is the running interpolator. With it set, the same call ramps register pair 24, and the
  // last value must be exactly the hold period.
  gCardStatus = 1;
  Jog_StartHandwheelRun();
  ASSERT_FALSE(PairValues(24).empty());
  EXPECT_EQ(PairValues(24).back(), CARD_HOLD_PERIOD);
  int reg54 = 0;
  for (const RegWrite& w : Writes()) reg54 += w.reg == 54 ? 1 : 0;
  EXPECT_EQ(reg54, 1);

  SimCard_ClearLog();
  gProgramRunning = 1;
  Jog_StopHandwheelRun();
  EXPECT_EQ(Jog_HandwheelRunActive(), 0);
  EXPECT_EQ(PairValues(24).back(), CARD_FULL_PERIOD);
}

TEST_F(JogCouplingTest, LedTablesByPanelType) {
  struct Case {
    int panel, flag, led;
  };
  // The same code maps to different LEDs by panel: 80 is LED 24 on panel 0 but 12 on panel 3. A
  // result of 0 means no LED, which is also the answer for unknown codes such as 5 and -1.
  for (const Case c : {Case{0, 80, 24}, Case{3, 80, 12}, Case{0, 99, 32}, Case{3, 99, 0}, Case{0, 23, 1},
                       Case{3, 27, 22}, Case{0, 100, 4}, Case{3, 100, 10}, Case{0, 5, 0}, Case{3, -1, 0}}) {
    gPanelType = c.panel;
    EXPECT_EQ(Io_LedForCode(c.flag), c.led) << c.panel << " " << c.flag;
  }
  gPanelType = 3;
  Io_SetLedByCode(80, 1);
  Io_SetLedByCode(99, 1);  // no LED on this panel: no request
  gPanelType = 0;
  Io_SetLedByCode(80, 1);
  const auto leds = SimCard_LedLog();
  ASSERT_EQ(leds.size(), 2u);
  EXPECT_EQ(leds[0].index, 12);
  EXPECT_EQ(leds[1].index, 24);
}

}  // namespace
