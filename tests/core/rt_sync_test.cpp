// No thread started for a real-time policy waits for a global flush: a whole
// run (the run thread writes the extent file at its end and switches the
// tool-centre-point mode off on a #1994 write, both of which sync) and a card
// alarm that stops it (the alarm report writes the stop line into the EEPROM
// from the control loop) leave no global sync on any of them; their syncs
// are the flush thread's. The control loop and streaming threads sync
// nothing at all. The platform layer records the name of every thread that
// syncs, the thread helper every thread it starts.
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
#include "platform/threads.h"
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
    "#1994=0\n"
    "M5\n"
    "G1 X12 Y-3 Z5 F3000\n";
constexpr uint16_t kCardAlarmBit = 1u << 1;  // alarm 100
constexpr int kAlarmRow = LANG_MESSAGE_FIRST + 1;
char kAlarmText[] = "Motion card alarm";

constexpr size_t kKernelNameLength = 15;

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += n + " ";
  return all;
}

// Every thread the thread helper started for SCHED_FIFO or SCHED_RR, by the
// name the kernel keeps (what the sync recording sees).
std::vector<std::string> RealTimeThreads() {
  std::vector<std::string> names;
  for (const ThreadRecord& r : Thread_Registry())
    if (r.started && (r.policy == SCHED_FIFO || r.policy == SCHED_RR))
      names.push_back(r.name.substr(0, kKernelNameLength));
  return names;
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

TEST_F(RealTimeSyncTest, NoRealTimeThreadWaitsForAFlush) {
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
  // The first run's syncs (extent file, #1994) were handed over.
  ASSERT_TRUE(RunHarness::WaitUntil([] { return Has(Sys_GlobalSyncThreadNames(), "flush"); }))
      << "threads that synced globally: " << Joined(Sys_GlobalSyncThreadNames());

  const std::vector<std::string> realTime = RealTimeThreads();
  for (const char* name : {"control", "stream", "Interp_RunThrea"})
    ASSERT_TRUE(Has(realTime, name)) << name << " is not among " << Joined(realTime);
  const std::vector<std::string> global = Sys_GlobalSyncThreadNames();
  for (const std::string& name : realTime) EXPECT_FALSE(Has(global, name)) << name << " synced globally";
  const std::vector<std::string> any = Sys_SyncThreadNames();
  EXPECT_FALSE(Has(any, "control")) << "threads that synced: " << Joined(any);
  EXPECT_FALSE(Has(any, "stream")) << "threads that synced: " << Joined(any);
}

}  // namespace
