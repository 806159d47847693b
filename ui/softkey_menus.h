// The softkey menus by name: each menu's number (its row in the menu table,
// ui/softkeys.h) and its first label text, named once here. A header of
// names alone, so the screen table can name menus in the screens' places
// without the softkey bar (which asks the screen table for a menu's owner).
#pragma once

#include "core/machine/text_numbers.h"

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

inline constexpr int SOFTKEY_MENU_COUNT = 28;  // rows of the menu table
inline constexpr int SOFTKEY_KEY_NONE = -1;    // no key lit
