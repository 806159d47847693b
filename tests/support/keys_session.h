// Fixture of tests that drive the interface by keys as the operator does: a
// kit session with what start-up makes (status bar, softkey bar with the real
// menu table, the seven screen windows, the pop-ups and the keypad),
// language texts "T<n>" and the desktop handing keys on to the key handler.
// A test makes its own screens in MakeScreen; the others are plain windows.
// Keys are stored as the key thread stores them, delivered by the kit's run
// and acted on by one main-loop pass; the status poll, which is not running,
// is stood in for by publishing the handwheel count before each pass.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitTest.h"
#include "tests/support/kit_session.h"
#include "tests/support/run_words.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

class KeysSession : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    gMachineMode = MODE_JOG;
    gProgramRunning = 0;
    gCardStatus = 0;
    Test_SetRunState(RunState::Idle);  // idle: the idle-only keys act
    Popup_ResetState();
    gKeyShift = 0;
    gDriverEncoderCount = 0;
    gEncoderCount = 0;
    KIT_SetEncoderHook(Io_SetEncoderCount);
    WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
    StatusBar_Create();
    Softkey_CreateBar();
    for (int s = 0; s < SCREEN_COUNT; ++s) {
      const WM_HWIN own = MakeScreen(s);
      gScreenWindow[static_cast<size_t>(s)] = own != 0 ? own : WM_CreateWindow(0, 46, 1024, 509, WM_CF_HIDE, nullptr, 0);
    }
    Popup_CreateTextFrame();
    Keypad_Create();
    Popup_CreateWidgets();
    gScreenIndex = -1;
    gSoftkeyMenu = -1;
    gSoftkeyPage = 0;
    gSoftkeySelected = SOFTKEY_KEY_NONE;
    MainLoop_Reset();
    App_ShowScreen(SCREEN_MAIN);
    Pass();
  }
  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    for (auto& t : gLangTexts) t.text = nullptr;
    gScreenWindow = {};
    KitSession::TearDown();
  }

  // The window of screen s, made at start-up; 0 for a plain window.
  virtual WM_HWIN MakeScreen(int /*s*/) { return 0; }

  // One main-loop pass after the status poll's publication of the count.
  static void Pass() {
    gEncoderCount = gDriverEncoderCount.load();
    MainLoop_Pass();
  }
  // Press and release of a key, delivered by the kit, then one pass.
  static void Key(int code) {
    GUI_StoreKeyMsg(code, 1);
    GUI_StoreKeyMsg(code, 0);
    RunKit();
    Pass();
  }
  static void Keys(std::initializer_list<int> codes) {
    for (int c : codes) Key(c);
  }
  static void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) Key(static_cast<unsigned char>(*p));
  }
  static void RunKit() {
    while (GUI_Exec() > 0) {
    }
  }

  std::array<std::string, LANG_TEXT_COUNT> texts_;
};
