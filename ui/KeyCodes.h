// The key code space: every key the operator presses, on the panel, a USB
// keyboard, an external key input or posted by a program, reaches the kit as
// one of these codes with a state. Programs and parameters store the codes,
// so every value here is fixed.
#pragma once

#include "platform/kit/kit_keys.h"  // the kit's control codes GUI_KEY_*

// Key states travelling with a code.
inline constexpr int KEY_STATE_RELEASE = 0;
inline constexpr int KEY_STATE_PRESS = 1;
inline constexpr int KEY_STATE_REPEAT = 2;

// Raw codes exist only inside the key input thread, before mapping: a flag
// ORed with an input-event key code (0..0xFFF) or a panel key number (0..127).
inline constexpr int KEY_EVENT_FLAG = 0x1000;
inline constexpr int KEY_PANEL_FLAG = 0x2000;
inline constexpr int KEY_EVENT_CODE_MAX = 0xFFF;
inline constexpr int KEY_PANEL_NUMBER_MAX = 127;

// Panel key numbers: 0..79 the scanned matrix (row x 8 + column), 80 only
// from the driver panel, 108..115 the external key inputs 1..8.
inline constexpr int PANEL_KEY_DRIVER_ONLY = 80;
inline constexpr int PANEL_KEY_EXT_FIRST = 108;
inline constexpr int EXT_KEY_INPUTS = 8;

// Printable characters are their ASCII values.
inline constexpr int KEY_CHAR_FIRST = 32;
inline constexpr int KEY_CHAR_LAST = 126;

// ---- program codes ----------------------------------------------------------
inline constexpr int KEY_NEXT_SCREEN = 0x13B;
inline constexpr int KEY_SETZERO_MENU = 0x140;
inline constexpr int KEY_GOZERO_MENU = 0x141;
inline constexpr int KEY_HOMING_MENU = 0x142;
inline constexpr int KEY_PROBE_MENU = 0x143;
inline constexpr int KEY_HALF_SHIFT_MODE = 0x144;
inline constexpr int KEY_OPTIONS = 0x145;
inline constexpr int KEY_IO_PAGE = 0x146;
inline constexpr int KEY_STOP = 0x147;
inline constexpr int KEY_CYCLE_START = 0x148;
inline constexpr int KEY_PAUSE = 0x149;
inline constexpr int KEY_SPINDLE_TOGGLE = 0x14B;
inline constexpr int KEY_EXT1 = 0x150;  // .. KEY_EXT8 = 0x157
inline constexpr int KEY_EXT8 = 0x157;
inline constexpr int KEY_MDI_PAGE = 0x15C;
inline constexpr int KEY_MAIN_ACTIVATE = 0x15D;
inline constexpr int KEY_JOG_FIRST = 0x15E;  // axis 1 plus; see Key_JogPlus
inline constexpr int KEY_JOG_LAST = 0x167;   // axis 5 minus
inline constexpr int KEY_JOG_MODE = 0x168;
inline constexpr int KEY_SCREENSHOT = 0x169;
inline constexpr int KEY_HANDWHEEL_RUN = 0x16A;
inline constexpr int KEY_STARTLINE_MENU = 0x16B;
inline constexpr int KEY_FEED_100 = 0x16C;
inline constexpr int KEY_FEED_UP = 0x16D;
inline constexpr int KEY_FEED_DOWN = 0x16E;
inline constexpr int KEY_SPINDLE_100 = 0x16F;
inline constexpr int KEY_SPINDLE_UP = 0x170;
inline constexpr int KEY_SPINDLE_DOWN = 0x171;
inline constexpr int KEY_M5 = 0x172;
inline constexpr int KEY_M4 = 0x173;
inline constexpr int KEY_M3 = 0x174;
inline constexpr int KEY_SCREEN_MAIN = 0x175;
inline constexpr int KEY_SCREEN_FILES = 0x176;
inline constexpr int KEY_SCREEN_PARAMS = 0x177;
inline constexpr int KEY_SCREEN_PORTS = 0x178;
inline constexpr int KEY_SCREEN_MESSAGES = 0x179;
inline constexpr int KEY_SCREEN_SYSTEM = 0x17A;
inline constexpr int KEY_WCS_PAGE = 0x183;
inline constexpr int KEY_JOG_SPEED = 0x184;
inline constexpr int KEY_FILES_LOCAL = 0x185;
inline constexpr int KEY_FILES_USB = 0x186;
inline constexpr int KEY_FILES_SHARE = 0x187;
inline constexpr int KEY_SLOT1 = 0x188;  // .. KEY_SLOT4 = 0x18B
inline constexpr int KEY_SLOT4 = 0x18B;
inline constexpr int KEY_CODE_READER = 0x18C;
inline constexpr int KEY_STATION_PAGE = 0x18D;
inline constexpr int KEY_TEACH_PAGE = 0x18E;
inline constexpr int KEY_HOME_ALL = 0x200;
inline constexpr int KEY_HOME_AXIS1 = 0x201;  // .. KEY_HOME_AXIS5 = 0x205
inline constexpr int KEY_HOME_AXIS5 = 0x205;
inline constexpr int KEY_GOTO_ZERO = 0x206;
inline constexpr int KEY_OFFSET_MOVE1 = 0x207;  // .. KEY_OFFSET_MOVE5 = 0x20B
inline constexpr int KEY_OFFSET_MOVE5 = 0x20B;
inline constexpr int KEY_SETZERO_ALL = 0x20C;
inline constexpr int KEY_SETZERO_AXIS1 = 0x20D;  // .. KEY_SETZERO_AXIS5 = 0x211
inline constexpr int KEY_SETZERO_AXIS5 = 0x211;
inline constexpr int KEY_USER1 = 0x600;  // .. KEY_USER8 = 0x607
inline constexpr int KEY_USER2 = 0x601;
inline constexpr int KEY_USER3 = 0x602;
inline constexpr int KEY_USER4 = 0x603;
inline constexpr int KEY_USER5 = 0x604;
inline constexpr int KEY_USER6 = 0x605;
inline constexpr int KEY_USER7 = 0x606;
inline constexpr int KEY_USER8 = 0x607;
inline constexpr int KEY_SOFT1 = 0x103B;  // .. KEY_SOFT6 = 0x1040
inline constexpr int KEY_SOFT2 = 0x103C;
inline constexpr int KEY_SOFT3 = 0x103D;
inline constexpr int KEY_SOFT4 = 0x103E;
inline constexpr int KEY_SOFT5 = 0x103F;
inline constexpr int KEY_SOFT6 = 0x1040;
inline constexpr int KEY_SOFT_PAGE = 0x1044;

