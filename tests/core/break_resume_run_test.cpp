// Pause, power failure and resume end to end (run harness in virtual time:
// real threads, planner, streaming, control loop, positioning moves and
// simulated card): a paused program continues at the interrupted block or
// re-runs from its line, and a power failure mid-run leaves an EEPROM
// breakpoint that the next start turns into ".break0", from which the run is
// resumed. Every resumed
// run must end on the card exactly where an uninterrupted run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/eeprom_image.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/breakpoints.h"
#include "planner/seg_queue.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_moves.h"
#include "platform/storage_devices.h"
#include "tests/support/run_harness.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/part.nc";
// Whole pulses everywhere (X 800, Y 1000, Z 400 per unit); block 3 is long
// enough to be paused inside, blocks 4 to 8 give the EEPROM saver new blocks.
constexpr const char* kProgramText =
    "G90 G54 G17 G0 X0 Y0 Z0\n"
    "M3 S6000\n"
    "G1 X30 Y0 Z-2 F2400\n"
    "G1 X30 Y10\n"
    "G2 X40 Y20 I10 J0\n"
    "G1 X20 Y20\n"
    "G1 X20 Y30\n"
    "G1 X10 Y30\n"
    "M5\n"
    "G1 X12 Y-3 Z5 F3000\n";
constexpr std::array<int32_t, 3> kEndPulses{9600, -3000, 2000};

char kPausedText[] = "paused";
char kPowerFailText[] = "Power fail %s line %d";
char kSelectedText[] = "Selected: ";

int32_t ExecutingLine() {
  std::lock_guard lock(gSnapshotMutex);
  return gExecSnapshot.block.line;
}

std::vector<std::string> Messages() {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  const int n = Msg_Snapshot(ring);
  std::vector<std::string> out;
  for (int i = std::max(0, n - MSG_RING_SIZE); i < n; ++i) out.emplace_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
  return out;
}

bool Logged(const std::string& line) {
  const auto m = Messages();
  return std::find(m.begin(), m.end(), line) != m.end();
}

class BreakResumeRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gLangTexts[114].text = kPausedText;
    gLangTexts[104].text = kPowerFailText;
    gLangTexts[110].text = kSelectedText;
    ASSERT_EQ(StorageDevices_PrepareEeprom(), 0);
    ASSERT_EQ(harness_.Start(), "");
    ASSERT_EQ(SimMoves_Install(), 0);  // the card's independent axis moves
    ASSERT_GE(Eeprom_Open(), 0);
    Eeprom_LoadAtStart();
    WriteFile(kProgram, kProgramText);
    WriteFile(HARNESS_PAUSE_PROGRAM, "M5 G91 G0 Z5 X3\n");
    ASSERT_EQ(RunLog_SelectProgram(kProgram), 1);  // also into the EEPROM
  }
  void TearDown() override {
    harness_.Stop();
    Eeprom_Close();
    SegQueue_Clear();
    gLangTexts[114].text = gLangTexts[104].text = gLangTexts[110].text = nullptr;
    SandboxTest::TearDown();
  }

  // The uninterrupted run ends at kEndPulses (the other tests compare with
  // that).
  void ReferenceRun() {
    RunHarness::StartMainRun(kProgram);
    ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0 || gRunRequest.load() == 0; }));
    ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
    ASSERT_EQ(RunHarness::CardPositions(), kEndPulses);
  }

  // Cycle start of the program SetUp selected as the slot keys do (selecting
  // it again changes nothing but the piece count).
  static void SelectAndStart() {
    ASSERT_TRUE(RunHarness::WaitUntil([] { return Machine_IsBusy() == 0; }, std::chrono::seconds(5)))
        << "mode " << gMachineMode.load() << " status 0x" << std::hex << gCardStatus.load();
    ASSERT_EQ(RunLog_SelectProgram(kProgram), 1);
    RunHarness::StartMainRun(kProgram);
  }

  // Pauses inside block 3 and waits until "pause.nc" has run.
  void PauseInsideBlock3(std::array<int32_t, 3>& held) {
    ASSERT_TRUE(RunHarness::WaitUntil([] {
      const auto p = RunHarness::CardPositions();
      return ExecutingLine() == 3 && p[0] > 4000 && p[0] < 20000;
    }));
    runningOutputs_ = SimIo_OutputWord();  // the spindle turns in block 3
    Test_SetPauseRequest(PauseRequest::Pause);
    ASSERT_TRUE(RunHarness::WaitUntil([] { return Logged("part.nc paused"); }));
    ASSERT_TRUE(RunHarness::WaitUntil(
        [] { return gAuxRun.load() == 0 && gRunRequest.load() == 0 && gProgramRunning.load() == 0; }));
    held = RunHarness::CardPositions();
  }

  RunHarness harness_;
  uint32_t runningOutputs_ = 0;
};

