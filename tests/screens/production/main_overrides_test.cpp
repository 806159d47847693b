// Production screen overrides: the live edit applies the clamped count at
// once only while an edit runs; the override keys ramp the feed and set the
// spindle.
#include <gtest/gtest.h>

#include "core/control/io_outputs.h"
#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "platform/kit/KitTest.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/support/kit_session.h"

namespace {

// Creates the screen on a three-axis machine with axis index 2 as the spindle and the three
// overrides at 100 %, then empties the call log, so Names() lists just the calls a test causes
// itself.
class OverrideFixture : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    for (auto& p : gParamTable) p.value = 0.0;
    gAxisCount = 3;
    gSpindleAxis = 2;
    gFeedOverride = 100;
    gSpindleOverride = 100;
    gRapidOverride = 100;
    ASSERT_NE(MainScr_Create(), 0);
    FakeCalls_Reset();
  }
  void TearDown() override {
    MainScr_ResetState();
    gSpindleAxis = 0;
    KitSession::TearDown();
  }
  static std::string Text(int id) { return KitTest_Window(WM_GetDialogItem(MainScr_Window(), id)).text; }
  static std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const FakeCall& c : gFakeCalls) n.push_back(c.name);
    return n;
  }
};

TEST_F(OverrideFixture, FeedEditClampsTheCountAndReachesTheCardAtOnce) {
  MainScr_SetFocus(0);
  MainScr_SetEditing(1);
  gEncoderCount = 130;
  MainScr_EditOverride();
  EXPECT_EQ(gFeedOverride.load(), 120);
  EXPECT_EQ(Text(2059), "120%");
  ASSERT_EQ(Names(), (std::vector<std::string>{"Io_SetEncoderCount", "Card_SetFeedPeriod"}));
  EXPECT_EQ(gFakeCalls[0].args[0], 120);
  // The periods expected in this file fit 25000000 * 100 / percent, cut to a whole number: 120 %
  // gives 20833333, 150 % gives 16666666 and 50 % gives 50000000.
  EXPECT_EQ(gFakeCalls[1].args[0], 20833333);  // the period of 120 %
  FakeCalls_Reset();
  gEncoderCount = 120;     // the poll has read back the written count
  MainScr_EditOverride();  // same percentage again: nothing new
  // Below the range the count clamps to 0 and is written back. The two names checked next belong
  // to this pass alone, because the repeated 120 recorded nothing.
  gEncoderCount = -4;
  MainScr_EditOverride();
  EXPECT_EQ(gFeedOverride.load(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Io_SetEncoderCount", "Card_SetFeedPeriod"}));
}

// The Right arrow without Enter leaves every override alone.
TEST_F(OverrideFixture, NoEditNoChange) {
  for (int focus : {0, 1, 2}) {
    MainScr_SetFocus(focus);
    MainScr_SetEditing(0);
    gEncoderCount = focus;
    MainScr_EditOverride();
  }
  EXPECT_EQ(gFeedOverride.load(), 100);
  EXPECT_EQ(gSpindleOverride.load(), 100);
  EXPECT_EQ(gRapidOverride.load(), 100);
  EXPECT_TRUE(gFakeCalls.empty());
}

TEST_F(OverrideFixture, SpindleAndRapidGoToTheirAxesOrTheOutput) {
  MainScr_SetEditing(1);
  MainScr_SetFocus(1);
  gSpindleSpeed = 800.0;
  Param_Set(PARAM_SPINDLE_MODE, 0);
  // 90 lies within the range, so no count is written back. In spindle mode 0 the override leads to
  // an output write, whose last argument is the plain speed 800.0, not 90 % of it.
  gEncoderCount = 90;
  MainScr_EditOverride();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Io_WriteOutputs"}));
  EXPECT_EQ(gFakeCalls[0].args, (std::vector<double>{0x1000000, 0, 800.0}));
  EXPECT_EQ(Text(2060), "90%");
  FakeCalls_Reset();
  Param_Set(PARAM_SPINDLE_MODE, 1);
  // Out of range: 200 becomes 150, the corrected count goes to the encoder first, and spindle mode
  // 1 sends the period to axis 2 in place of the output.
  gEncoderCount = 200;
  MainScr_EditOverride();
  EXPECT_EQ(gSpindleOverride.load(), 150);
  ASSERT_EQ(Names(), (std::vector<std::string>{"Io_SetEncoderCount", "Card_SetAxisFeedPeriod"}));
  EXPECT_EQ(gFakeCalls[1].args, (std::vector<double>{2, 16666666}));
  FakeCalls_Reset();
  MainScr_SetFocus(2);
  gEncoderCount = 50;
  MainScr_EditOverride();
  // Every axis but the spindle axis while the spindle is driven as an axis.
  ASSERT_EQ(gFakeCalls.size(), 2u);
  EXPECT_EQ(gFakeCalls[0].args, (std::vector<double>{0, 50000000}));
  EXPECT_EQ(gFakeCalls[1].args, (std::vector<double>{1, 50000000}));
  EXPECT_EQ(Text(MAIN_ID_JOG_VALUE), "50%");
  // SetUp does not touch the speed, so the test clears it itself.
  gSpindleSpeed = 0.0;
}

// The keys need no running edit: neither focus nor editing is set here. 130 is clamped to 120 as
// in the edit, yet no count is written to the encoder, and the ramp gets both the old 100 and the
// new 120.
TEST_F(OverrideFixture, OverrideKeysRampFeedAndSetSpindle) {
  MainScr_SetFeedOverride(130);
  ASSERT_EQ(Names(), (std::vector<std::string>{"Card_RampOverride"}));
  EXPECT_EQ(gFakeCalls[0].args, (std::vector<double>{100, 120, 100, 120, 0, 0}));
  EXPECT_EQ(gFeedOverride.load(), 120);
  EXPECT_EQ(Text(2059), "120%");
  FakeCalls_Reset();
  Param_Set(PARAM_SPINDLE_MODE, 1);
  MainScr_SetSpindleOverride(200);
  EXPECT_EQ(gSpindleOverride.load(), 150);
  EXPECT_EQ(Text(2060), "150%");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Card_SetAxisFeedPeriod"}));
}

}  // namespace
