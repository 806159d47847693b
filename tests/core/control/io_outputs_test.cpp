// Outputs, spindle and function triples against the simulated card: the
// strobe sequence, the spindle rules of a block, the stepped spindle, ranges,
// alarm outputs and the spindle driven as a rotating axis.
#include <gtest/gtest.h>

#include <atomic>

#include "core/control/jog.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "interp/exec/executor.h"
#include "platform/clock.h"
#include "tests/core/io_fixture.h"
#include "tests/support/run_words.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class IoOutputsTest : public IoCardTest {
 protected:
  static BlockState Block(int spindle, double s, int coolant = -1, int clamp = -1) {
    BlockState b{};
    b.modalM = {-1, -1, -1, -1, -1};
    b.modalM[M_GROUP_SPINDLE] = spindle;
    b.modalM[M_GROUP_COOLANT] = coolant;
    b.modalM[M_GROUP_CLAMP] = clamp;
    b.words[WORD_S] = s;
    return b;
  }

  // A tick pump for waits on the control loop: every sleep reads the card
  // status as a poll would and sets the tick flag, except inside a hold of
  // the motion lock (a decelerating stop sleeps holding it).
  static void PumpTicks(std::function<void()> also = nullptr) {
    VirtualClock_SetSleepHook([also](int64_t) {
      if (gMotionMutex.HeldByMe()) return;
      gCardStatus = Card_ReadReg(0);
      gControlTick = 1;
      if (also) also();
    });
  }
};

TEST_F(IoOutputsTest, StrobeWritesLevelsValueThenTheMaskBetweenZeros) {
  gParamTable[82].value = 3000;
  Io_WriteOutputs(0x5, 0x1, 0);
  const std::vector<RegWrite> plain{{101, 0}, {102, 0}, {98, 1}, {99, 0}, {100, 0},
                                    {101, 5}, {102, 0}, {101, 0}, {102, 0}};
  EXPECT_EQ(Writes(), plain);
  EXPECT_EQ(SimCard_Log().size(), 9u) << "no spindle value request without bit 24";
  EXPECT_EQ(SimIo_OutputWord(), 0x1u);

  SimCard_ClearLog();
  Io_WriteOutputs(IO_SPINDLE_VALUE_BIT | 0x20000, 0x20000, 1500);
  const auto log = SimCard_Log();
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(Writes(), (std::vector<RegWrite>{{101, 0}, {102, 0}, {98, 0}, {99, 2}, {100, 1500},
                                             {101, 0}, {102, 0x102}, {101, 0}, {102, 0}}));
  EXPECT_EQ(log[5].request, MOTION_REQ_SPINDLE_ANALOG) << "after the value register, before the mask";
  EXPECT_EQ(log[5].value, 1500u);
  EXPECT_EQ(SimIo_OutputWord(), 0x20001u);
  EXPECT_EQ(SimIo_SpindleValue(), 1500u);
}

