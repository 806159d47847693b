// The panel channel in virtual time: each record kind reaches the register,
// queue or counter the machine core reads, through the core's own reads
// (matrix scan, status poll, driver requests); bad records are dropped and
// counted and the next good one applies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/control/panel_keys.h"
#include "core/control/panel_scan.h"
#include "core/control/status_poll.h"
#include "platform/clock.h"
#include "platform/motion_port.h"
#include "platform/sim_panel.h"
#include "platform/sim_panel_channel.h"
#include "tests/core/io_fixture.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

// Hands records straight to SimCard_PanelApply, without a FIFO or a thread, so an effect can be
// read right after the call. SetUp clears the key scan, the poll state and the panel counts, which
// lets the tests expect exact events and totals.
class PanelChannelTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    ASSERT_EQ(SimPanel_Install(), 0);
    Card_InitKeyScan();
    Status_ResetPollState();
    SimCard_ResetPanelCounts();
  }

  static bool Apply(uint8_t kind, uint8_t index, int16_t value, uint32_t reserved = 0) {
    return SimCard_PanelApply(PanelRecord{kind, index, value, reserved});
  }

  static uint32_t DriverRequest(unsigned long request) {
    // The preset differs from every expected answer, so a request that leaves the word untouched
    // cannot pass for an empty queue or a zero delta.
    uint32_t word = 0xDEAD;
    EXPECT_EQ(MotionPort_Ioctl(gMotionFd.load(), request, &word), 0);
    return word;
  }
};

