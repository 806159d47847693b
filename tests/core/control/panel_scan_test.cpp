// The key matrix scan against the simulated panel (events of held, paired,
// bouncing and missed keys; the row sequence under the motion lock; panel
// type 3) and the lamp test's LED log, in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/control/panel_keys.h"
#include "core/control/panel_scan.h"
#include "platform/sim_panel.h"
#include "tests/core/io_fixture.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class PanelScanTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    ASSERT_EQ(SimPanel_Install(), 0);
    Card_InitKeyScan();
    // Drops the register accesses made by the set-up, so the log holds just what the test itself
    // causes.
    SimCard_ClearLog();
  }

  // One scan and the event it left, taken as the key input thread takes it.
  static std::string Scan() {
    Card_ScanKeyMatrix();
    // The exchange takes the event and clears the flag in one step, so an event is reported once.
    // The type indexes the names below: 0 release, 1 press, 2 repeat.
    if (gKeyEventPending.exchange(0) == 0) return "-";
    static const char* const kinds[] = {"release", "press", "repeat"};
    return std::string(kinds[gKeyEventType.load()]) + " " + std::to_string(gKeyEventCode.load());
  }

  static std::vector<std::string> Scans(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(Scan());
    return out;
  }
};

using Events = std::vector<std::string>;

TEST_F(PanelScanTest, AHeldKeyPressesThenRepeatsFromTheFourthScan) {
  SimPanel_SetKey(13, true);
  // The press comes on scan 1, scans 2 and 3 stay silent, and from scan 4 on there is one repeat
  // per scan.
  EXPECT_EQ(Scans(6), (Events{"press 13", "-", "-", "repeat 13", "repeat 13", "repeat 13"}));
  SimPanel_SetKey(13, false);
  EXPECT_EQ(Scans(2), (Events{"release 13", "-"}));
}

TEST_F(PanelScanTest, TwoKeysInOneScanComeOneScanApartLowerFirst) {
  // Key 42 is set before key 5 to show that the order of events follows the key code and not the
  // order of pressing. A scan leaves at most one event, so the second press waits for the next
  // scan.
  SimPanel_SetKey(42, true);
  SimPanel_SetKey(5, true);
  EXPECT_EQ(Scans(2), (Events{"press 5", "press 42"}));
  SimPanel_SetKey(42, false);
  // The release is the one change; the key left held repeats at once.
  EXPECT_EQ(Scans(3), (Events{"release 42", "repeat 5", "repeat 5"}));
}

TEST_F(PanelScanTest, BouncingRowKeepsItsStateAndAShortPressIsNeverSeen) {
  SimPanel_SetKey(13, true);  // row 1, column 5
  EXPECT_EQ(Scan(), "press 13");
  // The three reads of the row disagree, so the stored bits stay as they were: 0x20 is bit 5, the
  // column of key 13. The release follows on the next scan, whose three reads agree.
  SimPanel_ScriptRow(1, {0x00, 0x20, 0x00});  // released, pressed, released
  EXPECT_EQ(Scan(), "-");
  EXPECT_EQ(gKeyRows[1], 0x20u) << "no release from a bouncing row";
  SimPanel_SetKey(13, false);
  EXPECT_EQ(Scan(), "release 13");

  // Two pressed reads out of three are not enough; a row changes when its three reads are alike.
  SimPanel_ScriptRow(1, {0x20, 0x20, 0x00});
  EXPECT_EQ(Scan(), "-") << "no press from a bouncing row";
  EXPECT_EQ(gKeyRows[1], 0u);

  SimPanel_SetKey(70, true);
  SimPanel_SetKey(70, false);
  EXPECT_EQ(Scans(2), (Events{"-", "-"})) << "pressed and released between scans";
}

TEST_F(PanelScanTest, EachRowIsSelectedReadThreeTimesAndReleasedUnderTheMotionLock) {
  Card_ScanKeyMatrix();
  std::vector<uint32_t> sequence;
  int64_t lastRead = -1;
  for (const auto& e : SimCard_Log()) {
    // Keeps the two registers of the scan: 192, which takes the row select, and 29, which is read
    // back.
    if (e.reg != 192 && e.reg != 29) continue;
    EXPECT_TRUE(e.motionHeld) << "register " << e.reg;
    if (e.request == MOTION_REQ_WRITE_REG) {
      sequence.push_back(e.value & 0xFFFFu);
    } else {
      // A read is entered as the marker 29, so writes and reads can be compared as one sequence.
      sequence.push_back(29);
      if (lastRead >= 0) {
        // lastRead carries over from row to row, so the 1000 us gap is also required between the
        // last read of one row and the first read of the next.
        EXPECT_GE(e.timeUs - lastRead, 1000);
      }
      lastRead = e.timeUs;
    }
  }
  std::vector<uint32_t> expected;
  for (int r = 0; r < KEY_ROWS; ++r) {
    // The select is active low: row 0 gives 0xFFFE, row 1 gives 0xFFFD. Three reads follow, then
    // 255 releases the row.
    for (uint32_t v : {(~(1u << r)) & 0xFFFFu, 29u, 29u, 29u, 255u}) expected.push_back(v);
  }
  EXPECT_EQ(sequence, expected);
  for (int r = 0; r < KEY_ROWS; ++r) EXPECT_EQ(SimPanel_RowSelects(r), 1) << r;
  EXPECT_EQ(SimPanel_SelectedRow(), -1);
}

TEST_F(PanelScanTest, PanelTypeThreeTouchesNoRegister) {
  Boot(BoardVariantC, 3);
  ASSERT_EQ(SimPanel_Install(), 0);
  ASSERT_EQ(gPanelType.load(), 3);
  // A key is held down so that the missing event comes from the panel type and not from an idle
  // panel.
  SimPanel_SetKey(13, true);
  SimCard_ClearLog();
  EXPECT_EQ(Scan(), "-");
  EXPECT_TRUE(SimCard_Log().empty());
}

TEST_F(PanelScanTest, LampTestSwitchesAllOffThenEachOnThenEachOff20msApart) {
  Io_LedTest();
  const auto log = SimCard_LedLog();
  // Three passes of 32 lamps. Lamp 1 goes on at t0 and lamp 32 at t0 + 620 ms; lamp 1 goes off at
  // t0 + 640 ms and lamp 32 at t0 + 1260 ms. The times can be compared exactly because the clock
  // is virtual.
  ASSERT_EQ(log.size(), 96u);
  const int64_t t0 = log[0].timeUs;
  for (int i = 0; i < 32; ++i) {
    const auto& off = log[static_cast<size_t>(i)];
    EXPECT_EQ(off.index, i + 1);
    EXPECT_EQ(off.on, 0);
    EXPECT_EQ(off.timeUs, t0);
    const auto& on = log[static_cast<size_t>(32 + i)];
    EXPECT_EQ(on.index, i + 1);
    EXPECT_EQ(on.on, 1);
    EXPECT_EQ(on.timeUs, t0 + 20000 * i);
    const auto& out = log[static_cast<size_t>(64 + i)];
    EXPECT_EQ(out.index, i + 1);
    EXPECT_EQ(out.on, 0);
    EXPECT_EQ(out.timeUs, t0 + 20000 * (32 + i));
  }
  for (int led = 1; led <= 32; ++led) EXPECT_FALSE(SimCard_Led(led));
}

}  // namespace
