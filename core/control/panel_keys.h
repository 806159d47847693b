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

// Scan state, owned by the key input thread (which scans and takes the event
// in the same pass): debounced rows (bit c = column c pressed), rows as of
// the last reported change, the key whose press and repeats are produced
// (-1 none) and its scan counter.
extern std::array<uint32_t, KEY_ROWS> gKeyRows;
extern std::array<uint32_t, KEY_ROWS> gKeyPrevRows;
extern int gKeyCurrent;
extern int gKeyRepeat;

// One-event hand-over: code and type are written first, the pending flag
// last (release); the taker reads the flag (acquire), then the words.
extern std::atomic<int> gKeyEventPending;
extern std::atomic<int> gKeyEventCode;  // key 0..79
extern std::atomic<int> gKeyEventType;  // KEY_EVENT_RELEASE, _PRESS, _REPEAT

// Start-up, before the key input thread starts: events cleared, no current
// key (the row words start at 0).
void Card_InitKeyScan();

// One scan of the 10 x 8 matrix; posts at most one event. Nothing on panel
// type 3 (the driver delivers those keys). Key input thread; holds
// gMotionMutex for each row (select, 1 ms, three reads 1 ms apart, release)
// so the status poll never reads a selected row; blocks about 30 ms; no
// allocation.
void Card_ScanKeyMatrix();

// gKeyEventCode := key, gKeyEventType := type, then gKeyEventPending := 1.
void Card_PostKeyEvent(int type, int key);

// Lamp test: every LED off, then each on with 20 ms after each, then each off
// with 20 ms after each. Start-up (GUI thread); blocks about 1.3 s.
void Io_LedTest();
