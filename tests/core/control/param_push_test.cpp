// The parameter push against the simulated card: one golden table of the
// card's write registers for a small three-axis fixture, the register-128
// and parameter-95 rules, and a push during a run kept until idle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/control/jog.h"
#include "core/motion/param_push.h"
#include "tests/core/card_fixture.h"
#include "tests/support/run_words.h"

namespace {

class ParamPushTest : public CardTest {
 protected:
  // These words and the parameter table are globals shared between tests, so the fixture sets the
  // ones the push depends on. The golden values below hold for this set alone: a changed entry
  // here means working out the affected registers again.
  void SetUp() override {
    CardTest::SetUp();
    Boot(BoardVariantA);  // three axes
    gFakePlanPara.pulsesPerUnit = {800, 1000, 400, 0, 0};
    gJogSpeedSelect = 0;
    gFeedOverride = 100;
    gRapidOverride = 0;  // a legal override: holds, never divides by zero
    gSpindleOverride = 50;
    gSpindleAxis = 2;
    gMachineMode = 0;
    gProgramRunning = 0;
    Run_ClearRequest();
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);
    gParamPushPending = 0;
    gHandwheelReset = 0;
    Set({{0, 1000},   {45, 3000},  {46, 500},   {47, 2000},  {35, 3000},  {36, 0},    {37, 1500},
         {50, 100},   {51, 200},   {52, 300},   {55, 10},    {56, 20},    {57, 30},   {62, 500},
         {161, -10},  {162, -20},  {163, 0},    {166, 100},  {167, 200},  {168, 0},   {155, 1},
         {500, 5},    {501, 1},    {502, 1},    {515, 6},    {516, 1},    {517, 0},   {530, 7},
         {531, 1},    {532, 1},    {12, 1},     {18, 1},     {158, 1},    {150, 1},   {86, 1},
         {606, 1},    {173, 1},    {605, 9},    {608, 12},   {87, 3},     {581, 4},   {582, 1},
         {583, 2},    {584, 5},    {585, 2},    {586, 1},    {602, 8},    {603, 1},   {604, 1},
         {11, 45},    {95, 0},     {79, 1},     {82, 6000}});
  }
  // Takes pairs of parameter number and value; parameters not named keep what they had.
  static void Set(std::initializer_list<std::pair<int, double>> values) {
    for (const auto& [n, v] : values) gParamTable[static_cast<size_t>(n)].value = v;
  }
  // A 32-bit value lies in two 16-bit registers, low word first. For example, -8000 is 0xFFFFE0C0:
  // register 6 holds 0xE0C0 and register 7 holds 0xFFFF.
  static uint32_t Reg32(int axis, uint32_t low) {
    return (static_cast<uint32_t>(SimCard_WrittenReg(axis, low + 1)) << 16) | SimCard_WrittenReg(axis, low);
  }
};

TEST_F(ParamPushTest, GoldenWriteRegisters) {
  Card_ApplyParameters();
  struct Row {
    int axis;  // -1 global
    uint32_t reg;
    uint32_t value;  // 32-bit pairs from reg, reg+1
    bool pair;
  };
  // Some values can be traced from the fixture. X limits are 100 x 800 = 80000 and -10 x 800 =
  // -8000. Speeds are pulses per second with the fraction cut off: 500 x 800 / 60 = 6666. Register
  // 82 is 3,000,000,000 / pulses per unit, so 3750000 for X and 3000000 for Y, and X's register 84
  // is 3,000,000,000 / (3000 x 800) = 1250.
  const Row rows[] = {
      // X: limits, configuration (triples 1-3, P12, P150, soft limits), input words, speeds
      {0, 4, 80000, true}, {0, 6, static_cast<uint32_t>(-8000), true}, {0, 2, 0x50D, false}, {0, 3, 0x8444, false},
      {0, 64, 0x0607, false}, {0, 65, 0, false}, {0, 66, 0x0500, false},
      {0, 12, 0xFFFFFFFF, true}, {0, 14, 6666, true}, {0, 16, 20000, true}, {0, 18, 20000, true},
      {0, 20, 2000, true}, {0, 82, 3750000, true}, {0, 84, 1250, true},
      // Y: jog speed below the start speed limits by itself; P36 = 0 saturates
      {1, 4, 200000, true}, {1, 2, 0, false}, {1, 3, 0x8804, false}, {1, 14, 4166, true}, {1, 16, 4166, true},
      {1, 18, 50000, true}, {1, 84, 0xFFFFFFFF, true}, {1, 82, 3000000, true},
      // Z, the spindle axis: no soft limits (166 not above 161), its own feed period, no speed word
      {2, 3, 0x24, false}, {2, 12, 50000000, true}, {2, 14, 3333, true}, {2, 16, 0, true}, {2, 84, 1250, true},
      {2, 18, 30000, true}, {2, 20, 3000, true}, {2, 82, 7500000, true},
      // global words
      {-1, 22, 0xB0, false}, {-1, 67, 9, false}, {-1, 210, 12, false}, {-1, 24, 25000000, true},
      {-1, 56, 25000000, true}, {-1, 26, 6666, true}, {-1, 28, 100000, true}, {-1, 86, 3750000, true},
      {-1, 81, 3, false}, {-1, 96, 0xFFFF, false}, {-1, 97, 0xFFFF, false},
      {-1, 176, 0x0504, false}, {-1, 177, 0, false}, {-1, 178, 0, false}, {-1, 179, 0x0800, false},
      {-1, 180, 0x8281, false}, {-1, 128, 4, false}, {-1, 134, 0, false}, {-1, 208, 8333, false},
      {-1, 209, 0, false}, {-1, 110, 0, false}, {-1, 111, 0, false}, {-1, 54, 1, false}, {-1, 55, 0, false},
      {-1, 0, 0, false},
  };
  for (const Row& r : rows) {
    // Single registers are compared as 16 bits; reading one as a pair would mix in its neighbour.
    const uint32_t got = r.pair ? Reg32(r.axis, r.reg) : SimCard_WrittenReg(r.axis, r.reg);
    EXPECT_EQ(got, r.value) << "axis " << r.axis << " register " << r.reg;
  }
  EXPECT_EQ(gParamTable[95].value.load(), 1.0) << "parameter 95 = 0 becomes 1.0 in the table";
  EXPECT_EQ(gHandwheelReset.load(), 1);
  // Axis registers have to be accessed with the axis lock held; the simulated card counts the
  // accesses made without it.
  EXPECT_EQ(SimCard_UnlockedAxisAccesses(), 0);
  // The halt pulse: 0 := 4, then 0.
  std::vector<uint32_t> control;
  for (const RegWrite& w : Writes()) {
    if (w.reg == 0) control.push_back(w.value);
  }
  // The whole history of register 0 is compared, because its final value of 0 would look the same
  // if the pulse had been left out.
  EXPECT_EQ(control, (std::vector<uint32_t>{4, 0, 0}));
}

