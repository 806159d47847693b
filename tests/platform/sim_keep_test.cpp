// The card's kept counters: a card booted again (a new controller process)
// takes the positions and the time of the one before, a power failure loses
// them, and a damaged record is not used. The whole controller killed under
// the watchdog is tests/operator/machine_card_test.cpp.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/sim_card.h"
#include "platform/sim_keep.h"
#include "tests/support/sandbox.h"

namespace {

class SimKeepTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    std::filesystem::create_directories(Host("/sim"));
  }
  // A new process's card: everything at power-on, then the kept record.
  static bool Boot() {
    SimCardConfig cfg;
    cfg.time = SimTime::Real;
    SimCard_Reset(cfg);
    return SimKeep_Attach();
  }
  // Sets a counter, then lets the card's time pass once (the models run).
  static void Place(int axis, int32_t pulses) {
    int64_t at = 0;
    SimCard_Update([&](SimCardState& s) { Sim_SetPosition(s, axis, pulses), at = s.nowUs; });
    while (SimCard_ElapsedUs() == at) {
    }
  }
  static int32_t Pos(int axis) {
    int32_t p = 0;
    SimCard_Update([&](SimCardState& s) { p = Sim_Position(s, axis); });
    return p;
  }
};

TEST_F(SimKeepTest, NextBootTakesThePositionsAndTheTimeGoesOn) {
  EXPECT_FALSE(Boot()) << "nothing kept yet";
  Place(0, 300000);
  Place(2, -5);
  const int64_t before = SimCard_ElapsedUs();
  ASSERT_TRUE(Boot());
  EXPECT_EQ(Pos(0), 300000);
  EXPECT_EQ(Pos(1), 0);
  EXPECT_EQ(Pos(2), -5);
  EXPECT_GE(SimCard_ElapsedUs(), before);
}

TEST_F(SimKeepTest, PowerFailureLosesTheCounters) {
  Boot();
  Place(1, 1234);
  SimCard_InjectPowerFail(0);
  Place(1, 4321);  // whatever the card does afterwards is not kept
  EXPECT_FALSE(Boot());
  EXPECT_EQ(Pos(1), 0);
  EXPECT_LT(SimCard_ElapsedUs(), 1000000) << "the time starts anew";
}

TEST_F(SimKeepTest, ShortOrForeignRecordIsNotUsed) {
  Boot();
  Place(0, 77);
  for (const char* damage : {"short", "foreign"}) {
    SCOPED_TRACE(damage);
    if (std::string(damage) == "short") {
      std::filesystem::resize_file(Host(SIM_KEEP_PATH), 8);
    } else {
      std::fstream f(Host(SIM_KEEP_PATH), std::ios::in | std::ios::out | std::ios::binary);
      f.write("XXXX", 4);
    }
    EXPECT_FALSE(Boot());
    EXPECT_EQ(Pos(0), 0);
    Place(0, 77);
  }
}

}  // namespace
