// The key maps (see key_maps.h): one table for panel keys and one for
// keyboard keys, a column per map, with the editor and text variants for the
// letter and number blocks and the shifted keyboard characters.
#include "ui/key_maps.h"

#include <array>
#include <cstddef>

#include "ui/KeyCodes.h"
#include "ui/popup.h"
#include "ui/screen_table.h"

namespace {

enum KeyMapId : int { MAP_PRODUCTION, MAP_SCREENS, MAP_NUMBER, MAP_CHOICE, MAP_EDITOR, MAP_TEXT, MAP_COUNT, MAP_NONE };

using MapColumns = std::array<int, MAP_COUNT>;
struct KeyRow {
  int key;
  MapColumns code;
};

constexpr int PANEL_TYPE_DRIVER = 3;
constexpr int INPUT_MODE_CODE_READER = 2;

// Short names keep the table rows on one line each.
constexpr int __ = KEY_DROPPED;
constexpr int ESC = GUI_KEY_ESCAPE, ENT = GUI_KEY_ENTER, BS = GUI_KEY_BACKSPACE, SHF = GUI_KEY_SHIFT;
constexpr int LFT = GUI_KEY_LEFT, RGT = GUI_KEY_RIGHT, UP = GUI_KEY_UP, DN = GUI_KEY_DOWN;
constexpr int PGU = GUI_KEY_PGUP, PGD = GUI_KEY_PGDOWN, HOM = GUI_KEY_HOME, END = GUI_KEY_END;
constexpr int INS = GUI_KEY_INSERT, DEL = GUI_KEY_DELETE;
constexpr int J1P = Key_JogPlus(1), J1M = Key_JogMinus(1), J2P = Key_JogPlus(2), J2M = Key_JogMinus(2);
constexpr int J3P = Key_JogPlus(3), J3M = Key_JogMinus(3), J4P = Key_JogPlus(4), J4M = Key_JogMinus(4);
constexpr int J5P = Key_JogPlus(5), J5M = Key_JogMinus(5);

constexpr MapColumns All(int code) { return {code, code, code, code, code, code}; }
constexpr MapColumns EditText(int editor, int text) { return {__, __, __, __, editor, text}; }
constexpr MapColumns Editing(int c) { return EditText(c, c); }
constexpr MapColumns ProdOnly(int code) { return {code, __, __, __, __, __}; }

// Panel keys: production, screens 1-6, number, choice, editor, text (shift
// 0, side panel 0; the variants below take precedence in editor and text).
constexpr KeyRow kPanelRows[] = {
    {0, All(ESC)},
    {1, {KEY_SCREEN_MAIN, KEY_SCREEN_MAIN, __, __, __, __}},
    {2, {__, KEY_FILES_LOCAL, __, __, 'O', 'O'}},
    {3, Editing('X')},
    {4, Editing('M')},
    {5, Editing('F')},
    {6, ProdOnly(KEY_FEED_DOWN)},
    {7, {KEY_CYCLE_START, KEY_CYCLE_START, __, __, KEY_CYCLE_START, __}},
    {8, {KEY_SOFT1, KEY_SOFT1, __, __, KEY_SOFT1, __}},
    {9, {KEY_SCREEN_FILES, KEY_SCREEN_FILES, __, __, __, __}},
    {10, {__, KEY_FILES_USB, __, __, 'N', 'N'}},
    {11, Editing('Y')},
    {12, Editing('S')},
    {13, Editing('H')},
    {14, ProdOnly(KEY_FEED_100)},
    {15, ProdOnly(KEY_STARTLINE_MENU)},
    {16, {KEY_SOFT2, KEY_SOFT2, __, __, KEY_SOFT2, __}},
    {17, {KEY_SCREEN_PARAMS, KEY_SCREEN_PARAMS, __, __, __, __}},
    {18, {__, KEY_FILES_SHARE, __, __, 'G', 'G'}},
    {19, Editing('Z')},
    {20, Editing('T')},
    {21, Editing('D')},
    {22, ProdOnly(KEY_FEED_UP)},
    {23, ProdOnly(KEY_PAUSE)},
    {24, {KEY_SOFT3, KEY_SOFT3, __, __, KEY_SOFT3, __}},
    {25, {KEY_SCREEN_PORTS, KEY_SCREEN_PORTS, __, __, __, __}},
    {26, {J4P, __, '7', J4P, '7', '7'}},
    {27, {J1M, __, '4', J1M, '4', '4'}},
    {28, {J3M, __, '1', J3M, '1', '1'}},
    {29, {J5M, __, '-', __, '-', '-'}},
    {30, ProdOnly(KEY_SPINDLE_DOWN)},
    {31, ProdOnly(KEY_M3)},
    {32, {KEY_SOFT4, KEY_SOFT4, __, __, KEY_SOFT4, __}},
    {33, {KEY_SCREEN_MESSAGES, KEY_SCREEN_MESSAGES, __, __, __, __}},
    {34, {J2P, __, '8', J2P, '8', '8'}},
    {35, {KEY_JOG_SPEED, __, '5', __, '5', '5'}},
    {36, {J2M, __, '2', J2M, '2', '2'}},
    {37, {KEY_STARTLINE_MENU, __, '0', __, '0', '0'}},
    {38, ProdOnly(KEY_SPINDLE_100)},
    {39, ProdOnly(KEY_M5)},
    {40, {KEY_SOFT5, KEY_SOFT5, __, __, KEY_SOFT5, __}},
    {41, {KEY_SCREEN_SYSTEM, KEY_SCREEN_SYSTEM, __, __, __, __}},
    {42, {J3P, __, '9', J3P, '9', '9'}},
    {43, {J1P, __, '6', J1P, '6', '6'}},
    {44, {J4M, __, '3', J4M, '3', '3'}},
    {45, {J5P, __, '.', __, '.', '.'}},
    {46, ProdOnly(KEY_SPINDLE_UP)},
    {47, ProdOnly(KEY_M4)},
    {50, All(ENT)},
    {51, {__, LFT, LFT, LFT, LFT, LFT}},
    {52, {KEY_PROBE_MENU, INS, INS, INS, INS, INS}},
    {53, {KEY_SETZERO_MENU, DEL, DEL, DEL, DEL, DEL}},
    {54, All(KEY_USER1)},
    {55, All(KEY_USER5)},
    {58, All(UP)},
    {59, All(DN)},
    {60, {KEY_GOZERO_MENU, HOM, HOM, HOM, HOM, HOM}},
    {61, {KEY_WCS_PAGE, END, END, END, END, END}},
    {62, All(KEY_USER2)},
    {63, All(KEY_USER6)},
    {64, {KEY_SOFT6, KEY_SOFT6, __, __, KEY_SOFT6, __}},
    {66, {__, __, BS, BS, BS, BS}},
    {67, {__, RGT, RGT, __, RGT, RGT}},
    {68, {KEY_HOMING_MENU, PGU, PGU, PGU, PGU, PGU}},
    {69, {KEY_HANDWHEEL_RUN, PGD, PGD, PGD, PGD, PGD}},
    {70, All(KEY_USER3)},
    {71, All(KEY_USER7)},
    {72, {KEY_SOFT_PAGE, KEY_SOFT_PAGE, __, __, __, __}},
    {73, {KEY_STOP, __, __, KEY_STOP, KEY_STOP, KEY_STOP}},
    {74, All(ESC)},
    {75, All(ENT)},
    {76, All(SHF)},
    {77, {KEY_JOG_MODE, __, __, KEY_JOG_MODE, KEY_JOG_MODE, KEY_JOG_MODE}},
    {78, All(KEY_USER4)},
    {79, All(KEY_USER8)},
    {80, ProdOnly(KEY_SPINDLE_TOGGLE)},
    {108, ProdOnly(Key_Ext(1))},
    {109, ProdOnly(Key_Ext(2))},
    {110, ProdOnly(Key_Ext(3))},
    {111, ProdOnly(Key_Ext(4))},
    {112, ProdOnly(Key_Ext(5))},
    {113, ProdOnly(Key_Ext(6))},
    {114, ProdOnly(Key_Ext(7))},
    {115, ProdOnly(Key_Ext(8))},
};

// Keyboard keys by input-event code; editor and text at shift 0.
constexpr KeyRow kKeyboardRows[] = {
    {1, All(ESC)},                                      // ESC
    {2, {__, __, '1', __, '1', '1'}},                   // 1
    {3, {__, __, '2', __, '2', '2'}},                   // 2
    {4, {__, __, '3', __, '3', '3'}},                   // 3
    {5, {__, __, '4', __, '4', '4'}},                   // 4
    {6, {__, __, '5', __, '5', '5'}},                   // 5
    {7, {__, __, '6', __, '6', '6'}},                   // 6
    {8, {__, __, '7', __, '7', '7'}},                   // 7
    {9, {__, __, '8', __, '8', '8'}},                   // 8
    {10, {__, __, '9', __, '9', '9'}},                  // 9
    {11, {__, __, '0', __, '0', '0'}},                  // 0
    {12, Editing('-')},                                 // MINUS
    {13, Editing('=')},                                 // EQUAL
    {14, {KEY_NEXT_SCREEN, KEY_NEXT_SCREEN, __, __, BS, BS}},  // BACKSPACE
    {15, {KEY_NEXT_SCREEN, KEY_NEXT_SCREEN, __, __, __, __}},  // TAB
    {16, Editing('q')},
    {17, Editing('w')},
    {18, Editing('e')},
    {19, Editing('r')},
    {20, Editing('t')},
    {21, Editing('y')},
    {22, Editing('u')},
    {23, Editing('i')},
    {24, Editing('o')},
    {25, Editing('p')},
    {28, All(ENT)},                                     // ENTER
    {29, ProdOnly(KEY_STOP)},                           // LEFTCTRL
    {30, Editing('a')},
    {31, Editing('s')},
    {32, Editing('d')},
    {33, Editing('f')},
    {34, Editing('g')},
    {35, Editing('h')},
    {36, Editing('j')},
    {37, Editing('k')},
    {38, Editing('l')},
    {39, {KEY_M3, __, __, __, ';', ';'}},               // SEMICOLON
    {40, {KEY_M5, __, __, __, '\'', '\''}},             // APOSTROPHE
    {42, Editing(SHF)},                                 // LEFTSHIFT
    {43, {KEY_PAUSE, __, __, __, '\\', '\\'}},          // BACKSLASH
    {44, Editing('z')},
    {45, Editing('x')},
    {46, Editing('c')},
    {47, Editing('v')},
    {48, Editing('b')},
    {49, Editing('n')},
    {50, Editing('m')},
    {51, {J5M, __, __, __, ',', ','}},                  // COMMA
    {52, {J5P, __, __, __, '.', '.'}},                  // DOT
    {53, Editing('/')},                                 // SLASH
    {54, Editing(SHF)},                                 // RIGHTSHIFT
    {55, ProdOnly(KEY_HOMING_MENU)},                    // KPASTERISK
    {57, Editing(' ')},                                 // SPACE
    {58, Editing(SHF)},                                 // CAPSLOCK
    {59, {KEY_SOFT1, KEY_SOFT1, __, __, KEY_SOFT1, __}},  // F1
    {60, {KEY_SOFT2, KEY_SOFT2, __, __, __, __}},       // F2
    {61, {KEY_SOFT3, KEY_SOFT3, __, __, __, __}},       // F3
    {62, {KEY_SOFT4, KEY_SOFT4, __, __, __, __}},       // F4
    {63, {KEY_SOFT5, KEY_SOFT5, __, __, __, __}},       // F5
    {64, {KEY_SOFT6, KEY_SOFT6, __, __, KEY_SOFT6, __}},  // F6
    {67, ProdOnly(KEY_SETZERO_MENU)},                   // F9
    {68, ProdOnly(KEY_HOMING_MENU)},                    // F10
    {70, {KEY_CYCLE_START, KEY_CYCLE_START, __, __, __, __}},  // SCROLLLOCK
    {71, {J4P, __, '7', J4P, J4P, J4P}},                // KP7
    {72, {J2P, UP, UP, J2P, J2P, J2P}},                 // KP8
    {73, {J3P, LFT, LFT, J3P, J3P, J3P}},               // KP9
    {74, ProdOnly(KEY_CYCLE_START)},                    // KPMINUS
    {75, {J1M, __, '4', J1M, J1M, J1M}},                // KP4
    {76, {KEY_JOG_MODE, __, '5', KEY_JOG_MODE, KEY_JOG_MODE, KEY_JOG_MODE}},  // KP5
    {77, {J1P, __, '6', J1P, J1P, J1P}},                // KP6
    {79, {J4M, __, '1', J4M, J4M, J4M}},                // KP1
    {80, {J2M, DN, DN, J2M, J2M, J2M}},                 // KP2
    {81, {J3M, RGT, RGT, J3M, J3M, J3M}},               // KP3
    {82, {__, __, '0', __, __, __}},                    // KP0
    {96, {__, ENT, ENT, ENT, ENT, ENT}},                // KPENTER
    {98, ProdOnly(KEY_SETZERO_MENU)},                   // KPSLASH
    {99, All(KEY_SCREENSHOT)},                          // SYSRQ
    {102, Editing(HOM)},                                // HOME
    {103, All(UP)},                                     // UP
    {104, {__, LFT, LFT, LFT, PGU, PGU}},               // PAGEUP
    {105, {UP, LFT, LFT, LFT, LFT, LFT}},               // LEFT
    {106, {DN, RGT, RGT, RGT, RGT, RGT}},               // RIGHT
    {107, Editing(END)},                                // END
    {108, All(DN)},                                     // DOWN
    {109, {__, RGT, RGT, RGT, PGD, PGD}},               // PAGEDOWN
    {110, Editing(INS)},                                // INSERT
    {111, Editing(DEL)},                                // DELETE
};

// Editor and text: the panel's letter block, unshifted and shifted.
struct LetterRow {
  int key;
  int plain;
  int shifted;
};
constexpr LetterRow kLetterBlock[] = {
    {2, 'O', 'P'},  {3, 'X', 'U'},  {4, 'M', 'I'},  {5, 'F', 'L'},  {10, 'N', 'Q'}, {11, 'Y', 'V'},
    {12, 'S', 'J'}, {13, 'H', 'E'}, {18, 'G', 'R'}, {19, 'Z', 'W'}, {20, 'T', 'K'}, {21, 'D', 'D'},
};

// Editor and text: the panel's number block. The shifted columns without and
// with the on-screen keypad (its layouts 1 and 2).
constexpr int AS_SIDE_PANEL_0 = -1;
struct NumberRow {
  int key;
  int sidePanel;  // gEditorSidePanel 1
  int plain;      // shift 0
  int shifted;    // shift 1 or 2, no keypad
  int keypad1;    // keypad present, shift 1
  int keypad2;    // keypad present, shift 2
};
constexpr NumberRow kNumberBlock[] = {
    {26, J4P, '7', 'A', 'G', 'I'},
    {27, J1M, '4', '[', 'X', 'R'},
    {28, J3M, '1', ',', 'A', '='},
    {29, J5M, '-', '+', 'M', '['},
    {34, J2P, '8', 'B', 'F', 'J'},
    {35, KEY_JOG_SPEED, '5', ']', 'Y', '#'},
    {36, J2M, '2', '#', 'B', '*'},
    {37, AS_SIDE_PANEL_0, '0', '*', 'P', ']'},
    {42, J3P, '9', 'C', 'S', 'K'},
    {43, J1P, '6', ' ', 'Z', '+'},
    {44, J4M, '3', '=', 'C', '/'},
    {45, J5P, '.', '/', 'T', ' '},
};

// Rows by key number; unlisted keys drop in every map. A key listed twice
// fails the build.
template <size_t N, size_t M>
constexpr std::array<MapColumns, N> ByKey(const KeyRow (&rows)[M]) {
  std::array<MapColumns, N> table{};
  std::array<bool, N> seen{};
  for (const KeyRow& r : rows) {
    if (r.key < 0 || static_cast<size_t>(r.key) >= N || seen[static_cast<size_t>(r.key)]) throw "bad key row";
    seen[static_cast<size_t>(r.key)] = true;
    table[static_cast<size_t>(r.key)] = r.code;
  }
  return table;
}

constexpr size_t PANEL_KEYS = KEY_PANEL_NUMBER_MAX + 1;
constexpr size_t KEYBOARD_KEYS = 112;  // DELETE (111) is the highest listed code
constexpr auto kPanelMap = ByKey<PANEL_KEYS>(kPanelRows);
constexpr auto kKeyboardMap = ByKey<KEYBOARD_KEYS>(kKeyboardRows);

// US layout: the character a shifted character key types.
constexpr int ShiftedChar(int c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  constexpr const char* plain = "1234567890-=;'\\,./";
  constexpr const char* shifted = "!@#$%^&*()_+:\"|<>?";
  for (int i = 0; plain[i] != '\0'; ++i) {
    if (plain[i] == c) return shifted[i];
  }
  return c;
}

KeyMapId ChooseMap(const KeyMapContext& ctx) {
  switch (ctx.popupKind) {
    case POPUP_NUMBER: return MAP_NUMBER;
    case POPUP_CHOICE: return MAP_CHOICE;
    case POPUP_EDITOR: return MAP_EDITOR;
    case POPUP_TEXT: return MAP_TEXT;
    default: break;
  }
  // Before the first screen is shown no map takes a key. The screen table
  // is complete by then (its screens are made first).
  if (ctx.screenIndex < 0) return MAP_NONE;
  return ctx.screenIndex == Screen_Home() ? MAP_PRODUCTION : MAP_SCREENS;
}

bool IsEditing(KeyMapId map) { return map == MAP_EDITOR || map == MAP_TEXT; }

// The editor and text variants of a panel key; KEY_DROPPED when none applies.
int EditingPanelVariant(int key, const KeyMapContext& ctx) {
  constexpr int PANEL_KEY_ESCAPE_2 = 74;  // the driver panel has no key 66
  if (key == PANEL_KEY_ESCAPE_2 && ctx.panelType == PANEL_TYPE_DRIVER) return BS;
  const bool shifted = ctx.keyShift != 0;
  for (const LetterRow& r : kLetterBlock) {
    if (r.key == key) return shifted ? r.shifted : r.plain;
  }
  for (const NumberRow& r : kNumberBlock) {
    if (r.key != key) continue;
    if (ctx.editorSidePanel == 1 && r.sidePanel != AS_SIDE_PANEL_0) return r.sidePanel;
    if (!shifted) return r.plain;
    if (ctx.keypadPresent != 1) return r.shifted;
    return ctx.keyShift == 2 ? r.keypad2 : r.keypad1;
  }
  return KEY_DROPPED;
}

int MapPanel(int key, KeyMapId map, const KeyMapContext& ctx) {
  if (IsEditing(map)) {
    const int variant = EditingPanelVariant(key, ctx);
    if (variant != KEY_DROPPED) return variant;
  }
  return kPanelMap[static_cast<size_t>(key)][map];
}

int MapKeyboard(int code, KeyMapId map, const KeyMapContext& ctx) {
  if (static_cast<size_t>(code) >= KEYBOARD_KEYS) return KEY_DROPPED;
  const int mapped = kKeyboardMap[static_cast<size_t>(code)][map];
  const bool character = mapped >= KEY_CHAR_FIRST && mapped <= KEY_CHAR_LAST;
  if (IsEditing(map) && ctx.keyShift != 0 && character) return ShiftedChar(mapped);
  return mapped;
}

// The panel's STOP and the keyboard's Left Ctrl: while a message box is open
// they stop the machine whatever screen or pop-up lies under it, since a
// run may wait in the box (a tool change) and the box takes every key. While
// a run is active they stop it, and the hold keys (the panel's PAUSE, the
// keyboard's Backslash, external input 8) hold it, from every screen, box
// and pop-up: the operator who watches another screen must still be able to
// halt the axes. Backslash types no "\" in the editor while a run is active.
constexpr int PANEL_STOP_KEY = 73;
constexpr int KEYBOARD_STOP_KEY = 29;
constexpr int PANEL_PAUSE_KEY = 23;
constexpr int PANEL_EXT_PAUSE_KEY = 115;  // external input 8
constexpr int KEYBOARD_PAUSE_KEY = 43;

bool IsStopKey(int raw) {
  return raw == (KEY_PANEL_FLAG | PANEL_STOP_KEY) || raw == (KEY_EVENT_FLAG | KEYBOARD_STOP_KEY);
}

// The hold key's code as the production screen maps it; KEY_DROPPED for
// any other key.
int HoldKeyCode(int raw) {
  if (raw == (KEY_PANEL_FLAG | PANEL_PAUSE_KEY) || raw == (KEY_EVENT_FLAG | KEYBOARD_PAUSE_KEY)) return KEY_PAUSE;
  if (raw == (KEY_PANEL_FLAG | PANEL_EXT_PAUSE_KEY)) return Key_Ext(8);
  return KEY_DROPPED;
}

}  // namespace

int KeyMap_Map(int raw, const KeyMapContext& ctx) {
  const KeyMapId map = ChooseMap(ctx);
  if (map == MAP_NONE) return KEY_DROPPED;
  if ((ctx.messageBoxes > 0 || ctx.runActive != 0) && IsStopKey(raw)) return KEY_STOP;
  if (ctx.runActive != 0) {
    if (const int hold = HoldKeyCode(raw); hold != KEY_DROPPED) return hold;
  }
  if ((raw & ~KEY_PANEL_NUMBER_MAX) == KEY_PANEL_FLAG) return MapPanel(raw & KEY_PANEL_NUMBER_MAX, map, ctx);
  if ((raw & ~KEY_EVENT_CODE_MAX) == KEY_EVENT_FLAG) return MapKeyboard(raw & KEY_EVENT_CODE_MAX, map, ctx);
  return KEY_DROPPED;
}

bool KeyMap_AbortsCodeReader(int code, const KeyMapContext& ctx) {
  return code == GUI_KEY_ESCAPE && ctx.inputMode == INPUT_MODE_CODE_READER && ctx.codeReaderBusy == 1;
}
