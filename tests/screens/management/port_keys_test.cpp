// Screen 3 driven by keys through the whole interface on the simulated card:
// the force softkey drives the output of an output function's port in the
// card's output word; Enter on a function's enable cell first asks for the
// level-0 password, then switches the function in table and setting file.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/control/status_poll.h"
#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/kit/kit_font.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "screens/management/port_screen.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// Indexed by level. The test types the first, as the Lamp function asks for level 0.
constexpr const char* kPasswords[3] = {"135791", "246802", "975310"};

// The language and parameter tables hold raw pointers into these strings; appending to a deque
// does not move the earlier ones.
std::deque<std::string> gStrings;
char* Keep(const std::string& s) {
  gStrings.push_back(s);
  return gStrings.back().data();
}

class PortKeysTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    SimCardConfig cfg;
    cfg.time = SimTime::Real;
    SimCard_Reset(cfg);
    // The simulated card is reset and installed before it is opened. A failed ASSERT in SetUp also
    // keeps the test body from running on a card that is not there.
    ASSERT_EQ(SimIo_Install(), 0);
    gMotionFd = 0;
    ASSERT_EQ(Card_Open(), 0);
    gStrings.clear();
    for (int n = 0; n < 1000; ++n) gLangTexts[static_cast<size_t>(n)].text = Keep("T" + std::to_string(n));
    for (auto& r : gParamTable) {
      r.value = 0.0;
      r.group = r.level = r.axis = 0;
      r.min = r.max = 0;
      r.name = nullptr;
    }
    struct P {
      int k, group, port;
      const char* name;
    } ports[] = {{500, 16, 3, "Door"}, {506, 17, 4, "Lamp"}};
    // A port function takes consecutive parameters from k: the port number at k and the enable
    // flag at k + 1. Lamp at 506 therefore has its enable in 507, which starts at 1.
    for (const P& p : ports) {
      ParamRecord& r = gParamTable[static_cast<size_t>(p.k)];
      r.group = p.group;
      r.max = 20;
      r.name = Keep(p.name);
      r.value = p.port;
      gParamTable[static_cast<size_t>(p.k + 1)].value = 1;
    }
    // Forcing an output is refused without the right service code, so it must be set for the
    // softkeys to work.
    Param_Set(PARAM_SERVICE_CODE, Build_ServiceCode());
    for (int l = 0; l < 3; ++l) std::strcpy(gAccessPasswords[l], kPasswords[l]);
    gAccessLevel = -1;
    gAxisCount = 3;
    gInputCount = 20;
    gOutputCount = 21;
    gMachineMode = MODE_JOG;
    gProgramRunning = 0;
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);
    Popup_ResetState();
    gKeypadPresent = 0;
    PortScr_ResetState();
    Io_SetEncoderCount(0);
    KIT_SetEncoderHook(Io_SetEncoderCount);
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    TEXT_SetDefaultFont(&FontGb24);
    EDIT_SetDefaultFont(&FontGb24);
    WINDOW_SetDefaultBkColor(GUI_BLACK);
    StatusBar_Create();
    Softkey_CreateBar();
    for (int s = 0; s < SCREEN_COUNT; ++s)
      gScreenWindow[static_cast<size_t>(s)] =
          s == SCREEN_PORTS ? PortScr_Create() : WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    // The rows are built from the parameter table, so this has to come after the two port
    // functions are in it.
    PortScr_BuildRows();
    Popup_CreateTextFrame();
    Keypad_Create();
    Popup_CreateWidgets();
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    App_ShowScreen(SCREEN_MAIN);
    MainLoop_Reset();
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    gAccessLevel = -1;
    for (auto& t : gLangTexts) t.text = nullptr;
    SimCard_Reset();
    KitSession::TearDown();
  }

  // The handwheel turned to count, as the control loop's poll publishes it
  // (a pop-up saves and gives back the polled count).
  static void Poll() { gEncoderCount = gDriverEncoderCount.load(); }
  // The kit is run until idle before the main loop passes, so the key has reached its handler when
  // the screen looks for a request.
  static void Key(int code) {
    GUI_StoreKeyMsg(code, 1);
    GUI_StoreKeyMsg(code, 0);
    while (GUI_Exec() != 0) {
    }
    MainLoop_Pass();
  }
  // The count must be published before the pass; otherwise the screen and the pop-ups would work
  // from different counts.
  static void Turn(int count) {
    gDriverEncoderCount = count;
    Poll();
    MainLoop_Pass();
  }
};

TEST_F(PortKeysTest, ForceSoftkeyAndEnableCellByKeys) {
  Key(KEY_SCREEN_PORTS);
  MainLoop_Pass();
  ASSERT_EQ(gScreenIndex.load(), SCREEN_PORTS);
  ASSERT_EQ(PortScr_RowCount(), 2);
  // Inputs are listed before outputs: Door is row 0, Lamp row 1.
  Turn(1);  // the output function on port 4
  ASSERT_EQ(PortScr_SelectedRow(), 1);

  Key(Key_Soft(1));  // force on
  // Port 4 is bit 4 of the output word, 1 << 4 = 0x10. The next check makes sure that no other
  // output was switched along with it.
  EXPECT_EQ(SimIo_OutputWord() & 0x10u, 0x10u);
  EXPECT_EQ(SimIo_OutputWord() & ~0x10u, 0u);
  Key(Key_Soft(2));  // force off
  EXPECT_EQ(SimIo_OutputWord() & 0x10u, 0u);

  // The level is still -1, so Enter opens the password prompt and the enable flag stays at 1.
  Key(GUI_KEY_ENTER);  // the enable cell needs level 0
  ASSERT_EQ(Popup_Kind(), POPUP_TEXT);
  EXPECT_EQ(Param_Get(507), 1.0);
  for (const char* p = kPasswords[0]; *p != '\0'; ++p) Key(*p);
  char typed[16] = {};
  EDIT_GetText(WM_GetDialogItem(Popup_TextFrame(), 2261), typed, sizeof typed);
  EXPECT_EQ(std::string(typed), kPasswords[0]);
  Key(GUI_KEY_ENTER);
  MainLoop_Pass();
  EXPECT_EQ(gAccessLevel.load(), 0);
  EXPECT_EQ(Popup_Kind(), POPUP_NONE);
  // The Enter before this one only confirmed the password. This one acts on the cell and turns the
  // flag from 1 to 0.
  Key(GUI_KEY_ENTER);
  EXPECT_EQ(Param_Get(507), 0.0);
  const std::vector<uint8_t> file = ReadBytes(SETTING_FILE_PATH);
  ASSERT_EQ(file.size(), 8000u);
  double enabled = 1;
  // Each parameter is one double of 8 bytes, so number 507 starts at byte 4056.
  std::memcpy(&enabled, file.data() + 8 * 507, 8);
  EXPECT_EQ(enabled, 0.0);
}

}  // namespace
