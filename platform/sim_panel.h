// Machine panel of the simulated motion card: a SimCard model for the
// handwheel knob and the key matrix behind registers 192 and 29, with
// scripted contact bounce, so the handwheel follow and the key scan can be
// tested against a card.
//
// Modelling choices:
// - Handwheel: turning the knob adds counts to the handwheel counter (read
//   8/9, 32 bits); the core's load strobe (register 1 bit 5) sets it.
// - Key matrix: 10 rows of 8 columns, key k = row x 8 + column. Register 192
//   selects rows active low on bits 0-9; exactly one clear bit selects that
//   row, any other word (255 among them: bits 8 and 9 both clear) selects
//   none. While a row is selected, read 29 gives its columns active low in
//   bits 0-7 (a pressed key reads 0) with bits 8-15 high; with no row
//   selected read 29 is the panel input word that the I/O model keeps.
// - Bounce: the next reads of 29 while a given row is selected can be
//   scripted as column patterns (1 = pressed), returned in turn; then the
//   row's keys again.
// - Row selections are counted per row.
// - Not modelled: ghost keys of a real matrix, settling time after a select.
#pragma once

#include <cstdint>
#include <initializer_list>

inline constexpr int SIM_PANEL_ROWS = 10;
inline constexpr int SIM_PANEL_COLUMNS = 8;
inline constexpr int SIM_PANEL_SCRIPT_VALUES = 32;
inline constexpr uint32_t SIM_REG_KEY_ROWS = 192;
inline constexpr uint32_t SIM_REG_PANEL = 29;

// Adds the model to the simulated card (after SimCard_Reset and after the
// I/O model, whose panel word it passes through). 0, or -1 when the card has
// no room for another model.
int SimPanel_Install();

void SimPanel_TurnHandwheel(int counts);

void SimPanel_SetKey(int key, bool down);  // key 0..79; others ignored
void SimPanel_ReleaseAllKeys();
// The next reads of 29 while row is selected return these column patterns
// (1 = pressed) in turn. false for a bad row or too many values.
bool SimPanel_ScriptRow(int row, std::initializer_list<uint8_t> columns);

int SimPanel_SelectedRow();  // -1 none
long SimPanel_RowSelects(int row);  // selections of the row since the install
