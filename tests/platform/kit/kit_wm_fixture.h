// Window manager test fixture: a kit session whose desktop procedure records
// every key it gets, as the key-command dispatcher will receive them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/kit/WM.h"
#include "tests/support/kit_session.h"

struct KeyRecord {
  int key;
  int state;
  WM_HWIN src;
  bool operator==(const KeyRecord&) const = default;
};

class KitWmTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    desktopKeys().clear();
    WM_SetCallback(WM_GetDesktopWindow(), DesktopProc);
  }


 public:
  static std::vector<KeyRecord>& desktopKeys() {
    static std::vector<KeyRecord> keys;
    return keys;
  }

  static void DesktopProc(WM_MESSAGE* msg) {
    if (msg->MsgId == WM_KEY) {
      const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
      desktopKeys().push_back({k->Key, k->PressedCnt, msg->hWinSrc});
    }
  }

 protected:
  // Stores a key and runs the kit once.
  static void Key(int key, int state = 1) {
    GUI_StoreKeyMsg(key, state);
    GUI_Exec();
  }
  // Press and release.
  static void Tap(int key) {
    Key(key, 1);
    Key(key, 0);
  }
};
