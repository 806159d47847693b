// Distance moves of the simulated card driven through the axis register
// operations: speed and feed-period scaling with the hold, ramps and the
// decelerating stop, refused starts, card-side soft limits, and the
// input-stop channels in their level and edge forms; plus the handwheel knob.
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "tests/core/card_fixture.h"

namespace {

class SimMovesTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_EQ(SimMoves_Install(), 0);
    ASSERT_EQ(SimPanel_Install(), 0);
    Card_SetAxisMode(0, 2);
    Card_SetAxisSpeed(0, 500);  // 1000 pulses/s
  }
  static void Start(int32_t pulses) {
    Card_SetAxisDistance(0, pulses < 0 ? -pulses : pulses);
    Card_StartAxis(0, pulses > 0 ? 1 : 0);
    Card_StopAxis(0);
  }
  // Microseconds until axis 0 stands (50 us steps, up to limitUs).
  static int64_t UsUntilIdle(int64_t limitUs = 10000000) {
    for (int64_t t = 0; t <= limitUs; t += 50) {
      if (!(Card_ReadReg(0) & 0x02u)) return t;
      VirtualClock_Advance(50);
    }
    return -1;
  }
  static SimStopCause LastStop() {
    const auto log = SimMoves_Log();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->event == SimMoveEvent::Stop) return it->cause;
    }
    return SimStopCause::None;
  }
};

TEST_F(SimMovesTest, SpeedFollowsTheSpeedWordAndTheAxisFeedPeriod) {
  struct Case {
    uint32_t period;
    int64_t us;
  };
  for (const Case& c : {Case{0, 100000}, Case{25000000, 100000}, Case{50000000, 200000}, Case{12500000, 50000}}) {
    Card_SetAxisFeedPeriod(0, c.period);
    Start(100);
    EXPECT_NEAR(static_cast<double>(UsUntilIdle()), static_cast<double>(c.us), 300.0) << c.period;
  }
  const int32_t at = Card_ReadAxisPosition(0);
  Card_SetAxisFeedPeriod(0, 0xFFFFFFFF);
  Start(100);
  VirtualClock_Advance(1000000);
  EXPECT_TRUE(Card_ReadReg(0) & 0x02u) << "held: busy";
  EXPECT_EQ(Card_ReadAxisPosition(0), at) << "held: not moving";
  Card_SetAxisFeedPeriod(0, 0);
  EXPECT_GE(UsUntilIdle(), 0);
  EXPECT_EQ(Card_ReadAxisPosition(0), at + 100);
}

TEST_F(SimMovesTest, RampsEndOnTheLastPulseAndADecelStopDropsTheRest) {
  Card_SetAxisAccel(0, 250);  // 1000 pulses/s^2: 1 s up to speed, 500 pulses each way
  Start(2000);
  const int64_t us = UsUntilIdle();
  EXPECT_NEAR(static_cast<double>(us), 3000000.0, 50000.0) << "1 s up, 1 s at speed, 1 s down";
  EXPECT_EQ(Card_ReadAxisPosition(0), 2000);
  EXPECT_EQ(LastStop(), SimStopCause::End);

  Start(-5000);
  VirtualClock_Advance(1500000);  // at full speed
  Card_DecelStopAxis(0);
  EXPECT_NEAR(static_cast<double>(UsUntilIdle()), 980000.0, 20000.0);
  EXPECT_EQ(LastStop(), SimStopCause::Decel);
  EXPECT_NEAR(Card_ReadAxisPosition(0), 2000 - 1000 - 500, 10);
}

TEST_F(SimMovesTest, TheStopBitEndsRunningAndHeldMovesAndRefusesStartsUntilItClears) {
  Card_SetAxisAccel(0, 250);  // 1000 pulses/s^2
  Start(5000);
  VirtualClock_Advance(1500000);  // at full speed, 1000 pulses
  Card_SetControlBit2(1);
  EXPECT_NEAR(static_cast<double>(UsUntilIdle()), 1000000.0, 20000.0) << "ramps down as a decelerating stop";
  EXPECT_EQ(LastStop(), SimStopCause::StopBit);
  EXPECT_NEAR(Card_ReadAxisPosition(0), 1000 + 500, 10);
  const int32_t at = Card_ReadAxisPosition(0);
  Start(100);
  VirtualClock_Advance(200000);
  EXPECT_EQ(Card_ReadAxisPosition(0), at) << "no start while the stop bit stands";
  EXPECT_EQ(SimMoves_Log().back().event, SimMoveEvent::Refused);

  // A move held by its feed period ends at once and stays ended when the
  // reset clears the bit and gives the feed back.
  Card_SetControlBit2(0);
  Card_SetAxisFeedPeriod(0, 0xFFFFFFFF);
  Start(100);
  VirtualClock_Advance(100000);
  Card_SetControlBit2(1);
  EXPECT_EQ(UsUntilIdle(), 0);
  EXPECT_EQ(LastStop(), SimStopCause::StopBit);
  Card_SetControlBit2(0);
  Card_SetAxisFeedPeriod(0, 0);
  VirtualClock_Advance(500000);
  EXPECT_FALSE(Card_ReadReg(0) & 0x02u);
  EXPECT_EQ(Card_ReadAxisPosition(0), at);
}