TEST_F(PanelChannelTest, RecordBytesAreLittleEndian) {
  struct Case {
    PanelRecord r;
    PanelBytes bytes;
  };
  // Negative values travel in two's complement: -10 is 0xFFF6 and goes out as F6 FF. The last case
  // gives each reserved byte its own value, so a swapped byte order would show.
  const Case cases[] = {
      {{1, 7, 1, 0}, {0x01, 0x07, 0x01, 0, 0, 0, 0, 0}},
      {{4, 0, -10, 0}, {0x04, 0x00, 0xF6, 0xFF, 0, 0, 0, 0}},
      {{5, 0, static_cast<int16_t>(0xFFEF), 0}, {0x05, 0x00, 0xEF, 0xFF, 0, 0, 0, 0}},
      {{2, 127, 1, 0x04030201}, {0x02, 0x7F, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelRecord_Encode(c.r), c.bytes);
    const PanelRecord back = PanelRecord_Decode(c.bytes);
    EXPECT_EQ(back.kind, c.r.kind);
    EXPECT_EQ(back.index, c.r.index);
    EXPECT_EQ(back.value, c.r.value);
    EXPECT_EQ(back.reserved, c.r.reserved);
  }
}

TEST_F(PanelChannelTest, MatrixKeyShowsInItsRowColumnWhileDown) {
  ASSERT_TRUE(Apply(PANEL_KIND_MATRIX_KEY, 7, 1));
  Card_WriteReg(SIM_REG_KEY_ROWS, 0x3FE);  // row 0 selected
  // Key 7 is row 0, column 7, hence the mask 0x80. The bit is 0 while the key is down and returns
  // to 1 on release.
  EXPECT_EQ(Card_ReadReg(SIM_REG_PANEL) & 0x80u, 0u);
  ASSERT_TRUE(Apply(PANEL_KIND_MATRIX_KEY, 7, 0));
  EXPECT_EQ(Card_ReadReg(SIM_REG_PANEL) & 0x80u, 0x80u);
  Card_WriteReg(SIM_REG_KEY_ROWS, 0xFF);
}

TEST_F(PanelChannelTest, A200msPressGivesOnePressAndOneRelease) {
  // Scans every 80 ms; the press lands between two scans and lasts 200 ms.
  std::vector<std::string> events;
  for (int t = 0; t <= 480; t += 10) {
    // Changes are applied before the scan of the same step. The scans at 80 and 160 see the key
    // down and the one at 240 sees it up, so the second scan of the held key must not report
    // another press.
    if (t == 30) Apply(PANEL_KIND_MATRIX_KEY, 43, 1);
    if (t == 230) Apply(PANEL_KIND_MATRIX_KEY, 43, 0);
    if (t % 80 == 0) {
      Card_ScanKeyMatrix();
      // Taking the flag with exchange clears it, so an event is recorded once even though later
      // scans find nothing new.
      if (gKeyEventPending.exchange(0) != 0) {
        events.push_back(std::to_string(gKeyEventType.load()) + ":" + std::to_string(gKeyEventCode.load()));
      }
    }
    Clock_SleepMs(10);
  }
  const std::string press = std::to_string(KEY_EVENT_PRESS) + ":43";
  const std::string release = std::to_string(KEY_EVENT_RELEASE) + ":43";
  EXPECT_EQ(events, (std::vector<std::string>{press, release}));
}

TEST_F(PanelChannelTest, DriverKeyJoinsTheDriverQueue) {
  ASSERT_TRUE(Apply(PANEL_KIND_DRIVER_KEY, 14, 1));
  ASSERT_TRUE(Apply(PANEL_KIND_DRIVER_KEY, 14, 0));
  // A queue entry is the key index with 0x80 added for a press: 14 gives 0x8E down and 0x0E up. An
  // empty queue answers 0.
  EXPECT_EQ(DriverRequest(MOTION_REQ_DRIVER_KEY), 0x8Eu);
  EXPECT_EQ(DriverRequest(MOTION_REQ_DRIVER_KEY), 0x0Eu);
  EXPECT_EQ(DriverRequest(MOTION_REQ_DRIVER_KEY), 0u);
}

TEST_F(PanelChannelTest, DriverKeysBeyondTheQueueAreCounted) {
  // Even steps press and odd steps release key 1. The three records past the capacity are lost,
  // and the first entry, 0x81, is still at the front.
  for (int i = 0; i < SIM_KEY_QUEUE_CAPACITY + 3; ++i) Apply(PANEL_KIND_DRIVER_KEY, 1, i % 2 == 0 ? 1 : 0);
  EXPECT_EQ(SimCard_PanelCounts().driverKeysLost, 3);
  EXPECT_EQ(DriverRequest(MOTION_REQ_DRIVER_KEY), 0x81u) << "the oldest stays";
}

TEST_F(PanelChannelTest, ExternalInputSetsItsBitOfRegister27) {
  ASSERT_TRUE(Apply(PANEL_KIND_EXT_INPUT, 2, 1));
  ASSERT_TRUE(Apply(PANEL_KIND_EXT_INPUT, 0, 1));
  Status_Poll();
  Status_Poll();  // a word is taken once two polls read it alike
  // Inputs 2 and 0 make the register word 5. Input n appears as variable 1711 + n, so 1712 stays
  // 0. Clearing input 2 afterwards leaves the word at 1.
  EXPECT_EQ(SysVar_Get(1713), 1.0);
  EXPECT_EQ(SysVar_Get(1711), 1.0);
  EXPECT_EQ(SysVar_Get(1712), 0.0);
  ASSERT_TRUE(Apply(PANEL_KIND_EXT_INPUT, 2, 0));
  EXPECT_EQ(SimCard_ReadSpaceReg(-1, 27), 1u) << "the other input keeps its bit";
}

TEST_F(PanelChannelTest, HandwheelFeedsCounterAndEncoderDelta) {
  // Register 9 holds the high half of the counter and register 8 the low half. The test compares a
  // difference, so the start value does not matter: 5 - 2 = 3.
  const uint32_t before = (Card_ReadReg(9) << 16) | Card_ReadReg(8);
  ASSERT_TRUE(Apply(PANEL_KIND_HANDWHEEL, 0, 5));
  ASSERT_TRUE(Apply(PANEL_KIND_HANDWHEEL, 0, -2));
  const uint32_t after = (Card_ReadReg(9) << 16) | Card_ReadReg(8);
  EXPECT_EQ(after - before, 3u);
  EXPECT_EQ(DriverRequest(MOTION_REQ_ENCODER_DELTA), 3u);
  EXPECT_EQ(DriverRequest(MOTION_REQ_ENCODER_DELTA), 0u) << "the read clears the delta";
}

TEST_F(PanelChannelTest, SelectorStartsAtRestAndTakesTheWord) {
  EXPECT_EQ(Card_ReadReg(28), 0xFFFFu) << "a fresh card: nothing selected";
  // The record's value is signed, so this word travels as -17. The register must give back the 16
  // bits without sign extension.
  ASSERT_TRUE(Apply(PANEL_KIND_SELECTOR, 0, static_cast<int16_t>(0xFFEF)));
  EXPECT_EQ(Card_ReadReg(28), 0xFFEFu);
}

TEST_F(PanelChannelTest, SupplyFailureSetsTheStateAndCountsAPowerFailure) {
  ASSERT_TRUE(Apply(PANEL_KIND_SUPPLY_FAIL, 0, 0x11));
  EXPECT_EQ(Card_ReadReg(SIM_REG_POWER_FAIL), 0x11u);
  long fails = 0;
  // The callback copies the count out of the card's state, which it can reach only inside the
  // call.
  SimCard_Update([&](SimCardState& s) { fails = s.powerFails; });
  EXPECT_EQ(fails, 1);
}

TEST_F(PanelChannelTest, BadRecordsAreDroppedAndTheNextGoodOneApplies) {
  struct Bad {
    PanelRecord r;
    const char* why;
  };
  // Each row breaks a rule of its kind. Driver index 128 would not fit beside the press bit 0x80,
  // and index 0 released would look like an empty queue. The last row differs from the good record
  // applied below only in its reserved field.
  const Bad bad[] = {
      {{9, 0, 0, 0}, "unknown kind"},       {{0, 0, 0, 0}, "kind 0"},
      {{1, 80, 1, 0}, "matrix index 80"},   {{1, 3, 2, 0}, "matrix value 2"},
      {{2, 0, 1, 0}, "driver index 0"},     {{2, 128, 1, 0}, "driver index 128"},
      {{3, 8, 1, 0}, "external input 8"},   {{3, 1, -1, 0}, "external value -1"},
      {{4, 1, 5, 0}, "handwheel index 1"},  {{5, 2, 0, 0}, "selector index 2"},
      {{6, 1, 0, 0}, "supply index 1"},
      {{1, 7, 1, 1}, "reserved not 0"},
  };
  for (const Bad& b : bad) EXPECT_FALSE(SimCard_PanelApply(b.r)) << b.why;
  // A refused record must leave no partial effect, so the selector, inputs, handwheel delta and
  // key matrix are all still at rest.
  EXPECT_EQ(Card_ReadReg(28), 0xFFFFu);
  EXPECT_EQ(SimCard_ReadSpaceReg(-1, 27), 0u);
  EXPECT_EQ(DriverRequest(MOTION_REQ_ENCODER_DELTA), 0u);
  Card_WriteReg(SIM_REG_KEY_ROWS, 0x3FE);
  EXPECT_EQ(Card_ReadReg(SIM_REG_PANEL) & 0xFFu, 0xFFu) << "no key went down";

  ASSERT_TRUE(Apply(PANEL_KIND_MATRIX_KEY, 7, 1));
  EXPECT_EQ(Card_ReadReg(SIM_REG_PANEL) & 0x80u, 0u);
  Card_WriteReg(SIM_REG_KEY_ROWS, 0xFF);
  const PanelChannelCounts n = SimCard_PanelCounts();
  // All twelve bad rows are counted, and the one good record is not held back by them.
  EXPECT_EQ(n.dropped, static_cast<long>(std::size(bad)));
  EXPECT_EQ(n.applied, 1);
}

}  // namespace
