// The production screen's own keys and the program its page chooses for a
// cycle start (see main_page_keys.h).
#include "screens/production/main_page_keys.h"

#include <cstdio>
#include <cstring>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/control/jog_moves.h"
#include "core/control/manual_move.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/text_numbers.h"
#include "core/machine/run_log.h"
#include "platform/fmt.h"
#include "screens/production/homing.h"
#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/station_program.h"
#include "screens/production/work_list.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/machine_keys.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

// Turns key codes into actions of the production screen and picks the program a cycle start runs
// from the page shown. MainScr_Key offers a code to one group of keys after another until one
// returns true. True means the key is taken, even where its state, the screen shown or a busy
// machine kept it from acting. MainScr_StartProgram goes by the softkey menu and page, and writes
// a path only when the work list or the station page supplies one that fits.
constexpr int KEY_LIT_OPTIONS = 4;  // the sub-panel key of menus 1 and 2
constexpr int KEY_LIT_STATION = 2;  // the station key of menu 16
constexpr int OVERRIDE_STEP = 10;

bool Pressed(int state) { return state == KEY_STATE_PRESS; }
bool Busy() { return Machine_IsBusy() != 0; }
bool OnMain() { return gScreenIndex.load() == SCREEN_MAIN; }
// Axes beyond gAxisCount do not exist: keys for them do nothing.
bool AxisExists(int a) { return Axis_Valid(a); }

// The screen key acts on every state.
bool ScreenKey(int code) {
  if (code != KEY_SCREEN_MAIN) return false;
  App_ShowScreen(SCREEN_MAIN);
  MainScr_AxisRows();
  Softkey_SetMenu(SOFTKEY_MENU_MAIN, SOFTKEY_KEY_NONE);
  return true;
}

// Menu keys: press, screen shown, not busy (else the reason shows).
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
  // True with nothing done: the code belongs to this group, so no later group may act on it.
  if (!Pressed(state) || !OnMain()) return true;
  if (Busy()) {
    Alarm_RefuseBusy();
    return true;
  }
  if (code == KEY_WCS_PAGE) MainScr_SetSubState(MAIN_SUB_COORD_TABLE);
  Softkey_SetMenu(menu, SOFTKEY_KEY_NONE);
  if (code == KEY_PROBE_MENU) MainScr_SetSubState(MAIN_SUB_SELECT_PAGE);
  return true;
}

// Page keys that programs post; some act on every state.
bool PageKey(int code, int state) {
  switch (code) {
    case KEY_MDI_PAGE:
      if (!Pressed(state)) return true;
      if (Busy()) {
        Alarm_RefuseBusy();
        return true;
      }
      App_ShowScreen(SCREEN_MAIN);
      MainScr_SetSubState(MAIN_SUB_LIST_PAGE);
      Softkey_SetMenu(SOFTKEY_MENU_MDI, SOFTKEY_KEY_NONE);
      return true;
    case KEY_MAIN_ACTIVATE:
      if (Pressed(state)) MainScr_SetSubState(MAIN_SUB_ACTIVATE);
      return true;
    case KEY_IO_PAGE:
      // There is no busy test here, unlike for the MDI page, so the I/O page opens while the
      // machine is busy.
      if (!Pressed(state)) return true;
      App_ShowScreen(SCREEN_MAIN);
      Softkey_SetMenu(SOFTKEY_MENU_IO, 0);
      MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
      return true;
    case KEY_STATION_PAGE:
      App_ShowScreen(SCREEN_MAIN);
      // The page kind goes before the menu, since the panel of this softkey is chosen by the page
      // kind as well.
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
      // False rather than true: on another screen the key is not claimed and goes back to the
      // caller.
      if (!OnMain()) return false;
      if (Pressed(state)) {
        MainScr_OpenChoice(MAIN_CHOICE_START_LINE);
        Softkey_SetMenu(SOFTKEY_MENU_MAIN, KEY_LIT_OPTIONS);
      }
      return true;
    default: return false;
  }
}

// ---- overrides, quick-run slots and posted axis keys, on the machine keys' rules

bool OverrideKey(int code, int state) {
  // A held key keeps stepping the override, while the 100 percent keys act on the press alone.
  const bool again = state == KEY_STATE_PRESS || state == KEY_STATE_REPEAT;
  switch (code) {
    case KEY_FEED_100:
      if (OnMain() && Pressed(state)) MainScr_SetFeedOverride(100);
      return true;
    case KEY_FEED_UP:
    case KEY_FEED_DOWN:
      // The setter clamps the result: up from 115 asks for 125 and gives 120, down from 5 asks for
      // -5 and gives 0.
      if (OnMain() && again)
        MainScr_SetFeedOverride(gFeedOverride.load() + (code == KEY_FEED_UP ? OVERRIDE_STEP : -OVERRIDE_STEP));
      return true;
    case KEY_SPINDLE_100:
      if (OnMain() && Pressed(state)) MainScr_SetSpindleOverride(100);
      return true;
    case KEY_SPINDLE_UP:
    case KEY_SPINDLE_DOWN:
      // Same steps as the feed, but MainScr_SetSpindleOverride clamps at 150.
      if (OnMain() && again)
        MainScr_SetSpindleOverride(gSpindleOverride.load() + (code == KEY_SPINDLE_UP ? OVERRIDE_STEP : -OVERRIDE_STEP));
      return true;
    default: return false;
  }
}

