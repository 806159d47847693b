// The screens as ui/ reaches them: each screen registers one table of its
// calls when its window is made, and the screen switch, the main loop, the
// softkey bar and the key dispatcher look a screen's calls up by its number,
// so ui/ needs no screen's header for them. A null call, or a request of -1,
// is none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/machine/machine_state.h"  // ModeChange
#include "platform/kit/GUI.h"  // GUI_COLOR
#include "ui/softkey_menus.h"

// A screen's place among the others, fixed for the program's life: each
// screen's header holds its own, which its registration and the tests'
// fakes of it both use.
struct ScreenPlace {
  // The softkey menu the switch selects for it, with that key lit (-1
  // none); with onEntry only a switch from another screen selects it, a
  // switch while shown keeps the bar as it stands.
  int menu = -1;
  int menuKey = SOFTKEY_KEY_NONE;
  bool onEntry = false;
  // A switch from another screen starts the handwheel count from 0 (its
  // focus from its first field).
  bool wheelFromZero = false;
  // Its key in the screen choice (menu 0), whose label is also its title
  // in the status bar; -1 none, and the title before stays.
  int choiceKey = -1;
  // The softkey menus whose selection it is told of (menuShown), a bit per
  // menu.
  uint32_t ownMenus = 0;
  // The screen the next-screen key leads to from it; -1: it stays.
  int nextScreen = -1;
  // A key code that accepts an open message box as Enter does while it is
  // shown; 0 none.
  int boxAcceptKey = 0;
  // The home screen, where the machine is run (one screen's place says so):
  // Escape without a request of its own leads back to it, its keys are read
  // through the production panel's map, the pause and jog-speed keys act
  // while it is shown, and a cycle start there or in the program editor runs
  // the program its page chooses (startProgram).
  bool home = false;
  // The screen choice (its menu-0 cell or its panel key) does nothing,
  // silently, while the machine is busy.
  bool idleOnly = false;
  // The softkey menu the screen choice selects, no key lit, while it is
  // shown already; -1: the choice shows it again.
  int shownMenu = -1;
  // The panel's screen key that chooses it as its menu-0 cell does; 0 none
  // (a screen's key that does more is its own, taken by its key call).
  int screenKey = 0;
  // While this softkey menu is selected, shown or not, it takes a line the
  // code reader sent (scanRequest); -1: while it is shown.
  int scanMenu = -1;
};
static_assert(SOFTKEY_MENU_COUNT <= 32, "ScreenPlace::ownMenus holds a bit per menu");

// The bit of softkey menu m in ScreenPlace::ownMenus; menus first..last.
constexpr uint32_t ScreenMenuBit(int m) { return uint32_t{1} << m; }
constexpr uint32_t ScreenMenuBits(int first, int last) {
  uint32_t bits = 0;
  for (int m = first; m <= last; ++m) bits |= ScreenMenuBit(m);
  return bits;
}

struct ScreenCalls {
  ScreenPlace place{};
  void (*entered)() = nullptr;           // shown from another screen: before it is named the shown one
  void (*setSubState)(int s) = nullptr;  // a request for its next update (the arrows: 1 to 4)
  void (*update)() = nullptr;            // once per pass while shown and no pop-up is open
  void (*everyPass)() = nullptr;         // once per pass while shown, pop-up or not
  // A key no rule of the dispatcher's own takes (its screen, page, menu and
  // storage keys), offered to every screen in screen order whichever screen
  // is shown; true when the screen took it.
  bool (*key)(int code, int state) = nullptr;
  // The screen chosen from the screen choice (its softkey or panel key),
  // before it is named the shown one: the file manager opens the current
  // program's storage and folder.
  void (*chosen)() = nullptr;
  // Softkey menu m, one of the screen's own, was just selected.
  void (*menuShown)(int m) = nullptr;
  // The main loop's pass, for every made screen whether shown or not: the
  // values its window always shows (once per pass, before the run display),
  // and their caches back to empty (MainLoop_Reset).
  void (*passValues)() = nullptr;
  void (*passReset)() = nullptr;
  // The run display's message line, on a screen that has one: its colours,
  // and its text unless null.
  void (*message)(const char* text, GUI_COLOR textColour, GUI_COLOR bk) = nullptr;
  // A manual mode was chosen (the jog mode key, the handwheel selector, the
  // end of a handwheel-guided run), heard through Screen_ModeChanged on
  // the choosing thread, the GUI's or the control loop's: it posts any
  // window work to the GUI thread.
  void (*jogModeChanged)() = nullptr;
  // The request that takes a line the code reader sent over the serial
  // port (parameter 283 = 1), -1 none.
  int (*scanRequest)() = nullptr;
  // A line received on the serial port while shown (parameter 283 = 2).
  void (*serialLine)(const char* line) = nullptr;
  // The program a cycle start runs, as the screen's page chooses it: path
  // (size bytes, holding the selected program) rewritten, and
  // SCREEN_START_CHOSEN to run it, SCREEN_START_REFUSED to start nothing,
  // SCREEN_START_NONE when the page chooses none.
  int (*startProgram)(char* path, size_t size) = nullptr;
  int enterRequest = -1;                 // the request Enter makes
  int escapeRequest = -1;                // the request Escape makes; -1: back to the production screen
  int showRequest = -1;                  // the request that shows it when chosen from a key or softkey
  int startRequest = -1;                 // the request a cycle start makes while shown and starting nothing
  // The next-screen key leaves it for place.nextScreen, which is named the
  // shown one already: the parameter screen commits its edits.
  void (*leaving)() = nullptr;
};

inline constexpr int SCREEN_START_NONE = -1;
inline constexpr int SCREEN_START_REFUSED = 0;
inline constexpr int SCREEN_START_CHOSEN = 1;
// Bytes of the path a page chooses: more than a program path holds, so a
// longer one arrives whole and is refused rather than cut.
inline constexpr size_t SCREEN_START_PATH_SIZE = 256;

// Screen n's calls (a number outside 0..6 is ignored). GUI thread.
void Screen_Register(int n, const ScreenCalls& calls);
// Screen n's calls; all none for a number outside or a screen not made.
const ScreenCalls& Screen_Calls(int n);
// The observer of the machine mode's owner (MachineState_OnModeChange) that
// start-up registers: a change that chose the manual mode makes every made
// screen's jogModeChanged call; other changes nothing. Any thread that asks
// for a mode; the table is complete before the machine threads start.
void Screen_ModeChanged(const ModeChange& change);

// The screen that owns softkey menu m (its place's ownMenus), -1 none.
int Screen_MenuOwner(int m);
// The home screen (its place's home), -1 none made.
int Screen_Home();
// The screen whose key in the screen choice is key (its place's
// choiceKey), -1 none.
int Screen_ForChoiceKey(int key);

// The program editor, which opens in the editor pop-up over the file
// manager's window: its status row as the key dispatcher and the main loop
// reach it. The file manager registers it with its window.
struct EditorCalls {
  void (*showLineCol)() = nullptr;       // line and column texts (only while the editor is open)
  void (*showShift)(int on) = nullptr;   // the shift text for the shift state
  void (*showInsertMode)() = nullptr;    // INS/OVR after the edit toggled its mode
  void (*followRun)(int line) = nullptr; // a running program's line, read-only (editor open, machine busy)
};
void Screen_RegisterEditor(const EditorCalls& calls);
const EditorCalls& Screen_Editor();
