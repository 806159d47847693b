// Panel LEDs by status flag (see panel_keys.h).
#include "core/control/panel_keys.h"

#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"

// The lookup stops at the first row of the flag, so the order is kept as the
// panels were wired.
const std::array<LedOfFlag, LED_TABLE_ROWS> kLedTable{{
    {21, 2},  {75, 3},  {23, 1},  {27, 11}, {14, 25}, {15, 23}, {76, 5},  {77, 9},
    {91, 10}, {78, 6},  {79, 7},  {80, 24}, {81, 14}, {82, 15}, {83, 13}, {84, 26},
    {86, 27}, {85, 28}, {87, 17}, {88, 18}, {89, 16}, {90, 8},  {92, 19}, {93, 20},
    {94, 21}, {95, 22}, {96, 29}, {97, 30}, {98, 31}, {99, 32}, {100, 4},
}};

const std::array<LedOfFlag, LED_TABLE_ROWS> kLedTablePanel3{{
    {21, 2},  {75, 3},  {23, 1},  {27, 22}, {14, 25}, {15, 24}, {76, 0},  {77, 0},
    {91, 0},  {78, 0},  {79, 0},  {80, 12}, {81, 0},  {82, 0},  {83, 0},  {84, 21},
    {86, 0},  {85, 0},  {87, 0},  {88, 0},  {89, 0},  {90, 0},  {92, 14}, {93, 15},
    {94, 16}, {95, 17}, {96, 18}, {97, 19}, {98, 20}, {99, 0},  {100, 10},
}};

int Io_LedForCode(int flag) {
  const auto& table = gPanelType.load() == PANEL_TYPE_DRIVER_KEYS ? kLedTablePanel3 : kLedTable;
  for (const LedOfFlag& row : table) {
    if (row.flag == flag) return row.led;
  }
  return 0;
}

// Status poll (control-loop thread) and GUI; one driver request; no allocation.
void Io_SetLedByCode(int flag, int on) {
  const int led = Io_LedForCode(flag);
  if (led > 0) Io_SetLed(led, on);
}
