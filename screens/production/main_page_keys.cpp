// The production screen's page and menu keys (see main_page_keys.h).
#include "screens/production/main_page_keys.h"

#include "core/control/jog.h"
#include "screens/production/main_screen.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/softkeys.h"

namespace {

constexpr int KEY_LIT_OPTIONS = 4;  // the sub-panel key of menus 1 and 2
constexpr int KEY_LIT_STATION = 2;  // the station key of menu 16

bool Pressed(int state) { return state == KEY_STATE_PRESS; }
bool Busy() { return Machine_IsBusy() != 0; }
bool OnMain() { return gScreenIndex.load() == SCREEN_MAIN; }

// The screen key acts on every state.
bool ScreenKey(int code) {
  if (code != KEY_SCREEN_MAIN) return false;
  App_ShowScreen(SCREEN_MAIN);
  MainScr_AxisRows();
  Softkey_SetMenu(SOFTKEY_MENU_MAIN, SOFTKEY_KEY_NONE);
  return true;
}

// Menu keys: press, screen shown, not busy.
bool MenuKey(int code, int state) {
  int menu = 0;
  switch (code) {
    case KEY_PROBE_MENU: menu = SOFTKEY_MENU_PROBE; break;
    case KEY_GOZERO_MENU: menu = SOFTKEY_MENU_GO_ZERO; break;
    case KEY_HOMING_MENU: menu = SOFTKEY_MENU_HOMING; break;
    case KEY_SETZERO_MENU: menu = SOFTKEY_MENU_SET_ZERO; break;
    case KEY_STARTLINE_MENU: menu = SOFTKEY_MENU_START_LINE; break;
    case KEY_WCS_PAGE: menu = SOFTKEY_MENU_WCS; break;
    default: return false;
  }
  if (!Pressed(state) || !OnMain() || Busy()) return true;
  if (code == KEY_WCS_PAGE) MainScr_SetSubState(MAIN_SUB_COORD_TABLE);
  Softkey_SetMenu(menu, SOFTKEY_KEY_NONE);
  if (code == KEY_PROBE_MENU) MainScr_SetSubState(MAIN_SUB_SELECT_PAGE);
  return true;
}

// Page keys that programs post; some act on every state.
bool PageKey(int code, int state) {
  switch (code) {
    case KEY_MDI_PAGE:
      if (!Pressed(state) || Busy()) return true;
      App_ShowScreen(SCREEN_MAIN);
      MainScr_SetSubState(MAIN_SUB_LIST_PAGE);
      Softkey_SetMenu(SOFTKEY_MENU_MDI, SOFTKEY_KEY_NONE);
      return true;
    case KEY_MAIN_ACTIVATE:
      if (Pressed(state)) MainScr_SetSubState(MAIN_SUB_ACTIVATE);
      return true;
    case KEY_IO_PAGE:
      if (!Pressed(state)) return true;
      App_ShowScreen(SCREEN_MAIN);
      Softkey_SetMenu(SOFTKEY_MENU_IO, 0);
      MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
      return true;
    case KEY_STATION_PAGE:
      App_ShowScreen(SCREEN_MAIN);
      MainScr_SetPageKind(MAIN_PAGE_STATION);
      Softkey_SetMenu(SOFTKEY_MENU_IO, KEY_LIT_STATION);
      MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
      return true;
    case KEY_TEACH_PAGE:
      App_ShowScreen(SCREEN_MAIN);
      Softkey_SetMenu(SOFTKEY_MENU_TEACH_FILES, SOFTKEY_KEY_NONE);
      MainScr_SetSubState(MAIN_SUB_TEACH_FILES);
      return true;
    case KEY_OPTIONS:
      if (!OnMain()) return false;
      if (Pressed(state)) {
        MainScr_OpenChoice(MAIN_CHOICE_START_LINE);
        Softkey_SetMenu(SOFTKEY_MENU_MAIN, KEY_LIT_OPTIONS);
      }
      return true;
    default: return false;
  }
}

}  // namespace

bool MainScr_Key(int code, int state) { return ScreenKey(code) || MenuKey(code, state) || PageKey(code, state); }
