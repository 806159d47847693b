// Key maps: a raw panel or keyboard code becomes a key code by the open
// pop-up, the shown screen and the shift state. Pure functions over constant
// tables; the key input thread takes one context snapshot per key.
#pragma once

#include "ui/keypad.h"  // gKeyShift, gKeypadPresent, gEditorSidePanel: the variant of the panel's blocks

// One snapshot of everything the maps read, taken once per key.
struct KeyMapContext {
  int popupKind = 0;    // PopupKind
  int screenIndex = 0;  // ScreenId; -1 before the first screen is shown
  int keyShift = 0;
  int keypadPresent = 0;
  int editorSidePanel = 0;
  int panelType = 0;  // 3: the panel's keys come from the driver
  int inputMode = 0;  // parameter 278
  int codeReaderBusy = 0;
  int messageBoxes = 0;  // message boxes open: the Stop keys stop on every map
  int runActive = 0;     // Machine_RunActive: the stop and hold keys act on every map
};

inline constexpr int KEY_DROPPED = 0;  // never a key code

// The key code of raw (KEY_PANEL_FLAG | panel key, or KEY_EVENT_FLAG |
// input-event code) in the map the context chooses, or KEY_DROPPED.
int KeyMap_Map(int raw, const KeyMapContext& ctx);

// Whether a mapped code is the Escape that aborts a code-reader read instead
// of reaching the kit (input mode 2 while the reader collects).
bool KeyMap_AbortsCodeReader(int code, const KeyMapContext& ctx);
