// Menu 0, the screen choice: each cell shows the screen whose place names it
// through the screen table; the idle-only ones do nothing while the machine
// is busy, and say why.
#include "ui/softkey_actions.h"

#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "ui/app_main.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

void Softkey_ChooseScreen(int key) {
  const int n = Screen_ForChoiceKey(key);
  if (n < 0) return;
  const ScreenCalls& calls = Screen_Calls(n);
  const ScreenPlace& place = calls.place;
  if (place.idleOnly && Machine_IsBusy() != 0) {
    Alarm_RefuseBusy();
    return;
  }
  if (place.shownMenu >= 0 && gScreenIndex.load() == n) {
    Softkey_SetMenu(place.shownMenu, SOFTKEY_KEY_NONE);
    return;
  }
  // The file manager opens on the current program's storage and folder.
  if (calls.chosen != nullptr) calls.chosen();
  if (calls.showRequest >= 0) {
    Screen_Choose(n);
    return;
  }
  App_ShowScreen(n);
  if (place.onEntry && place.menu >= 0) Softkey_SetMenu(place.menu, place.menuKey);
}
