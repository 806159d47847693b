// The card's kept counters: a card booted again (a new controller process)
// takes the positions and the time of the one before, a power failure loses
// them, a damaged record is named and not used, and a file cut under the
// card is written whole again. The whole controller killed under
// the watchdog is tests/operator/machine_card_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

// A record nobody can vouch for is not used: the card starts at zero, the
// fault names the file and why (the controller takes the EEPROM's
// positions), and the file is kept anew.
TEST_F(SimKeepTest, DamagedOrForeignRecordIsNamedAndNotUsed) {
  const struct {
    const char* name;
    void (*damage)(const std::string& file);
    std::string fault;
  } cases[] = {
      {"short", [](const std::string& f) { std::filesystem::resize_file(f, 8); }, "sim/card.kept: 8 bytes, not 48"},
      {"grown", [](const std::string& f) { std::filesystem::resize_file(f, 49); }, "sim/card.kept: 49 bytes, not 48"},
      {"empty", [](const std::string& f) { std::filesystem::resize_file(f, 0); }, "sim/card.kept: 0 bytes, not 48"},
      {"foreign",
       [](const std::string& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.write("XXXX", 4);
       },
       "sim/card.kept: no card record"},
      {"damaged",
       [](const std::string& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(4);
         io.write("\x02\0\0\0", 4);  // valid is 0 or 1
       },
       "sim/card.kept: a damaged card record"},
      {"folder",
       [](const std::string& f) {
         std::filesystem::remove(f);
         std::filesystem::create_directories(f + "/x");
       },
       "sim/card.kept: a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Host(SIM_KEEP_PATH));
    Boot();
    Place(0, 77);
    c.damage(Host(SIM_KEEP_PATH));
    EXPECT_FALSE(Boot());
    EXPECT_EQ(Pos(0), 0);
    EXPECT_EQ(SimCard_CountersFault(), c.fault);
    EXPECT_EQ(SimCard_CountersName(), "sim/card.kept");
  }
  // Kept anew: the next boot takes the counters again, and says nothing.
  std::filesystem::remove_all(Host(SIM_KEEP_PATH));
  Boot();
  Place(0, 88);
  EXPECT_TRUE(Boot());
  EXPECT_EQ(Pos(0), 88);
  EXPECT_EQ(SimCard_CountersFault(), "");
}

// A file cut under a running card ends nothing (the record was once mapped,
// and the next copy raised SIGBUS): the next copy writes it whole again.
TEST_F(SimKeepTest, FileCutWhileKeptIsWrittenWholeAgain) {
  Boot();
  Place(0, 55);
  std::filesystem::resize_file(Host(SIM_KEEP_PATH), 0);
  Place(0, 66);
  EXPECT_EQ(std::filesystem::file_size(Host(SIM_KEEP_PATH)), sizeof(SimKeptCard));
  EXPECT_TRUE(Boot());
  EXPECT_EQ(Pos(0), 66);
  EXPECT_EQ(SimCard_CountersFault(), "");
}

}  // namespace
