// The machine panel's keys and lamps: the key matrix scan and its events, and
// the LEDs that mirror the program's status flags, one flag-to-LED table per
// panel family.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// One row of an LED table: status flag number and LED index 1..32 (0: the
// flag has no LED on that panel).
struct LedOfFlag {
  int16_t flag;
  int16_t led;
};
inline constexpr int LED_TABLE_ROWS = 31;
// First table: every panel type but 3; second: panel type 3.
extern const std::array<LedOfFlag, LED_TABLE_ROWS> kLedTable;
extern const std::array<LedOfFlag, LED_TABLE_ROWS> kLedTablePanel3;

// The LED of a status flag on this panel type (gPanelType), 0 when it has
// none. Any thread; lock-free, no allocation.
int Io_LedForCode(int flag);

// Switches the flag's LED when it has one (one driver request). Control-loop
// (status poll) and GUI threads; no lock, no allocation.
void Io_SetLedByCode(int flag, int on);

// ---- key matrix scan and lamp test ------------------------------------------

inline constexpr int KEY_ROWS = 10;
inline constexpr int KEY_COLUMNS = 8;
inline constexpr int KEY_COUNT = KEY_ROWS * KEY_COLUMNS;  // key = row x 8 + column
inline constexpr int KEY_EVENT_RELEASE = 0;
inline constexpr int KEY_EVENT_PRESS = 1;
inline constexpr int KEY_EVENT_REPEAT = 2;
inline constexpr uint32_t KEY_REG_ROW_SELECT = 192;  // rows active low, 255 releases all
inline constexpr uint32_t KEY_REG_COLUMNS = 29;      // columns of the selected row, active low
inline constexpr int LED_COUNT = 32;

