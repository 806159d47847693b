// The softkey bar: six labelled keys between a previous-page and a
// next-page button, and the table of softkey menus whose cells the keys run.
#pragma once

#include <array>
#include <atomic>

#include "core/control/jog.h"  // Machine_IsBusy
#include "core/machine/text_numbers.h"
#include "platform/kit/WM.h"

// The softkey menus, each named once: the index into gSoftkeyMenus.
enum SoftkeyMenuNumber : int {
  SOFTKEY_MENU_SCREENS = 0,        // the screen choice
  SOFTKEY_MENU_MAIN = 1,           // the production screen's pages
  SOFTKEY_MENU_FILES = 2,          // the file manager
  SOFTKEY_MENU_EDITOR = 3,         // the program editor
  SOFTKEY_MENU_PARAMS = 7,         // the parameter screen
  SOFTKEY_MENU_PORTS = 8,          // the I/O port screen
  SOFTKEY_MENU_TEACH_IN = 9,       // teach-in recording in the editor
  SOFTKEY_MENU_PROBE = 11,         // production pages from here on
  SOFTKEY_MENU_GO_ZERO = 12,
  SOFTKEY_MENU_HOMING = 13,
  SOFTKEY_MENU_SET_ZERO = 14,
  SOFTKEY_MENU_START_LINE = 15,
  SOFTKEY_MENU_IO = 16,            // the I/O and key pages
  SOFTKEY_MENU_WCS = 17,           // the work-coordinate table
  SOFTKEY_MENU_CENTRE2 = 18,       // centre from two points per axis
  SOFTKEY_MENU_CENTRE3 = 19,       // centre from three points
  SOFTKEY_MENU_MDI = 20,
  SOFTKEY_MENU_SYSTEM = 21,        // the system screen
  SOFTKEY_MENU_HISTORY = 22,       // the processing history page
  SOFTKEY_MENU_WORKLIST = 23,
  SOFTKEY_MENU_TEACH_FILES = 24,
  SOFTKEY_MENU_TEACH_STEPS = 25,
  SOFTKEY_MENU_TEACH_PARAMS = 26,  // an instruction's values
  SOFTKEY_MENU_TEACH_PARAMS2 = 27, // the teach panel's values
};

// Each menu's first label text: cell i of a menu is labelled by language
// text base + i. Each base is named once, here, and two menus name one base
// only where they show the same labels: menus 4 and 10, never selected,
// share one, and menu 6, never selected either, shows the MDI lines'. The
// screen choice's labels are the screens' titles too.
enum SoftkeyTextBase : int {
  SOFTKEY_TEXT_SCREENS = TEXT_SCREEN_TITLE_FIRST,
  SOFTKEY_TEXT_MAIN = 312,
  SOFTKEY_TEXT_FILES = 324,               // until start-up chooses by the board variant
  SOFTKEY_TEXT_FILES_LATER_BOARD = 572,   // the file manager's on the D and E boards
  SOFTKEY_TEXT_EDITOR = 336,
  SOFTKEY_TEXT_SPARE = 348,               // menus 4 and 10
  SOFTKEY_TEXT_SPARE2 = 360,              // menu 5
  SOFTKEY_TEXT_PARAMS = 384,
  SOFTKEY_TEXT_PORTS = 396,
  SOFTKEY_TEXT_TEACH_IN = 408,
  SOFTKEY_TEXT_PROBE = 468,
  SOFTKEY_TEXT_GO_ZERO = 432,
  SOFTKEY_TEXT_HOMING = 420,
  SOFTKEY_TEXT_SET_ZERO = 444,
  SOFTKEY_TEXT_START_LINE = 456,
  SOFTKEY_TEXT_IO = 480,
  SOFTKEY_TEXT_WCS = 500,
  SOFTKEY_TEXT_CENTRE2 = 512,
  SOFTKEY_TEXT_CENTRE3 = 524,
  SOFTKEY_TEXT_MDI = 372,                 // menus 20 and 6
  SOFTKEY_TEXT_SYSTEM = 536,
  SOFTKEY_TEXT_HISTORY = 548,
  SOFTKEY_TEXT_WORKLIST = 560,
  SOFTKEY_TEXT_TEACH_FILES = 584,
  SOFTKEY_TEXT_TEACH_STEPS = 596,
  SOFTKEY_TEXT_TEACH_PARAMS = 628,
  SOFTKEY_TEXT_TEACH_PARAMS2 = 640,
};

// Number of the softkey menu shown. Any thread (a plain read).
int Softkey_GetMenu();

inline constexpr int SOFTKEY_KEY_NONE = -1;      // no key lit

// Lit key of the shown menu, SOFTKEY_KEY_NONE for none. Any thread.
int Softkey_GetSelected();
// Shows menu m with key k lit (SOFTKEY_KEY_NONE: none). GUI thread.
void Softkey_SetMenu(int menu, int selected);
// Runs the action of key n (0..5) of the shown page for a state above 0.
// GUI thread.
void Softkey_Dispatch(int n, int state);
// Flips between the two pages of the shown menu; a flag of 0 does nothing.
void Softkey_TogglePage(int flag);

// ---- The menu table: each menu's first label text and its cells' actions.
// Menu 0's cells are ui's own (softkey_actions.h); each screen registers the
// cells of its own menus when its window is made.
inline constexpr int SOFTKEY_MENU_COUNT = 28;
inline constexpr int SOFTKEY_KEYS = 6;    // keys on the bar
inline constexpr int SOFTKEY_CELLS = 12;  // two pages of six
// An action gets its cell index (page x 6 + key); a null cell does nothing.
using SoftkeyAction = void (*)(int index);
using SoftkeyCells = std::array<SoftkeyAction, SOFTKEY_CELLS>;
struct SoftkeyMenu {
  int textBase;  // label of cell i: language text textBase + i
  SoftkeyCells cells;
};
extern std::array<SoftkeyMenu, SOFTKEY_MENU_COUNT> gSoftkeyMenus;
// The cells of menu m (a number outside the table is ignored). GUI thread,
// or while the program loads (the tests' screen fakes).
void Softkey_SetCells(int menu, const SoftkeyCells& cells);
// The idle-only guard of a cell: action F does nothing, silently, while the
// machine is busy.
template <SoftkeyAction F>
void Softkey_WhenIdle(int index) {
  if (Machine_IsBusy() == 0) F(index);
}

// Bar state: -1 before start-up selects menu 0. Written by the GUI thread;
// the menu is read by the program-run thread too.
extern std::atomic<int> gSoftkeyMenu;
extern std::atomic<int> gSoftkeyPage;      // 0 or 1
extern std::atomic<int> gSoftkeySelected;  // 0..11, -1 none

// ---- The bar's widgets.
inline constexpr int SOFTKEY_ID_FIRST = 368;  // keys 368..373
inline constexpr int SOFTKEY_ID_PREV = 374;
inline constexpr int SOFTKEY_ID_NEXT = 375;
// Handles kept here: the pop-ups' choice buttons repeat these ids.
extern std::array<WM_HWIN, SOFTKEY_KEYS> gSoftkeyButtons;
extern WM_HWIN gSoftkeyPrev;
extern WM_HWIN gSoftkeyNext;
// Makes the eight buttons on the desktop. GUI thread, at start-up.
void Softkey_CreateBar();
// Label of key n (0..5) set directly. GUI thread.
void Softkey_SetText(int n, const char* text);
// Text base of menu m (the file manager's menu follows the board variant).
void Softkey_SetTextBase(int menu, int base);