// Numbered families: n counts from 1.
constexpr int Key_Ext(int n) { return KEY_EXT1 + n - 1; }
constexpr int Key_User(int n) { return KEY_USER1 + n - 1; }
constexpr int Key_Soft(int n) { return KEY_SOFT1 + n - 1; }
constexpr int Key_Slot(int n) { return KEY_SLOT1 + n - 1; }

// ---- jog keys: axis a (1..5, the core's axis index + 1) --------------------
constexpr int Key_JogPlus(int axis) { return KEY_JOG_FIRST + 2 * (axis - 1); }
constexpr int Key_JogMinus(int axis) { return KEY_JOG_FIRST + 2 * (axis - 1) + 1; }
constexpr bool Key_IsJog(int code) { return code >= KEY_JOG_FIRST && code <= KEY_JOG_LAST; }
// Axis 1..5 of a jog key; 0 for any other code.
constexpr int Key_JogAxis(int code) { return Key_IsJog(code) ? (code - KEY_JOG_FIRST) / 2 + 1 : 0; }
// +1 for a plus key, -1 for a minus key, 0 for any other code.
constexpr int Key_JogDirection(int code) {
  return Key_IsJog(code) ? ((code - KEY_JOG_FIRST) % 2 == 0 ? 1 : -1) : 0;
}

static_assert(Key_JogPlus(2) == 0x160 && Key_JogMinus(5) == KEY_JOG_LAST);
static_assert(Key_Ext(8) == KEY_EXT8 && Key_User(8) == KEY_USER8 && Key_Soft(6) == KEY_SOFT6);
