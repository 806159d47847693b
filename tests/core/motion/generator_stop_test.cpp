// A move the segment generator cannot give the card stops the run as every
// stop does: a numbered alarm with its program line in the ring, the last
// alarm the screens show, and the card's stop bit, on the whole pipeline in
// virtual time on the lockstep rig with the real alarm reporter and the
// simulated card. The jerk (parameter 281) is committed below 0 while the
// program runs, as an operator could: the run keeps the record it was
// planned with, the generator reads the new one at its next node.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/motion/motion_device.h"
#include "platform/sim_card.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_rig.h"

namespace {

constexpr const char* kSteps = "/mnt/nand1-1/steps.nc";
constexpr int kMoves = 40;
constexpr double kSpoilAtX = 5.0;  // mm the card has moved when the jerk is committed

std::atomic<bool> gSpoiled{false};

// Control thread, after every tick: once X has moved kSpoilAtX, the commit.
void SpoilJerkOnce() {
  if (gSpoiled.load() || VirtualRig::MachinePosition()[0] < kSpoilAtX) return;
  gSpoiled = true;
  Param_Set(PARAM_JERK, -5);
  Param_BuildPlanPara();
}

class GeneratorStopTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    std::string program = "G90\n";
    for (int k = 1; k <= kMoves; ++k) program += "G1 X" + std::to_string(k) + " F600\n";
    WriteFile(kSteps, program + "M30\n");
    gSpoiled = false;
    RigOptions options;
    options.tickObserver = SpoilJerkOnce;
    ASSERT_EQ(rig_.Start(options), "");
  }
  void TearDown() override {
    rig_.Stop();
    SandboxTest::TearDown();
  }
  VirtualRig rig_;
};

bool RunThreadsIdle() { return gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0; }

TEST_F(GeneratorStopTest, AMoveWithoutAValidJerkStopsTheRunWithAlarm33AtItsLine) {
  rig_.BeginRun(kSteps);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(gStopRequest.load() == 1 && RunThreadsIdle()) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(gSpoiled.load()) << "the run ended before the card had moved " << kSpoilAtX << " mm";
  ASSERT_EQ(gStopRequest.load(), 1) << "the run was not stopped";
  ASSERT_TRUE(RunThreadsIdle());

  // The stop as it stands, before the operator's reset.
  EXPECT_EQ(gLastAlarm.load(), ERR_FEED_NOT_POSITIVE);
  EXPECT_NE(SimCard_WrittenReg(-1, motion_registers::CONTROL) & 0x4, 0) << "the card's stop bit";
  const std::vector<std::string> ring = VirtualRig::MessagesFrom(0);
  const std::regex line(R"(^Feed F is not above 0:L\d+\[G1 X(\d+) F600\]$)");
  std::smatch m;
  int refused = -1;
  for (const std::string& text : ring) {
    if (std::regex_search(text, m, line)) refused = std::stoi(m[1]);
  }
  ASSERT_GT(refused, kSpoilAtX) << "no ring line of alarm 33 with the refused move's line";
  EXPECT_LE(VirtualRig::MachinePosition()[0], refused - 1) << "the refused move reached the card";

  // The operator's reset ends it, as every stop.
  const RigRun run = rig_.WaitRunEnd();
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(gLastAlarm.load(), -1);
}

}  // namespace