TEST_F(BreakResumeRunTest, PausedRunContinuesAtTheInterruptedBlock) {
  ReferenceRun();
  Param_Set(76, 0);  // continue at the block (the shipped set re-runs from the line)
  Param_BuildPlanPara();
  SelectAndStart();
  std::array<int32_t, 3> held{};
  PauseInsideBlock3(held);

  const std::vector<uint8_t> file = ReadBytes("/mnt/nand1-1/.break1");
  ASSERT_EQ(file.size(), 440u);
  int32_t line = 0;
  std::memcpy(&line, file.data() + 232, 4);
  EXPECT_EQ(line, 3) << "the executing block";
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 360), kProgram);
  EXPECT_EQ(Run_State(), 1.0);
  // pause.nc lifted Z by 5 and moved X by 3 from where the run held.
  EXPECT_NE(held, kEndPulses);

  const uint32_t spindleBits = runningOutputs_ & ~SimIo_OutputWord();
  ASSERT_NE(spindleBits, 0u) << "pause.nc stopped the spindle";
  SimMoves_ClearLog();
  Test_SetPauseRequest(PauseRequest::None);  // release: the streaming thread resumes
  // When the return move starts on the card, the spindle already turns.
  uint32_t outputsAtReturn = 0;
  ASSERT_TRUE(RunHarness::WaitUntil([&] {
    if (SimMoves_Log().empty()) return false;
    outputsAtReturn = SimIo_OutputWord();
    return true;
  }));
  EXPECT_EQ(outputsAtReturn & spindleBits, spindleBits);
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
}

TEST_F(BreakResumeRunTest, PausedRunRerunsFromItsLineWithParameter76) {
  Param_Set(76, 1);
  Param_BuildPlanPara();
  ASSERT_EQ(PlanPara_Current().resumeMode, 1);
  SelectAndStart();
  std::array<int32_t, 3> held{};
  PauseInsideBlock3(held);

  Test_SetPauseRequest(PauseRequest::None);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gRunRequest.load() != 0 || Run_State() == 0.0; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
}

TEST_F(BreakResumeRunTest, PowerFailureMidRunResumesFromTheEepromRecordAfterTheRestart) {
  gBoardInfo[1] = 0x201A;
  SelectAndStart();

  // Two saver passes on two different blocks of this run.
  EepromSaverState saver;
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0; }));
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  int32_t saved[2] = {3, 0};
  for (int k = 0; k < 2; ++k) {
    const int32_t before = k == 0 ? 3 : saved[0];
    ASSERT_TRUE(RunHarness::WaitUntil([&] { return ExecutingLine() > before && ExecutingLine() < 8; }));
    saver.pass = 0;
    Eeprom_SaverPass(saver);
    ASSERT_EQ(Eeprom_Read(&saved[k], (k == 0 ? layout.slotA : layout.slotB) + 232, 4), 0);
    ASSERT_GT(saved[k], before);
  }
  SimCard_InjectPowerFail(0);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gPowerFailCount.load() == 1; }, std::chrono::seconds(10)));
  const std::vector<uint8_t> image = ReadBytes(std::string(EEPROM_DEVICE_PATH));
  ASSERT_EQ(image.size(), 1024u);
  int32_t savedPos[3];
  std::memcpy(savedPos, image.data() + 4, sizeof savedPos);

  // The restart: fresh words and card, the same sandbox and EEPROM.
  harness_.Stop();
  Eeprom_Close();
  SegQueue_Clear();
  gPowerFailCount = 0;
  gOperatingSeconds = 0;
  gStopLine = 0;
  gProgramPath[0] = '\0';
  ASSERT_EQ(harness_.Start(), "");
  ASSERT_EQ(SimMoves_Install(), 0);
  WriteFile(HARNESS_PAUSE_PROGRAM, "M5 G91 G0 Z5 X3\n");
  ASSERT_GE(Eeprom_Open(), 0);
  ASSERT_EQ(Eeprom_LoadAtStart(), 1);
  EXPECT_EQ(gPowerFailCount.load(), 1u);
  EXPECT_EQ(RunHarness::CardPositions(), (std::array<int32_t, 3>{savedPos[0], savedPos[1], savedPos[2]}));
  const std::vector<uint8_t> break0 = ReadBytes("/mnt/nand1-1/.break0");
  ASSERT_EQ(break0.size(), 400u);
  int32_t line = 0;
  std::memcpy(&line, break0.data() + 232, 4);
  EXPECT_EQ(line, saved[1]) << "the newest slot";
  EXPECT_TRUE(Logged("Power fail " + std::string(kProgram) + " line " + std::to_string(saved[1])));
  const std::vector<uint8_t> after = ReadBytes(std::string(EEPROM_DEVICE_PATH));
  uint32_t stopLine = 0;
  std::memcpy(&stopLine, after.data() + EEPROM_STOP_LINE_OFFSET, 4);
  EXPECT_EQ(stopLine, static_cast<uint32_t>(saved[1]));
  for (int offset : {layout.slotAMarker, layout.slotBMarker, layout.positionsMarker}) {
    uint32_t marker = 1;
    std::memcpy(&marker, after.data() + offset, 4);
    EXPECT_EQ(marker, 0u) << offset;
  }

  // The operator picks the power-fail breakpoint, to continue at its block.
  Param_Set(76, 0);
  Param_BuildPlanPara();
  gBreakSlot = BREAK_SLOT_POWER_FAIL;
  gMachineMode = 8;
  Test_SetRunState(RunState::Paused);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return Run_State() == 0.0; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));
  EXPECT_EQ(RunHarness::CardPositions(), kEndPulses);
}

}  // namespace
