// The navigation side of the key handler: arrows, Enter, Escape, Shift and
// Insert, the screen, page and menu keys, the softkeys and the screenshot
// key. Machine keys go on to machine_keys.cpp.
#include "ui/key_commands.h"

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/text_numbers.h"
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

int Popup() { return Popup_Kind(); }
int Screen() { return gScreenIndex.load(); }
bool Pressed(int state) { return state == KEY_STATE_PRESS; }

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
  if (const auto show = Screen_Editor().showLineCol) show();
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
  else if (const int home = Screen_Home(); home >= 0 && screen != home)
    App_ShowScreen(home);  // the parameter screen's edits stay uncommitted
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
  if (const auto show = Screen_Editor().showShift; show && Popup() == POPUP_EDITOR) show(on);
}

// The next-screen key leads on from the shown screen to the next in its
// place. The next one is named the shown one before the shown one leaves
// (the parameter screen commits its edits) and then chosen, or shown at
// once when it has no show request of its own (the production screen).
void NextScreen() {
  const ScreenCalls& shown = Screen_Calls(Screen());
  const int next = shown.place.nextScreen;
  if (next < 0) return;
  if (shown.leaving != nullptr) {
    App_NameShownScreen(next);
    shown.leaving();
  }
  if (Screen_Calls(next).showRequest >= 0)
    Screen_Choose(next);
  else
    App_ShowScreen(next);
}

// A panel screen key chooses the screen whose place names it as its menu-0
// cell does, on every state (the choice keeps the screen's busy rule); a
// screen key that does more is the screen's own (its key call).
bool ScreenKey(int code) {
  if (code == 0) return false;
  for (int n = 0; n < SCREEN_COUNT; ++n) {
    const ScreenPlace& place = Screen_Calls(n).place;
    if (place.screenKey == code) {
      Softkey_ChooseScreen(place.choiceKey);
      return true;
    }
  }
  return false;
}

// The screens' own keys (their page, menu and storage keys), offered to
// each screen in turn whichever is shown. The options key is taken by the
// shown screen's call or by none.
bool OwnKey(int code, int state) {
  for (int n = 0; n < SCREEN_COUNT; ++n) {
    if (const auto key = Screen_Calls(n).key; key && key(code, state)) return true;
  }
  return code == KEY_OPTIONS;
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
      if (const auto show = Screen_Editor().showInsertMode; show && Popup() == POPUP_EDITOR) show();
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
    if (!Pressed(state)) return;
    if (const std::string failed = Bmp_SaveScreenshot(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT); !failed.empty())
      Popup_FailureBox(TEXT_NOT_WRITTEN, failed);
    return;
  }
  if (ScreenKey(code) || OwnKey(code, state) || SoftKey(code, state)) return;
  KeyCmd_MachineKey(code, state);
}
