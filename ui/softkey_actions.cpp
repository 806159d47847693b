// Menu 0, the screen choice: each cell shows its screen through the screen
// table (the screen's show request), the idle-only ones doing nothing,
// silently, while the machine is busy.
#include "ui/softkey_actions.h"

#include "core/control/jog.h"
#include "ui/app_main.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

constexpr int KEY_LIT_MESSAGES = 4;  // the Messages key of menu 0

bool Busy() { return Machine_IsBusy() != 0; }

// Screen n named the shown one and asked for its show request: it shows
// itself when that request runs.
void Choose(int n) {
  gScreenIndex = n;
  const ScreenCalls& calls = Screen_Calls(n);
  if (calls.setSubState != nullptr && calls.showRequest >= 0) calls.setSubState(calls.showRequest);
}

}  // namespace

void Softkey_GoMain(int) {
  if (gScreenIndex.load() == SCREEN_MAIN) {
    Softkey_SetMenu(SOFTKEY_MENU_MAIN, SOFTKEY_KEY_NONE);
    return;
  }
  App_ShowScreen(SCREEN_MAIN);
  Softkey_SetMenu(SOFTKEY_MENU_SCREENS, 0);
}

void Softkey_GoFiles(int) {
  if (Busy()) return;
  // The file manager opens on the current program's storage and folder.
  if (const auto chosen = Screen_Calls(SCREEN_FILES).chosen) chosen();
  Choose(SCREEN_FILES);
}

void Softkey_GoParams(int) {
  if (!Busy()) Choose(SCREEN_PARAMS);
}

void Softkey_GoPorts(int) { Choose(SCREEN_PORTS); }

void Softkey_GoMessages(int) {
  Choose(SCREEN_MESSAGES);
  Softkey_SetMenu(SOFTKEY_MENU_SCREENS, KEY_LIT_MESSAGES);
}

void Softkey_GoSystem(int) {
  if (!Busy()) Choose(SCREEN_SYSTEM);
}
