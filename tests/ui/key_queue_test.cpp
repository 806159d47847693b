// From the panel to the desktop: keys the key thread maps and stores reach
// the GUI thread's kit run through the kit's key queue, a jog key's release
// included, though both were stored before the run.
#include <gtest/gtest.h>

#include <vector>

#include "core/control/panel_scan.h"
#include "core/motion/motion_device.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_panel.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/platform/kit/kit_wm_fixture.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_input.h"
#include "ui/popup.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class KeyQueueTest : public KitWmTest {
 protected:
  void SetUp() override {
    KitWmTest::SetUp();
    VirtualClock_Reset();
    SimCard_Reset();
    ASSERT_EQ(SimIo_Install(), 0);
    ASSERT_EQ(SimPanel_Install(), 0);
    gMotionFd = 0;
    ASSERT_EQ(Card_Open(), 0);
    Card_ReadBoardInfo();
    Card_InitKeyScan();
    KeyThread_Reset();
    gInputMode = INPUT_MODE_PANEL;
    gScreenIndex = SCREEN_MAIN;
    Popup_ResetState();
  }
  void TearDown() override {
    SimCard_Reset();
    KitWmTest::TearDown();
  }
};

TEST_F(KeyQueueTest, JogPressAndReleaseStoredBeforeTheRunBothReachTheDesktop) {
  SimPanel_SetKey(43, true);
  KeyThread_Period();
  SimPanel_SetKey(43, false);
  KeyThread_Period();
  for (int i = 0; i < 3; ++i) GUI_Exec();
  const std::vector<KeyRecord> want{{Key_JogPlus(1), 1, 0}, {Key_JogPlus(1), 0, 0}};
  ASSERT_EQ(desktopKeys().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(desktopKeys()[i].key, want[i].key);
    EXPECT_EQ(desktopKeys()[i].state, want[i].state);
  }
}

}  // namespace
