// The whole key road on the production screen: raw panel keys on the
// simulated panel, mapped by the key thread's periods, queued in the kit,
// delivered by GUI_Exec to the real desktop procedure, acted on by the real
// dispatcher, softkey bar and actions, and shown by the main loop's pass.
// Seven plain windows stand in for the screens; the screens' own handlers
// are recording fakes. Everything is read back from the kit.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/control/panel_scan.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/clock.h"
#include "platform/kit/BUTTON.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_panel.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_input.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

constexpr int kPanelEscape = 0;
constexpr int kPanelSoftkey1 = 8;
constexpr int kPanelParams = 17;
constexpr int kPanelPage = 72;

std::deque<std::string> gTextStore;

class KeyRoadTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    VirtualClock_Reset();
    SimCard_Reset();
    ASSERT_EQ(SimIo_Install(), 0);
    ASSERT_EQ(SimPanel_Install(), 0);
    gMotionFd = 0;
    ASSERT_EQ(Card_Open(), 0);
    Card_ReadBoardInfo();
    Card_InitKeyScan();
    KeyThread_Reset();
    for (auto& p : gParamTable) p.value = 0.0;
    Param_Set(PARAM_DRIVER_SWITCH_MODE, 1.0);
    gDriverSwitchState = 0;
    gInputMode = INPUT_MODE_PANEL;
    Popup_ResetState();
    gMachineMode = MODE_JOG;
    Test_SetRunState(RunState::Idle);

    gTextStore.clear();
    for (int n = 0; n < 1000; ++n) {
      gTextStore.push_back("T" + std::to_string(n));
      gLangTexts[static_cast<size_t>(n)].text = gTextStore.back().data();
    }
    for (auto& w : gScreenWindow) w = WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    StatusBar_Create();
    Softkey_CreateBar();
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    Softkey_SetTextBase(2, 324);
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    gSoftkeyPage = 0;
    gSoftkeySelected = -1;
    MainLoop_Reset();
    MachineState_StartStatus(Clock_MonoUs());
    App_ShowScreen(SCREEN_MAIN);
    MainLoop_Pass();
    FakeCalls_Reset();
    SimCard_ClearLog();
  }
  void TearDown() override {
    MachineState_StopStatus();
    for (auto& t : gLangTexts) t.text = nullptr;
    SimCard_Reset();
    KitSession::TearDown();
  }

  // Press and release of a raw panel key, each held for a few key periods,
  // then the kit's run and one main-loop pass, as the GUI thread would, and
  // the status steps due by then, as the control loop would.
  static void Tap(int panelKey) {
    SimPanel_SetKey(panelKey, true);
    Periods();
    SimPanel_SetKey(panelKey, false);
    Periods();
    MainLoop_Pass();
    MachineState_StatusPass(Clock_MonoUs());
  }
  static void Periods() {
    for (int i = 0; i < 3; ++i) KeyThread_Period();
    for (int i = 0; i < GUI_KEY_QUEUE_CAPACITY && GUI_Exec() != 0; ++i) {
    }
  }

  // The six labels of the bar's softkeys.
  static std::vector<std::string> Labels() {
    std::vector<std::string> v;
    for (int i = 0; i < 6; ++i) v.push_back(KitTest_Window(gSoftkeyButtons[static_cast<size_t>(i)]).text);
    return v;
  }
  static std::vector<std::string> LabelsFrom(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < 6; ++i) v.push_back("T" + std::to_string(n + i));
    return v;
  }
  // The pressed key, -1 for none (-2 when more than one).
  static int Lit() {
    int lit = -1;
    for (int i = 0; i < SOFTKEY_KEYS; ++i) {
      if (BUTTON_IsPressed(gSoftkeyButtons[static_cast<size_t>(i)])) lit = lit == -1 ? i : -2;
    }
    return lit;
  }
  static std::vector<int> Shown() {
    std::vector<int> v;
    for (int i = 0; i < SCREEN_COUNT; ++i)
      if (KitTest_Window(gScreenWindow[static_cast<size_t>(i)]).visible) v.push_back(i);
    return v;
  }
  static int DriverSwitchRequests() {
    int n = 0;
    for (const auto& e : SimCard_Log()) n += e.request == MOTION_REQ_SWITCH_ON;
    return n;
  }
  static std::vector<double> ArgsOf(const char* name) { return FakeCalls_LastArgs(name); }
};

// One operator walk: softkey 1 opens the production's second menu, the page
// key turns its bar, softkey 1 there opens the sub-menu and its sub-state,
// the parameter key leaves for the parameter screen, Escape comes back.
TEST_F(KeyRoadTest, PanelKeysWalkTheBarsAndScreens) {
  ASSERT_EQ(gSoftkeyMenu.load(), 0);
  ASSERT_EQ(Lit(), 0);

  Tap(kPanelSoftkey1);
  EXPECT_EQ(DriverSwitchRequests(), 1);
  // The press switched the drivers on; the status step switches them off
  // again while no stop is pending.
  EXPECT_EQ(gDriverSwitchState.load(), 0);
  EXPECT_EQ(gSoftkeyMenu.load(), 1);
  EXPECT_EQ(gSoftkeyPage.load(), 0);
  EXPECT_EQ(Labels(), LabelsFrom(312));
  EXPECT_EQ(Lit(), -1);

  Tap(kPanelPage);
  EXPECT_EQ(gSoftkeyMenu.load(), 1);
  EXPECT_EQ(gSoftkeyPage.load(), 1);
  EXPECT_EQ(Labels(), LabelsFrom(318));

  FakeCalls_Reset();
  Tap(kPanelSoftkey1);
  EXPECT_EQ(gSoftkeyMenu.load(), 16);
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(FakeCalls_Count("MainScr_SetSubState"), 1);
  EXPECT_EQ(ArgsOf("MainScr_SetSubState"), std::vector<double>{17});

  FakeCalls_Reset();
  Tap(kPanelParams);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_PARAMS);
  // Screen keys act on press and release alike; both ask for the same state.
  EXPECT_EQ(FakeCalls_Count("ParamScr_SetSubState"), 2);
  EXPECT_EQ(ArgsOf("ParamScr_SetSubState"), std::vector<double>{5});

  // The parameter screen's enter shows its window; the next pass titles it.
  App_ShowScreen(SCREEN_PARAMS);
  MainLoop_Pass();
  EXPECT_EQ(Shown(), std::vector<int>{SCREEN_PARAMS});
  EXPECT_EQ(gSoftkeyMenu.load(), 7);
  EXPECT_EQ(KitTest_Window(gStatusBar[STATUS_TITLE]).text, "T302");

  FakeCalls_Reset();
  Io_SetEncoderCount(25);
  Tap(kPanelEscape);
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(Shown(), std::vector<int>{SCREEN_MAIN});
  EXPECT_EQ(gSoftkeyMenu.load(), 0);
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(gDriverEncoderCount.load(), 0);
  EXPECT_EQ(FakeCalls_Count("MainScr_Reset"), 1);
}

}  // namespace
