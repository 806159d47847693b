// Raw panel keys on the simulated panel, mapped by the key thread's periods
// and handed to the key handler in the order the kit would deliver them:
// they give the same requests as the codes themselves.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/control/panel_scan.h"
#include "core/periph/code_reader.h"
#include "platform/paths.h"
#include "platform/sim_panel.h"
#include "tests/core/io_fixture.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_kit_keys.h"
#include "tests/support/sandbox.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_commands.h"
#include "ui/key_input.h"
#include "ui/popup.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

class KeyPanelTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    ASSERT_EQ(SimPanel_Install(), 0);
    root_ = Test_MakeTempDir();
    ASSERT_FALSE(root_.empty());
    Path_SetRoot(root_);
    ASSERT_TRUE(Path_PrepareSandbox());
    Card_InitKeyScan();
    KeyThread_Reset();
    FakeKitKeys_Reset();
    FakeCalls_Reset();
    gInputMode = INPUT_MODE_PANEL;
    Popup_ResetState();
    gScreenIndex = SCREEN_MAIN;
    gKeyShift = gKeypadPresent = gEditorSidePanel = 0;
    gCodeReaderFd = 0;
  }
  void TearDown() override {
    KeyThread_Reset();
    Path_SetRoot("");
    if (!HasFailure()) Test_RemoveTree(root_);
    IoCardTest::TearDown();
  }

  // n key periods; every key they store goes to the handler.
  static void Periods(int n) {
    for (int i = 0; i < n; ++i) {
      const size_t before = FakeKitKeys_Calls().size();
      KeyThread_Period();
      const auto keys = FakeKitKeys_Calls();
      for (size_t k = before; k < keys.size(); ++k) KeyCmd_Dispatch(keys[k].first, keys[k].second);
    }
  }

  std::string root_;
};

TEST_F(KeyPanelTest, PanelEnterAcceptsTheNumberInput) {
  Popup_StageKind(POPUP_NUMBER);
  SimPanel_SetKey(50, true);
  Periods(3);
  SimPanel_SetKey(50, false);
  Periods(3);
  const auto keys = FakeKitKeys_Calls();
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys.front(), std::make_pair(int{GUI_KEY_ENTER}, 1));
  EXPECT_EQ(keys.back(), std::make_pair(int{GUI_KEY_ENTER}, 0));
  EXPECT_EQ(FakeCalls_Names(), std::vector<std::string>{"Popup_SetNumberState"});
  EXPECT_EQ(FakeCalls_LastArgs("Popup_SetNumberState"), std::vector<double>{7});
}

}  // namespace
