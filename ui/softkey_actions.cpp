// Menu 0, the screen choice: each cell shows its screen through the screen
// table (the screen's show request), the idle-only ones doing nothing,
// silently, while the machine is busy.
#include "ui/softkey_actions.h"

#include "core/control/jog.h"
#include "ui/app_main.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

bool Busy() { return Machine_IsBusy() != 0; }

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
  Screen_Choose(SCREEN_FILES);
}

void Softkey_GoParams(int) {
  if (!Busy()) Screen_Choose(SCREEN_PARAMS);
}

void Softkey_GoPorts(int) { Screen_Choose(SCREEN_PORTS); }

void Softkey_GoMessages(int) { Screen_Choose(SCREEN_MESSAGES); }

void Softkey_GoSystem(int) {
  if (!Busy()) Screen_Choose(SCREEN_SYSTEM);
}