TEST_F(SimMovesTest, AStartWhileRunningExtendsOnlyInTheSameDirection) {
  Start(100);
  VirtualClock_Advance(50000);
  Start(30);
  Start(-30);
  EXPECT_GE(UsUntilIdle(), 0);
  EXPECT_EQ(Card_ReadAxisPosition(0), 130);
  std::vector<SimMoveEvent> events;
  for (const auto& e : SimMoves_Log()) events.push_back(e.event);
  EXPECT_EQ(events, (std::vector<SimMoveEvent>{SimMoveEvent::Start, SimMoveEvent::Extend, SimMoveEvent::Refused,
                                               SimMoveEvent::Stop}));
  Card_SetAxisMode(0, 0);
  Start(100);
  EXPECT_EQ(SimMoves_Log().size(), 4u) << "not in distance mode: no start";
}

TEST_F(SimMovesTest, SoftLimitsStopOnTheLimitAndKeepAnAxisBeyondIt) {
  gSoftLimitPlus[0] = 50;
  gSoftLimitMinus[0] = -50;
  Card_WriteAxisLimits(0);
  gAxisCfgB[0] = static_cast<uint16_t>(gAxisCfgB[0].load() | CFGB_SOFT_LIMIT);
  Card_WriteAxisCfgB(0);
  Start(80);
  EXPECT_GE(UsUntilIdle(), 0);
  EXPECT_EQ(Card_ReadAxisPosition(0), 50);
  EXPECT_EQ(LastStop(), SimStopCause::SoftLimit);
  EXPECT_EQ(SimCard_ReadSpaceReg(0, 21) & SIM_STATUS_D_LIMIT_PLUS, SIM_STATUS_D_LIMIT_PLUS);
  EXPECT_EQ(SimCard_ReadSpaceReg(0, 12), SIM_STATUS_A_SOFT_PLUS) << "the card's limit event, alarm 203";
  Card_PulseClear();
  EXPECT_EQ(SimCard_ReadSpaceReg(0, 21), 0);
  EXPECT_EQ(SimCard_ReadSpaceReg(0, 12), 0);

  Card_PresetAxisPosition(0, 60);
  Start(10);
  EXPECT_GE(UsUntilIdle(), 0);
  EXPECT_EQ(Card_ReadAxisPosition(0), 60) << "beyond the limit: no further out";
  Start(-20);
  EXPECT_GE(UsUntilIdle(), 0);
  EXPECT_EQ(Card_ReadAxisPosition(0), 40) << "back in";
}

TEST_F(SimMovesTest, StopChannelsFireAtTheirLevelOrOnTheirEdge) {
  ASSERT_TRUE(SimMoves_AddProbeSurface(5, 0, 30, 1));  // input 5 reads 1 at and below 30
  Card_SetAxisInputSel(0, 1, 5);
  struct Case {
    int from;
    int option;  // word B bit 7: level stops
    int32_t endsAt;
  };
  // Starting below the surface the input is at its level already: the level
  // form stops at the first pulse, the edge form only after it has left it.
  for (const Case& c : {Case{100, 1, 30}, Case{100, 0, 30}, Case{0, 1, -1}, Case{0, 0, -100}}) {
    SCOPED_TRACE(c.from);
    SCOPED_TRACE(c.option);
    Card_PresetAxisPosition(0, c.from);
    Card_SetCfgAStopMask(0, 1, 1, c.option);
    Start(-100);
    EXPECT_GE(UsUntilIdle(), 0);
    EXPECT_EQ(Card_ReadAxisPosition(0), c.endsAt);
    if (c.endsAt != -100) {
      EXPECT_EQ(SimCard_ReadSpaceReg(0, 12) & 7, 2) << "channel 1 reported";
      EXPECT_EQ(LastStop(), SimStopCause::Input);
    }
    Card_PulseClear();
    EXPECT_EQ(SimCard_ReadSpaceReg(0, 12) & 7, 0);
  }
  EXPECT_EQ(Card_ReadReg(23) & (1u << 5), 1u << 5) << "the surface shows in the input word";
}

TEST_F(SimMovesTest, HandwheelKnobAddsToTheCounterThatTheLoadStrobeSets) {
  SimPanel_TurnHandwheel(7);
  SimPanel_TurnHandwheel(-10);
  EXPECT_EQ(Card_ReadEncoderCount(), -3);
  Card_LoadEncoderCount(0);
  SimPanel_TurnHandwheel(4);
  EXPECT_EQ(Card_ReadEncoderCount(), 4);
}

}  // namespace