TEST_F(IoOutputsTest, BlockSpindleCoolantAndClampRules) {
  struct Case {
    const char* name;
    int cwEnable, cwLevel, ccwEnable, ccwLevel;
    double fixed;  // parameter 83
    BlockState block;
    int spindleOnly;
    bool writes;
    uint32_t mask, levels, value;
    int64_t sleptUs;
  };
  const Case cases[] = {
      {"M5 with levels 0 and 1", 1, 0, 1, 1, 0, Block(5, 0), 0, true, IO_SPINDLE_VALUE_BIT | 0x3, 0x1, 0, 2000000},
      {"M3, only the ccw triple", 0, 1, 1, 1, 0, Block(3, 1000), 0, true, IO_SPINDLE_VALUE_BIT, 0, 1000, 1000000},
      {"fixed speed turns M5 into M3", 1, 1, 1, 1, 1, Block(5, 0), 0, true, IO_SPINDLE_VALUE_BIT | 0x3, 0x1, 500,
       1000000},
      {"spindle only without a fixed speed", 1, 1, 1, 1, 0, Block(3, 1000, 8), 1, false, 0, 0, 0, 0},
      {"coolant and clamp with their delays", 1, 1, 1, 1, 0, Block(-1, 0, 8, 11), 0, true, 0x30, 0x10, 0, 2500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetParams({{82, 3000}, {83, c.fixed}, {85, 500}, {81, 1.0}, {89, 2.0}, {92, 0.5}, {94, 2.5}});
    SetTriple(TRIPLE_SPINDLE_CW, 0, c.cwEnable, c.cwLevel);
    SetTriple(TRIPLE_SPINDLE_CCW, 1, c.ccwEnable, c.ccwLevel);
    SetTriple(TRIPLE_COOLANT, 4, 1, 1);
    SetTriple(TRIPLE_CLAMP, 5, 1, 1);
    const int64_t slept = VirtualClock_SleptUs();
    EXPECT_EQ(Io_ApplySpindleCoolantClamp(c.block, c.spindleOnly), 0);
    EXPECT_EQ(VirtualClock_SleptUs() - slept, c.sleptUs);
    if (!c.writes) {
      EXPECT_TRUE(Writes().empty());
      continue;
    }
    EXPECT_EQ(gProgOutputMask.load(), c.mask);
    EXPECT_EQ(gProgOutputBits.load(), c.levels);
    EXPECT_EQ(WritesTo({100}), (std::vector<RegWrite>{{100, c.value}}));
    EXPECT_EQ(SimIo_OutputWord(), c.levels);
  }
}

TEST_F(IoOutputsTest, SteppedSpindleSetsStepBitsAndLimitsTheSpeed) {
  SetParams({{79, 2}, {88, 4}, {82, 4000}});
  SetTriple(721, 4, 1, 1);
  SetTriple(724, 5, 1, 1);
  SetTriple(727, 6, 1, 1);
  struct Case {
    double s;
    uint32_t word;
    uint16_t value;
  };
  for (const Case c : {Case{3000, 0x30, 2250}, Case{5000, 0x30, 3000}, Case{1000, 0x10, 750}}) {
    Io_WriteOutputs(IO_SPINDLE_VALUE_BIT, 0, c.s);
    EXPECT_EQ(SimIo_OutputWord(), c.word) << c.s;
    EXPECT_EQ(SimIo_SpindleValue(), c.value) << c.s;
    EXPECT_EQ(SimCard_SpindleAnalog(), c.value) << c.s;
  }
  gParamTable[82].value = 0;  // no maximum speed: nothing to divide by
  Io_WriteOutputs(IO_SPINDLE_VALUE_BIT, 0, 3000);
  EXPECT_EQ(SimIo_SpindleValue(), 0u);
}

TEST_F(IoOutputsTest, NumbersAndTriplesOutsideTheirRangesDoNothing) {
  Io_SetOutput(22, 1);
  Io_SetOutput(0, 1);
  EXPECT_TRUE(SimCard_Log().empty());
  EXPECT_EQ(Io_GetOutput(0), -1);
  EXPECT_EQ(Io_GetOutput(22), -1);
  gOutputWord = 1u << 20;
  EXPECT_EQ(Io_GetOutput(21), 1);
  gInputWord = 1u << 20;
  EXPECT_EQ(Io_GetInput(20), 1);
  EXPECT_EQ(Io_GetInput(21), -1);
  EXPECT_EQ(Io_GetInput(-1), -1);

  SetTriple(600, 40, 1, 1);  // port beyond the outputs: not enabled
  EXPECT_EQ(Io_SetFuncOutput(600, 1), -1);
  SetTriple(600, -3, 1, 1);
  EXPECT_EQ(Io_SetFuncOutput(600, 1), -1);
  SetTriple(600, 3, 2, 1);  // enable must be 1
  EXPECT_EQ(Io_SetFuncOutput(600, 1), -1);
  EXPECT_TRUE(SimCard_Log().empty());
  SetTriple(600, 3, 1, 0);  // the state is written as given, not by the level
  EXPECT_EQ(Io_SetFuncOutput(600, 1), 0);
  EXPECT_EQ(SimIo_OutputWord(), 0x8u);

  gInputWord = 0x4;  // input index 2 = input number 3
  struct InputCase {
    int port, level;
    int expected;
  };
  for (const InputCase c : {InputCase{3, 1, 0}, InputCase{3, 0, 1}, InputCase{0, 1, -1}, InputCase{22, 1, -1},
                            InputCase{40, 1, -1}}) {
    SetTriple(635, c.port, 1, c.level);
    EXPECT_EQ(Io_FuncInputInactive(635), c.expected) << c.port << " " << c.level;
  }
}

// Outputs 16 and 17 sit on both sides of the two parameters' seam, output
// 21 is the machine's last (22, selected too, is none of its outputs), and
// the levels (98) differ from the selection (264) in every bit that counts.
TEST_F(IoOutputsTest, AlarmOutputPatterns) {
  SetParams({{96, 0b1000000000000101}, {97, 0b110001}, {264, 0b1000000000000010}, {265, 0b110},
             {98, 0b1000000000000100}});
  SimCard_Update([](SimCardState& s) { Sim_SetRead32(s, -1, 25, 0xFFFFFF); });
  Io_AlarmOutputsOff();
  EXPECT_EQ(SimIo_OutputWord(), 0xFFFFFFu & ~((1u << 0) | (1u << 2) | (1u << 15) | (1u << 16) | (1u << 20)));
  SimCard_Update([](SimCardState& s) { Sim_SetRead32(s, -1, 25, 0); });
  Io_AlarmOutputsOn();
  // Outputs 2 and 16 take bits 1 and 15 of parameter 98, outputs 18 and 19
  // bits 1 and 2.
  EXPECT_EQ(SimIo_OutputWord(), (1u << 15) | (1u << 18));
  EXPECT_EQ(WritesTo({101, 102}).size(), 9u * 6u) << "one strobe (six mask writes) per selected output";
}

class SpindleAxisTest : public IoOutputsTest {
 protected:
  void SetUp() override {
    IoOutputsTest::SetUp();
    SetParams({{79, 1}, {0, 10000}});
    gSpindleAxis = 3;
    gCardStatus = 0;
  }
};

TEST_F(SpindleAxisTest, ReversingStopsFirstThenTurnsTheOtherWay) {
  PumpTicks();
  EXPECT_EQ(Io_SpindleAxisCommand(3, 1, 600, 1), 0);
  EXPECT_TRUE(gSpindleText.Is("M3"));
  EXPECT_EQ(gSpindleStateText.load(), SPINDLE_TEXT_M3);
  Clock_SleepMs(1000);
  const int32_t turned = Card_ReadAxisPosition(3);
  EXPECT_EQ(turned, 100) << "600 units/min x 10 pulses/unit";
  EXPECT_NE(Card_ReadReg(0) & (1u << 4), 0u) << "busy while it turns";

  SimCard_ClearLog();
  EXPECT_EQ(Io_SpindleAxisCommand(4, 1, 600, 1), 0);
  const SimSpindleAxis st = SimSpindle_State(3);
  EXPECT_EQ(st.stops, 1);
  EXPECT_EQ(st.starts, 2);
  EXPECT_EQ(st.direction, -1);
  EXPECT_TRUE(gSpindleText.Is("M4"));
  // The decelerating stop comes before the start, and the start only once a
  // poll saw the axis stand.
  int stopAt = -1, startAt = -1, idleSeen = -1;
  const auto log = SimCard_Log();
  for (int i = 0; i < static_cast<int>(log.size()); ++i) {
    const auto& e = log[static_cast<size_t>(i)];
    if (e.request == MOTION_REQ_WRITE_REG && e.reg == 23 && e.value == 4 && stopAt < 0) stopAt = i;
    if (e.request == MOTION_REQ_READ_REG && e.reg == 0 && stopAt >= 0 && (e.value & (1u << 4)) == 0 && idleSeen < 0)
      idleSeen = i;
    if (e.request == MOTION_REQ_WRITE_REG && e.reg == 23 && e.value == 1) startAt = i;
  }
  EXPECT_TRUE(stopAt >= 0 && stopAt < idleSeen && idleSeen < startAt) << stopAt << " " << idleSeen << " " << startAt;
  const int32_t stopped = Card_ReadAxisPosition(3);
  Clock_SleepMs(500);
  EXPECT_NEAR(Card_ReadAxisPosition(3), stopped - 50, 1) << "100 pulses/s the other way";
  EXPECT_EQ(gLastSpindleCode.load(), 4);
}

TEST_F(SpindleAxisTest, PauseOrStopWhileWaitingForTheStop) {
  PumpTicks();
  Io_SpindleAxisCommand(3, 1, 600, 1);
  Card_SetAxisAccel(3, 1);  // 4 pulses/s^2: the stop takes 25 s
  int ticks = 0;
  PumpTicks([&ticks] {
    if (++ticks == 10) Test_SetRunState(RunState::Paused);  // a main run's pause takes hold meanwhile
  });
  EXPECT_EQ(Io_SpindleAxisCommand(4, 1, 600, 1), -2);
  EXPECT_EQ(SimSpindle_State(3).starts, 1) << "gave up: not started the other way";
  EXPECT_EQ(gLastSpindleCode.load(), 4);

  PumpTicks([] { gStopRequest = 1; });
  EXPECT_EQ(Io_SpindleAxisCommand(5, 1, 0, 1), 101);
  EXPECT_TRUE(gSpindleText.Is("M5"));
  EXPECT_EQ(gLastSpindleCode.load(), 5);
}

TEST_F(SpindleAxisTest, SpeedChangeAloneKeepsTheDirectionKnown) {
  PumpTicks();
  Io_SpindleAxisCommand(3, 1, 600, 1);
  EXPECT_EQ(Io_SpindleAxisCommand(-1, 1, 1200, 1), 0);
  EXPECT_EQ(gLastSpindleCode.load(), 3);
  EXPECT_EQ(gSpindleSpeedShown.load(), 1200);
  Clock_SleepMs(1000);
  EXPECT_NEAR(SimSpindle_State(3).speed, 200.0, 1e-9);
}

}  // namespace
