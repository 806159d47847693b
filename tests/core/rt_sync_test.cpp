// The two real-time loops never wait for a file-system flush: a whole run and
// a card alarm that stops it (the alarm report writes the stop line into the
// EEPROM from the control loop) leave no sync call on the "control" or
// "stream" thread. The platform layer records the name of every thread that
// syncs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/eeprom_image.h"
#include "core/machine/machine_state.h"
#include "core/machine/run_log.h"
#include "interp/parse/lang_texts.h"
#include "platform/shell.h"
#include "platform/sim_io.h"
#include "platform/storage_devices.h"
#include "tests/support/run_harness.h"
#include "tests/support/sandbox.h"

namespace {

constexpr const char* kProgram = "/mnt/nand1-1/part.nc";
constexpr const char* kProgramText =
    "G90 G54 G17 G0 X0 Y0 Z0\n"
    "M3 S6000\n"
    "G1 X30 Y0 Z-2 F1200\n"
    "G1 X30 Y10\n"
    "G2 X40 Y20 I10 J0\n"
    "M5\n"
    "G1 X12 Y-3 Z5 F3000\n";
constexpr uint16_t kCardAlarmBit = 1u << 1;  // alarm 100
constexpr int kAlarmRow = LANG_MESSAGE_FIRST + 1;
char kAlarmText[] = "Motion card alarm";

bool RealTimeThreadSynced() {
  const std::vector<std::string> names = Sys_SyncThreadNames();
  return std::find(names.begin(), names.end(), "control") != names.end() ||
         std::find(names.begin(), names.end(), "stream") != names.end();
}

class RealTimeSyncTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gLangTexts[kAlarmRow] = LangText{100, 1, kAlarmText};
    ASSERT_EQ(StorageDevices_PrepareEeprom(), 0);
    ASSERT_EQ(harness_.Start(), "");
    ASSERT_GE(Eeprom_Open(), 0);
    Eeprom_LoadAtStart();
    WriteFile(kProgram, kProgramText);
    ASSERT_EQ(RunLog_SelectProgram(kProgram), 1);
  }
  void TearDown() override {
    SimIo_ClearFaults();
    harness_.Stop();
    Eeprom_Close();
    gLangTexts[kAlarmRow] = LangText{};
    SandboxTest::TearDown();
  }
  RunHarness harness_;
};

TEST_F(RealTimeSyncTest, ControlLoopAndStreamingNeverSync) {
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0 || gRunRequest.load() == 0; }));
  ASSERT_TRUE(RunHarness::WaitUntil(RunHarness::RunEnded));

  const uint32_t begun = gCardExecCount.load();
  RunHarness::StartMainRun(kProgram);
  ASSERT_TRUE(RunHarness::WaitUntil([&] { return gProgramRunning.load() != 0 && gCardExecCount.load() >= begun + 2; }));
  SimIo_HoldAlarm(kCardAlarmBit);
  ASSERT_TRUE(RunHarness::WaitUntil([] { return gLastAlarm.load() == 100 && RunHarness::RunEnded(); }));
  uint32_t stopLine = 0;
  ASSERT_EQ(Eeprom_Read(&stopLine, EEPROM_STOP_LINE_OFFSET, sizeof stopLine), 0);
  EXPECT_EQ(stopLine, gStopLine.load()) << "the alarm report wrote the stop line";
  EXPECT_GT(Sys_SyncCount(), 0) << "the recording sees the other threads' syncs";

  const std::vector<std::string> names = Sys_SyncThreadNames();
  std::string all;
  for (const std::string& n : names) all += n + " ";
  EXPECT_FALSE(RealTimeThreadSynced()) << "threads that synced: " << all;
}

}  // namespace
