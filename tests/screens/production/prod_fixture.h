// Production screen fixture: a kit session with the screen window, the
// pop-up widgets and the keypad made as start-up makes them, language texts
// "T<n>", a fresh sandbox with empty setting and coordinate files, and the
// FakeCore of the machine: an encoder count written by the screen is read
// back only after the next poll, as the status poll publishes it. Keys go
// through the kit's queue to the real key handler; Pass() is one main-loop
// pass.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/control/jog_moves.h"
#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/TEXT.h"
#include "screens/production/main_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_softkeys.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "ui/app_main.h"
#include "ui/key_commands.h"
#include "ui/keypad.h"
#include "ui/popup.h"

class ProdFixture : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    for (auto& p : gParamTable) p.value = 0.0;
    for (int a = 0; a < AXIS_MAX; ++a) gParamTable[static_cast<size_t>(440 + a)].value = a;
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    WriteFile("/mnt/nand1-1/setting", std::string(8000, '\0'));
    WriteFile("/mnt/nand1-1/coordinate", std::string(360, '\0'));
    gAxisCount = 3;
    gSpindleAxis = 0;
    gInputCount = 20;
    gFeedOverride = gSpindleOverride = gRapidOverride = 100;
    gMachineMode = MODE_JOG;
    gMachineModeAfterRun = MODE_JOG;
    gFakeMachineBusy = 0;
    gFakeSoftkeyMenu = 0;
    gFakeSoftkeySelected = -1;
    gEncoderCount = 0;
    gDriverEncoderCount = 0;
    gScreenIndex = SCREEN_MAIN;
    Run_ClearRequest();
    Test_SetRunState(RunState::Idle);
    Popup_ResetState();
    gKeypadPresent = 0;
    gKeyShift = 0;
    MainScr_ResetState();
    gJogStepIndex = 0;
    gJogCustomStep = 1.0f;
    KIT_SetEncoderHook(Io_SetEncoderCount);
    WM_SetCallback(WM_GetDesktopWindow(), DesktopProc);
    Popup_CreateWidgets();
    Popup_CreateTextFrame();
    Keypad_Create();
    MainLoop_Reset();
    ASSERT_NE(MainScr_Create(), 0);
    FakeCalls_Reset();
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    for (auto& t : gLangTexts) t.text = nullptr;
    MainScr_ResetState();
    KitSession::TearDown();
  }

  // Keys no widget took go to the key handler, as the desktop's procedure
  // hands them on.
  static void DesktopProc(WM_MESSAGE* msg) {
    if (msg->MsgId != WM_KEY) return;
    const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
    KeyCmd_Dispatch(k->Key, k->PressedCnt);
  }

  // FakeCore: the status poll publishes the driver's count.
  static void Poll() { gEncoderCount = gDriverEncoderCount.load(); }
  // The handwheel turned to count (seen after the next poll).
  static void Turn(int count) { gDriverEncoderCount = count; }
  // One main-loop pass: the poll, then the main loop's pass (the screen's
  // update or the pop-up's poll, then the kit's run, which delivers a key).
  static void Pass() {
    Poll();
    MainLoop_Pass();
  }
  // A key stored as the key thread stores it: delivered by one pass,
  // performed by the next.
  static void Key(int key, int state = 1) {
    GUI_StoreKeyMsg(key, state);
    Pass();
    Pass();
  }
  static void Tap(int key) {
    Key(key, 1);
    Key(key, 0);
  }

  static WM_HWIN Item(int id) { return WM_GetDialogItem(MainScr_Window(), id); }
  static KitWinInfo Info(int id) { return KitTest_Window(Item(id)); }
  static std::string Text(int id) { return Info(id).text; }
  static GUI_COLOR TextColour(int id) { return Info(id).colors.at("text"); }
  static GUI_COLOR BkColour(int id) { return Info(id).colors.at("bk"); }
  // Every Io_SetEncoderCount since the last reset of the call log.
  static std::vector<int> CountWrites() {
    std::vector<int> v;
    for (const FakeCall& c : gFakeCalls) {
      if (c.name == "Io_SetEncoderCount") v.push_back(static_cast<int>(c.args[0]));
    }
    return v;
  }
  // Calls of the named functions, "name(arg,arg)" or "name(text)".
  static std::vector<std::string> Calls(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const FakeCall& c : gFakeCalls) {
      bool want = false;
      for (const auto& n : names) want = want || c.name == n;
      if (!want) continue;
      std::string s = c.name + "(" + c.text;
      for (double a : c.args) {
        char num[32];
        std::snprintf(num, sizeof num, "%.10g", a);
        s += (s.back() == '(' ? "" : ",") + std::string(num);
      }
      out.push_back(s + ")");
    }
    return out;
  }

  std::array<std::string, LANG_TEXT_COUNT> texts_;
};
