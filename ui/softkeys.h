// The softkey bar: six labelled keys between a previous-page and a
// next-page button, and the table of softkey menus whose cells the keys run.
#pragma once

#include <array>
#include <atomic>

#include "core/control/jog.h"  // Machine_IsBusy
#include "platform/kit/WM.h"
#include "ui/softkey_menus.h"

// Number of the softkey menu shown. Any thread (a plain read).
int Softkey_GetMenu();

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
