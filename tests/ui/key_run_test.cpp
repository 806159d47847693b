// The run keys on the simulated machine (run harness, real threads and
// time): cycle start runs the selected program to its end point; stop ramps
// the feed down on the card before its stop bit, and stop again after the
// stop request clears that bit. The test thread stands in for the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/motion/axis_regs.h"
#include "platform/sim_card.h"
#include "tests/support/run_harness.h"
#include "tests/support/sandbox.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_commands.h"
#include "ui/popup.h"

namespace {

constexpr const char* kProgram = "/local/part.nc";  // local storage: no USB disk needed
constexpr const char* kShortText = "G90 G1 X10 Y5 Z-2 F3000\nG1 X12.345 Y-3.21 Z5\n";
constexpr std::array<int32_t, 3> kEndPulses{9876, -3210, 2000};  // X 800, Y 1000, Z 400 pulses per unit

class KeyRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_EQ(harness_.Start(), "");
    gScreenIndex = SCREEN_MAIN;
    Popup_ResetState();
  }
  void TearDown() override {
    harness_.Stop();
    SandboxTest::TearDown();
  }

  // Card writes of one register pair (low word first) since the log was
  // cleared, with their log positions.
  static std::vector<std::pair<size_t, uint32_t>> Writes32(uint32_t lowReg) {
    std::vector<std::pair<size_t, uint32_t>> out;
    const auto log = SimCard_Log();
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      const auto& lo = log[i];
      if (lo.request != MOTION_REQ_WRITE_REG || lo.reg != lowReg || lo.perAxis) continue;
      // The high half is the next register write; requests of other threads
      // that write nothing (status and FIFO reads) may lie between the halves.
      size_t j = i + 1;
      while (j < log.size() && log[j].request != MOTION_REQ_WRITE_REG) ++j;
      if (j < log.size() && log[j].reg == lowReg + 1) out.emplace_back(i, (log[j].value << 16) | lo.value);
    }
    return out;
  }
  static std::vector<std::pair<size_t, uint32_t>> ControlWrites() {
    std::vector<std::pair<size_t, uint32_t>> out;
    const auto log = SimCard_Log();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].request == MOTION_REQ_WRITE_REG && log[i].reg == 0 && !log[i].perAxis) out.emplace_back(i, log[i].value);
    }
    return out;
  }

  RunHarness harness_;
};

TEST_F(KeyRunTest, CycleStartRunsTheSelectedProgramToItsEnd) {
  WriteFile(kProgram, kShortText);
  ASSERT_EQ(RunLog_SelectProgram(kProgram), 1);
  KeyCmd_Dispatch(KEY_CYCLE_START, KEY_STATE_PRESS);
  KeyCmd_Dispatch(KEY_CYCLE_START, KEY_STATE_RELEASE);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0 || gRunRequest.load() == 0; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(gMachineMode.load(), MODE_JOG) << "the mode to return to";
}

TEST_F(KeyRunTest, StopRampsTheFeedBeforeTheStopBitAndStopAgainClearsIt) {
  std::string text = "G90 G1 F3000\n";
  for (int i = 0; i < 400; ++i) text += (i % 2 ? "X0 Y0\n" : "X20 Y10\n");
  WriteFile(kProgram, text);
  ASSERT_EQ(RunLog_SelectProgram(kProgram), 1);
  KeyCmd_Dispatch(KEY_CYCLE_START, KEY_STATE_PRESS);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gCardExecCount.load() >= 2; }));
  ASSERT_NE(Machine_IsBusy(), 0);

  SimCard_ClearLog();
  KeyCmd_Dispatch(KEY_STOP, KEY_STATE_PRESS);  // blocks for the ramp
  const auto feeds = Writes32(24);
  const auto controls = ControlWrites();
  ASSERT_GE(feeds.size(), 3u);
  for (size_t i = 1; i < feeds.size(); ++i) EXPECT_GE(feeds[i].second, feeds[i - 1].second) << "ramps down";
  EXPECT_EQ(feeds.back().second, CARD_HOLD_PERIOD);
  ASSERT_FALSE(controls.empty());
  EXPECT_EQ(controls.back().second, 4u) << "register 0 bit 2";
  // The control loop may write the hold again on a later tick; the stop bit
  // must follow the first write that reached it.
  const auto held = std::find_if(feeds.begin(), feeds.end(), [](const auto& f) { return f.second == CARD_HOLD_PERIOD; });
  EXPECT_GT(controls.back().first, held->first) << "after the ramp";

  // The stop request as the card's alarm would raise it; the threads end
  // first (their idle reset would clear the bit too), so that only the key
  // writes the card.
  harness_.Stop();
  gStopRequest = 1;
  for (auto& r : gPlanRotary) r = 9;
  SimCard_ClearLog();
  KeyCmd_Dispatch(KEY_STOP, KEY_STATE_PRESS);
  const auto resets = ControlWrites();
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].second, 0u);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(gPlanRotary[static_cast<size_t>(a)].load(), Param_Int(PARAM_ROTARY + a));
}

}  // namespace
