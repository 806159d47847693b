// The navigation side of the key handler: arrows, Enter, Escape, Shift and
// Insert, the screen, page and menu keys, the softkeys and the screenshot
// key. Machine keys go on to machine_keys.cpp.
#include "ui/key_commands.h"

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/param_exchange.h"
#include "core/motion/param_push.h"
#include "screens/management/file_manager.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/program_editor.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "screens/production/main_screen.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_maps.h"
#include "ui/machine_keys.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/screenshot.h"
#include "ui/softkey_actions.h"
#include "ui/softkeys.h"

namespace {

constexpr int STATUS_FLAG_SHIFT = 90;  // the shift lamp
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 600;

// Softkey menus the menu keys choose.
constexpr int MENU_MAIN = 0;
constexpr int MENU_MAIN_SUB = 1;
constexpr int MENU_PROBE = 11;
constexpr int MENU_GOZERO = 12;
constexpr int MENU_HOMING = 13;
constexpr int MENU_SETZERO = 14;
constexpr int MENU_STARTLINE = 15;
constexpr int MENU_WCS = 17;
constexpr int MENU_MDI = 20;
constexpr int MENU_TEACH = 24;
constexpr int KEY_LIT_OPTIONS = 4;  // the sub-panel key of menus 1 and 2
constexpr int KEY_LIT_STATION = 2;  // the station key of menu 16
constexpr int KEY_LIT_MESSAGES = 4; // the Messages key of menu 0

int Popup() { return gPopupKind.load(); }
int Screen() { return gScreenIndex.load(); }
bool Pressed(int state) { return state == KEY_STATE_PRESS; }
bool Busy() { return Machine_IsBusy() != 0; }
bool OnMain() { return Screen() == SCREEN_MAIN; }

// A request for the shown screen's next update; none with no screen shown.
void SetScreenSubState(int s) {
  if (const auto set = Screen_Calls(Screen()).setSubState) set(s);
}

// Left 1, Right 2, Up 3, Down 4: the sub-states every screen and the choice
// list take for the arrows.
int Direction(int code) {
  switch (code) {
    case GUI_KEY_LEFT: return 1;
    case GUI_KEY_RIGHT: return 2;
    case GUI_KEY_UP: return 3;
    default: return 4;
  }
}

void Arrow(int code, int state) {
  if (state == KEY_STATE_RELEASE) return;
  Editor_ShowLineCol();
  const int popup = Popup();
  if (popup == POPUP_CHOICE) {
    Popup_SetChoiceState(Direction(code));
    return;
  }
  if (popup != POPUP_NONE) return;  // the focused edit has moved its cursor
  SetScreenSubState(Direction(code));
}

// Enter (accept) or Escape (cancel) of the open pop-up; false with none.
bool PopupEnterEscape(bool enter) {
  const int s = enter ? POPUP_ACCEPT : POPUP_CANCEL;
  switch (Popup()) {
    case POPUP_NUMBER: Popup_SetNumberState(s); return true;
    case POPUP_CHOICE: Popup_SetChoiceState(s); return true;
    case POPUP_EDITOR:
      if (!enter) Popup_SetEditorState(s);  // the editor takes Enter as a line break
      return true;
    case POPUP_TEXT: Popup_SetTextState(s); return true;
    default: return false;
  }
}

void Escape() {
  if (PopupEnterEscape(false)) return;
  const int screen = Screen();
  if (screen < 0 || screen >= SCREEN_COUNT) return;
  if (const int request = Screen_Calls(screen).escapeRequest; request >= 0)
    SetScreenSubState(request);
  else if (screen != SCREEN_MAIN)
    App_ShowScreen(SCREEN_MAIN);  // the parameter screen's edits stay uncommitted
}

void Enter() {
  if (PopupEnterEscape(true)) return;
  if (const int request = Screen_Calls(Screen()).enterRequest; request >= 0) SetScreenSubState(request);
}

// A keypad layout of 2 also goes back to 0; the lamp follows every state.
void Shift(int state) {
  if (Pressed(state)) gKeyShift = gKeyShift.load() == 0 ? 1 : 0;
  const int on = gKeyShift.load() == 1 ? 1 : 0;
  Status_SetBit(STATUS_FLAG_SHIFT, on);
  if (Popup() == POPUP_EDITOR) Editor_ShowShift(on);
}

// The three forward steps set gScreenIndex; the target screen shows itself
// when its enter request runs.
void NextScreen() {
  switch (Screen()) {
    case SCREEN_MAIN:
      gScreenIndex = SCREEN_FILES;
      FileMgr_SetSubState(FILES_SUB_ENTER);
      break;
    case SCREEN_FILES:
      gScreenIndex = SCREEN_PARAMS;
      ParamScr_SetSubState(PARAMS_SUB_ENTER);
      break;
    case SCREEN_PARAMS:
      gScreenIndex = SCREEN_MESSAGES;
      Param_CommitEdits();
      Card_ApplyParameters();
      MsgScr_SetSubState(MESSAGES_SUB_ENTER);
      // The message screen's entry shows it only after gScreenIndex already
      // names it, and the switch then keeps the softkey menu: choose menu 0
      // here, as its Messages softkey does, or the Parameters keys stay.
      Softkey_SetMenu(MENU_MAIN, KEY_LIT_MESSAGES);
      break;
    case SCREEN_PORTS:
    case SCREEN_TRAIL:
    case SCREEN_MESSAGES: App_ShowScreen(SCREEN_MAIN); break;
    default: break;  // the system screen stays
  }
}

// Screen keys act on every state, the menu-0 softkey actions keep their
// own busy rules.
bool ScreenKey(int code) {
  switch (code) {
    case KEY_SCREEN_MAIN:
      App_ShowScreen(SCREEN_MAIN);
      MainScr_AxisRows();
      Softkey_SetMenu(MENU_MAIN_SUB, SOFTKEY_KEY_NONE);
      return true;
    case KEY_SCREEN_FILES: Softkey_GoFiles(0); return true;
    case KEY_SCREEN_PARAMS: Softkey_GoParams(0); return true;
    case KEY_SCREEN_PORTS: Softkey_GoPorts(0); return true;
    case KEY_SCREEN_MESSAGES: Softkey_GoMessages(0); return true;
    case KEY_SCREEN_SYSTEM: Softkey_GoSystem(0); return true;
    default: return false;
  }
}

bool StorageKey(int code, int state) {
  int request = 0;
  switch (code) {
    case KEY_FILES_LOCAL: request = FILES_SUB_LOCAL; break;
    case KEY_FILES_USB: request = FILES_SUB_USB; break;
    case KEY_FILES_SHARE: request = FILES_SUB_SHARE; break;
    default: return false;
  }
  if (!Pressed(state)) return true;
  if (Screen() == SCREEN_FILES) {
    FileMgr_SetSubState(request);
  } else if (code == KEY_FILES_USB) {
    Softkey_GoFiles(0);
    FileMgr_SetSubState(FILES_SUB_USB);
  }
  return true;
}

// Menu keys of the production screen: press, screen shown, not busy.
bool MainMenuKey(int code, int state) {
  int menu = 0;
  switch (code) {
    case KEY_PROBE_MENU: menu = MENU_PROBE; break;
    case KEY_GOZERO_MENU: menu = MENU_GOZERO; break;
    case KEY_HOMING_MENU: menu = MENU_HOMING; break;
    case KEY_SETZERO_MENU: menu = MENU_SETZERO; break;
    case KEY_STARTLINE_MENU: menu = MENU_STARTLINE; break;
    case KEY_WCS_PAGE: menu = MENU_WCS; break;
    default: return false;
  }
  if (!Pressed(state) || !OnMain() || Busy()) return true;
  if (code == KEY_WCS_PAGE) MainScr_SetSubState(MAIN_SUB_COORD_TABLE);
  Softkey_SetMenu(menu, SOFTKEY_KEY_NONE);
  if (code == KEY_PROBE_MENU) MainScr_SetSubState(MAIN_SUB_SELECT_PAGE);
  return true;
}

void Options() {
  if (Screen() == SCREEN_MAIN) {
    MainScr_OpenChoice(MAIN_CHOICE_START_LINE);
    Softkey_SetMenu(MENU_MAIN_SUB, KEY_LIT_OPTIONS);
  } else if (Screen() == SCREEN_FILES) {
    Softkey_SetMenu(SOFTKEY_MENU_FILES, KEY_LIT_OPTIONS);
    FileMgr_SetSubState(FILES_SUB_MENU);
  }
}

// Page keys that programs post; some act on every state.
bool PageKey(int code, int state) {
  switch (code) {
    case KEY_MDI_PAGE:
      if (!Pressed(state) || Busy()) return true;
      App_ShowScreen(SCREEN_MAIN);
      MainScr_SetSubState(MAIN_SUB_LIST_PAGE);
      Softkey_SetMenu(MENU_MDI, SOFTKEY_KEY_NONE);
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
      Softkey_SetMenu(MENU_TEACH, SOFTKEY_KEY_NONE);
      MainScr_SetSubState(MAIN_SUB_TEACH_FILES);
      return true;
    case KEY_OPTIONS:
      if (Pressed(state)) Options();
      return true;
    default: return false;
  }
}

bool SoftKey(int code, int state) {
  if (code >= KEY_SOFT1 && code <= KEY_SOFT6) {
    if (Pressed(state)) Softkey_Dispatch(code - KEY_SOFT1, state);
    return true;
  }
  if (code == KEY_SOFT_PAGE) {
    if (Pressed(state)) Softkey_TogglePage(1);
    return true;
  }
  return false;
}

// Control codes; false for those the widgets alone act on.
bool ControlKey(int code, int state) {
  switch (code) {
    case GUI_KEY_LEFT:
    case GUI_KEY_RIGHT:
    case GUI_KEY_UP:
    case GUI_KEY_DOWN: Arrow(code, state); return true;
    case GUI_KEY_ENTER:
      if (Pressed(state)) Enter();
      return true;
    case GUI_KEY_ESCAPE:
      if (Pressed(state)) Escape();
      return true;
    case GUI_KEY_SHIFT: Shift(state); return true;
    case GUI_KEY_INSERT:
      if (Popup() == POPUP_EDITOR) Editor_ShowInsertMode();
      return true;
    default: return false;
  }
}

}  // namespace

void KeyCmd_Dispatch(int code, int state) {
  if (ControlKey(code, state)) return;
  if (code == KEY_NEXT_SCREEN) {
    if (Pressed(state)) NextScreen();
    return;
  }
  if (code == KEY_SCREENSHOT) {
    if (Pressed(state)) Bmp_SaveScreenshot(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    return;
  }
  if (ScreenKey(code) || StorageKey(code, state) || MainMenuKey(code, state) || PageKey(code, state) ||
      SoftKey(code, state))
    return;
  KeyCmd_MachineKey(code, state);
}