TEST_F(ParamPushTest, RegisterOf128AndTheParameter95Word) {
  struct Case {
    double p11;
    uint16_t reg128;
  };
  // The cases sit around the lower threshold: 19 still gives 0 and 20 gives 3. A negative value
  // gives 0 as well, and is not taken by its magnitude, since 45 gives 4 in the golden table.
  for (const Case c : {Case{0, 0}, Case{19, 0}, Case{20, 3}, Case{100, 7}, Case{-45, 0}}) {
    gParamTable[11].value = c.p11;
    Card_ApplyParameters();
    EXPECT_EQ(SimCard_WrittenReg(-1, 128), c.reg128) << c.p11;
  }
  // The word grows in proportion to the parameter: 1.0 gives 8333 and 12.0 gives 100000, which is
  // 0x186A0. Register 208 then holds 0x86A0 and register 209 holds 1.
  gParamTable[95].value = 12.0;  // 100000: more than 16 bits
  Card_ApplyParameters();
  EXPECT_EQ(SimCard_WrittenReg(-1, 208), 100000u & 0xFFFF);
  EXPECT_EQ(SimCard_WrittenReg(-1, 209), 100000u >> 16);
}

TEST_F(ParamPushTest, PushDuringARunWaitsUntilTheMachineIsIdle) {
  gProgramRunning = 1;
  gMachineMode = 8;
  Test_SetRunState(RunState::Running);
  // The call returns at once during a run. It leaves the pending flag as its only trace, and the
  // caller gets no wait.
  Card_ApplyParameters();
  EXPECT_TRUE(SimCard_Log().empty()) << "nothing written during a run";
  EXPECT_EQ(gProgramRunning.load(), 1);
  EXPECT_EQ(gParamPushPending.load(), 1);
  // Asking again while the run is still on must neither write nor lose the request.
  Card_ApplyPendingParameters();
  EXPECT_TRUE(SimCard_Log().empty());

  gProgramRunning = 0;
  gMachineMode = 0;
  Test_SetRunState(RunState::Idle);
  // With the run words back at idle, the same call does the push and clears the flag. Register 208
  // stands for the rest of the push here.
  Card_ApplyPendingParameters();
  EXPECT_EQ(gParamPushPending.load(), 0);
  EXPECT_EQ(SimCard_WrittenReg(-1, 208), 8333u);
  SimCard_ClearLog();
  Card_ApplyPendingParameters();
  EXPECT_TRUE(SimCard_Log().empty()) << "once only";
}

TEST_F(ParamPushTest, PushWaitsForTheJogLock) {
  // The test thread owns the lock before the pusher starts, so the pusher cannot get ahead of it.
  std::unique_lock jog(gJogMutex);
  std::atomic<bool> done{false};
  std::thread pusher([&done] {
    Card_ApplyParameters();
    done = true;
  });
  // Gives the pusher up to 50 sleeps of 1 ms to get past the lock wrongly, and ends early if it
  // does.
  for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // This has to be an EXPECT: an ASSERT would leave the test with the thread still joinable, and
  // destroying such a std::thread ends the process.
  EXPECT_FALSE(done.load());
  jog.unlock();
  pusher.join();
  EXPECT_TRUE(done.load());
}

}  // namespace
