// The key scan and the status poll on two threads share register 29: the
// poll must only ever see the panel input word, never a row that a scan has
// selected (the scan holds the motion lock for each row).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/control/panel_keys.h"
#include "core/control/panel_scan.h"
#include "core/control/status_poll.h"
#include "platform/sim_panel.h"
#include "tests/core/io_fixture.h"
#include "tests/support/wait_until.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

constexpr uint16_t PANEL_WORD = 0x0555;  // bits 0-10 -> #1700..#1710

class PanelScanThreadedTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    ASSERT_EQ(SimPanel_Install(), 0);
    Status_ResetPollState();
    Card_InitKeyScan();
  }
};

TEST_F(PanelScanThreadedTest, PollsNeverShowAScannedRow) {
  SimIo_SetPanelInputs(PANEL_WORD);
  for (int k : {0, 1, 2, 3, 9, 18, 27, 36, 45, 54, 63, 64, 73}) SimPanel_SetKey(k, true);  // keys on every row
  Status_Poll();  // a word is taken once two polls read it alike
  std::atomic<bool> done{false};
  std::atomic<int> scans{0};
  std::thread scanner([&] {
    while (!done.load()) {
      Card_ScanKeyMatrix();
      gKeyEventPending = 0;
      ++scans;
    }
  });
  // The scanner is under way before the polls begin.
  const bool scanning = Test_WaitUntil([&] { return scans.load() > 0; });
  int wrong = 0;
  for (int poll = 0; poll < 3000 && wrong == 0; ++poll) {
    Status_Poll();
    for (int i = 0; i <= 10; ++i) {
      if (SysVar_Get(1700 + i) != static_cast<double>((PANEL_WORD >> i) & 1u)) ++wrong;
    }
  }
  done = true;
  scanner.join();
  EXPECT_TRUE(scanning);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gKeyRows[0], 0x0Fu) << "the scan saw its rows meanwhile";
}

}  // namespace