void SlotKey(int slot, int state) {
  if (Busy()) {
    // Only the press raises the refusal, so repeat and release of the same key do not raise it
    // again.
    if (Pressed(state)) Alarm_RefuseBusy();
    return;
  }
  char path[QUICK_SLOT_SIZE];
  Fmt_CopyTo(path, sizeof path, MainScr_QuickSlot(slot));
  // Runs on every key state, and the state is handed on so that KeyCmd_CycleStart sees the release
  // as well as the press. A result other than 1 shows the box and starts nothing.
  if (RunLog_SelectProgram(path) == 1) {
    KeyCmd_CycleStart(state);
  } else {
    Popup_MessageBox(TEXT_SLOT_EMPTY, 0);
  }
}

// Homing, go-to-zero, offset moves and work zeros; single-axis keys for a
// missing axis do nothing (homing axis gAxisCount would mean all axes).
bool PostedAxisKey(int code) {
  if (code == KEY_HOME_ALL) {
    Homing_RunAxis(gAxisCount.load());
    return true;
  }
  // The codes are consecutive, so the distance from KEY_HOME_AXIS1 is the axis index from 0: the
  // third key is axis 2.
  if (code >= KEY_HOME_AXIS1 && code <= KEY_HOME_AXIS5) {
    if (AxisExists(code - KEY_HOME_AXIS1)) Homing_RunAxis(code - KEY_HOME_AXIS1);
    return true;
  }
  // Read after the homing keys, which are passed on without a busy test here. The keys below do
  // nothing while busy, and raise no alarm, but still count as taken.
  const bool busy = Busy();
  if (code == KEY_GOTO_ZERO) {
    if (!busy) Homing_GoToZero(gAxisCount.load());
    return true;
  }
  if (code >= KEY_OFFSET_MOVE1 && code <= KEY_OFFSET_MOVE5) {
    if (!busy && AxisExists(code - KEY_OFFSET_MOVE1)) Jog_RequestAxisMove(code - KEY_OFFSET_MOVE1, 0.0, 1);
    return true;
  }
  if (code == KEY_SETZERO_ALL) {
    if (!busy) Homing_SetWorkZeroAll(gAxisCount.load());
    return true;
  }
  if (code >= KEY_SETZERO_AXIS1 && code <= KEY_SETZERO_AXIS5) {
    if (!busy && AxisExists(code - KEY_SETZERO_AXIS1)) Jog_SetAxisWorkZero(code - KEY_SETZERO_AXIS1, 0.0, 1);
    return true;
  }
  return false;
}

// ---- the program a cycle start runs

// A chosen path that gProgramPath cannot hold whole is refused, never cut.
bool Fits(const char* path, size_t bufferSize) {
  // The bounded length must stay below PATH_TEXT_SIZE, which leaves room for the terminating zero.
  if (strnlen(path, bufferSize) < PATH_TEXT_SIZE) return true;
  std::printf("cycle start: program path too long: %.60s...\n", path);
  std::fflush(stdout);
  return false;
}

}  // namespace

// The chain stops at the first group that returns true, so one code is never acted on by two
// groups.
bool MainScr_Key(int code, int state) {
  if (code >= KEY_SLOT1 && code <= KEY_SLOT4) {
    SlotKey(code - KEY_SLOT1, state);
    return true;
  }
  return ScreenKey(code) || MenuKey(code, state) || PageKey(code, state) || OverrideKey(code, state) ||
         PostedAxisKey(code);
}

// The path is built in a local buffer and copied to chosen only after Fits has accepted it, so a
// refused start leaves the caller's path as it was.
int MainScr_StartProgram(char* chosen, size_t size) {
  // One buffer serves both sources, so it must be at least as large as the station path needs.
  static_assert(WORKLIST_PATH_BUFFER_SIZE >= STATION_PATH_BUFFER_SIZE);
  static_assert(SCREEN_START_PATH_SIZE >= WORKLIST_PATH_BUFFER_SIZE);
  const int menu = Softkey_GetMenu();
  char buffer[WORKLIST_PATH_BUFFER_SIZE] = {};
  if (menu == SOFTKEY_MENU_WORKLIST) {
    if (WorkList_Next(buffer, 0) != 1) return SCREEN_START_CHOSEN;  // no runnable row: the selected program
    // Ends the text at the buffer's last byte, whatever was written, before it is read as a
    // string.
    buffer[sizeof buffer - 1] = '\0';
    if (!Fits(buffer, sizeof buffer)) return SCREEN_START_REFUSED;
    Fmt_CopyTo(chosen, size, buffer);
    // Set only after the path is accepted; a refused path does not mark the work list as running.
    gWorkListRunning = 1;
    return SCREEN_START_CHOSEN;
  }
  if (menu == SOFTKEY_MENU_IO && Softkey_GetSelected() == 2 && MainScr_GetPageKind() == MAIN_PAGE_STATION) {
    // Success is 0 here, while WorkList_Next reports it with 1.
    if (Station_Compose(buffer) != 0) return SCREEN_START_REFUSED;
    buffer[STATION_PATH_BUFFER_SIZE - 1] = '\0';
    if (!Fits(buffer, STATION_PATH_BUFFER_SIZE)) return SCREEN_START_REFUSED;
    Fmt_CopyTo(chosen, size, buffer);
    return SCREEN_START_CHOSEN;
  }
  return SCREEN_START_NONE;
}
