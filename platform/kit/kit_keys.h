// The window kit's control key codes (below 32) and the checks the edit
// widgets share on which codes type a character.
#pragma once

inline constexpr int GUI_KEY_BACKSPACE = 8;
inline constexpr int GUI_KEY_TAB = 9;
inline constexpr int GUI_KEY_ENTER = 13;
inline constexpr int GUI_KEY_LEFT = 16;
inline constexpr int GUI_KEY_UP = 17;
inline constexpr int GUI_KEY_RIGHT = 18;
inline constexpr int GUI_KEY_DOWN = 19;
inline constexpr int GUI_KEY_PGUP = 20;
inline constexpr int GUI_KEY_PGDOWN = 21;
inline constexpr int GUI_KEY_HOME = 23;
inline constexpr int GUI_KEY_END = 24;
inline constexpr int GUI_KEY_SHIFT = 25;
inline constexpr int GUI_KEY_ESCAPE = 27;
inline constexpr int GUI_KEY_INSERT = 29;
inline constexpr int GUI_KEY_DELETE = 30;

// A code types a character only when it is printable ASCII (32..126) or a
// two-byte code whose bytes both have bit 7 set. Every other code (the
// machine's own codes from 315 up, for instance 362 = 0x016A) would put
// control bytes into a text or a program file, so it types nothing.
constexpr bool Kit_KeyTypesChar(int key) {
  if (key >= 32 && key <= 126) return true;
  return key >= 0x8080 && key <= 0xFFFF && (key & 0x80) != 0;
}
