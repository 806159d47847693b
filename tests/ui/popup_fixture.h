// Pop-up test fixture: a kit session on the test fonts with the pop-up
// widgets, the keypad and the text frame made as start-up makes them, the
// FakeCore neighbours, and a desktop procedure that routes keys to the
// pop-ups as the key-command handler does (Enter, Escape, the choice list's
// arrows, the keypad's layout key) and records every key it gets.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/control/status_poll.h"
#include "core/motion/motion_device.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/WM.h"
#include "screens/management/file_manager.h"
#include "tests/fakes/fake_core_popups.h"
#include "tests/support/kit_session.h"
#include "ui/app_main.h"
#include "ui/keypad.h"
#include "ui/popup.h"

inline constexpr int kTestKeyStop = 0x147;

class PopupTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCore_Reset();
    desktopKeys().clear();
    KIT_SetEncoderHook(Io_SetEncoderCount);
    WM_SetCallback(WM_GetDesktopWindow(), DesktopProc);
    Popup_ResetState();
    gKeypadPresent = 0;
    gKeyShift = 0;
    gScreenIndex = SCREEN_MAIN;
    FileMgr_ResetState();
    // The editor's cancel drops a USB file's edits, as the file manager registers it.
    Popup_SetEditorCancelHook([] { return FileMgr_Storage() == STORAGE_USB ? 1 : 0; });
    Popup_CreateWidgets();
    Popup_CreateTextFrame();
    Keypad_Create();
  }

  void TearDown() override {
    KIT_SetEncoderHook(nullptr);
    KitSession::TearDown();
  }

 public:
  // The kit's idle wait runs the hook on every thread that waits in a box.
  static void SetIdleHookFor(std::function<void()> hook) { SetIdleHook(std::move(hook)); }

  static std::vector<int>& desktopKeys() {
    static std::vector<int> keys;
    return keys;
  }

  static void DesktopProc(WM_MESSAGE* msg) {
    if (msg->MsgId != WM_KEY) return;
    const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
    desktopKeys().push_back(k->Key);
    if (k->PressedCnt == 0) return;
    const int kind = Popup_Kind();
    auto set = [kind](int s) {
      if (s < 0) return;  // not routed to this kind
      switch (kind) {
        case POPUP_NUMBER: Popup_SetNumberState(s); break;
        case POPUP_CHOICE: Popup_SetChoiceState(s); break;
        case POPUP_EDITOR: Popup_SetEditorState(s); break;
        case POPUP_TEXT: Popup_SetTextState(s); break;
        default: break;
      }
    };
    switch (k->Key) {
      case GUI_KEY_ENTER:
        if (k->PressedCnt == 1 && kind != POPUP_EDITOR) set(POPUP_ACCEPT);
        break;
      case GUI_KEY_ESCAPE:
        if (k->PressedCnt == 1) set(POPUP_CANCEL);
        break;
      case GUI_KEY_LEFT: set(kind == POPUP_CHOICE ? POPUP_LEFT : -1); break;
      case GUI_KEY_RIGHT: set(kind == POPUP_CHOICE ? POPUP_RIGHT : -1); break;
      case GUI_KEY_UP: set(kind == POPUP_CHOICE ? POPUP_UP : -1); break;
      case GUI_KEY_DOWN: set(kind == POPUP_CHOICE ? POPUP_DOWN : -1); break;
      case kTestKeyStop:
        if (k->PressedCnt == 1 && (kind == POPUP_EDITOR || kind == POPUP_TEXT)) Keypad_NextLayout();
        break;
      default: break;
    }
  }

 protected:
  // One main-loop pass: the status poll publishes the count, the kit runs
  // (one key), the open pop-up's poll.
  static void Pass() {
    FakeCore_Poll();
    GUI_Exec();
    if (Popup_Kind() > 0) Popup_Poll();
  }
  static void Key(int key, int state = 1) {
    GUI_StoreKeyMsg(key, state);
    Pass();
  }
  static void Tap(int key) {
    Key(key, 1);
    Key(key, 0);
  }
  // The screen turns the handwheel: the count seen at the next pass.
  static void Turn(int count) {
    FakeCore_SetCount(count);
    Pass();
  }
};
