// The file manager's storage and options keys (see file_keys.h).
#include "screens/management/file_keys.h"

#include "screens/management/file_manager.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/softkey_actions.h"
#include "ui/softkeys.h"

namespace {

constexpr int KEY_LIT_OPTIONS = 4;  // the sub-panel key of menu 2

bool Pressed(int state) { return state == KEY_STATE_PRESS; }
bool Shown() { return gScreenIndex.load() == SCREEN_FILES; }

// On the screen a storage key chooses its storage; elsewhere the USB key
// switches to the screen on the disk.
bool StorageKey(int code, int state) {
  int request = 0;
  switch (code) {
    case KEY_FILES_LOCAL: request = FILES_SUB_LOCAL; break;
    case KEY_FILES_USB: request = FILES_SUB_USB; break;
    case KEY_FILES_SHARE: request = FILES_SUB_SHARE; break;
    default: return false;
  }
  if (!Pressed(state)) return true;
  if (Shown()) {
    FileMgr_SetSubState(request);
  } else if (code == KEY_FILES_USB) {
    Softkey_ChooseScreen(FILES_SCREEN_PLACE.choiceKey);
    FileMgr_SetSubState(FILES_SUB_USB);
  }
  return true;
}

}  // namespace

bool FileMgr_Key(int code, int state) {
  if (StorageKey(code, state)) return true;
  if (code != KEY_OPTIONS || !Shown()) return false;
  if (Pressed(state)) {
    Softkey_SetMenu(SOFTKEY_MENU_FILES, KEY_LIT_OPTIONS);
    FileMgr_SetSubState(FILES_SUB_MENU);
  }
  return true;
}
