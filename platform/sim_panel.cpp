// SimCard panel model: handwheel knob and key matrix (see sim_panel.h). State
// is touched only under the sim's lock.
#include "platform/sim_panel.h"

#include <array>

#include "platform/sim_card.h"

namespace {

// Answers key matrix reads from key states and scripts set by the caller, and counts row
// selections. No selected row is stored here: each panel read decodes it again from the select
// word the card keeps. Handwheel turns bypass gPanel and go straight into the card's read
// registers. The entry points reach shared state through SimCard_Update, and the hooks use the
// same state.
constexpr uint32_t REG_HANDWHEEL = 8;  // read 8/9
constexpr uint16_t ROW_BITS = (1u << SIM_PANEL_ROWS) - 1;

struct RowScript {
  std::array<uint8_t, SIM_PANEL_SCRIPT_VALUES> columns{};
  // Entries from next up to count are still to be read; equal values mean no script is pending.
  int next = 0;
  int count = 0;
};

struct Panel {
  std::array<uint8_t, SIM_PANEL_ROWS> keys{};  // bit c = column c pressed
  std::array<RowScript, SIM_PANEL_ROWS> scripts{};
  std::array<long, SIM_PANEL_ROWS> selects{};
};

Panel gPanel;

size_t Ix(int i) { return static_cast<size_t>(i); }

// The row of a select word: exactly one of bits 0-9 clear, else -1.
int RowOf(uint16_t word) {
  const auto low = static_cast<uint16_t>(~word & ROW_BITS);
  // Inverting turns the clear bit into a set one, and low & (low - 1) is nonzero when more than
  // one is set. 0x3FB gives low = 4 and row 2; 0xFF gives 0x300, two bits, so no row.
  if (low == 0 || (low & (low - 1)) != 0) return -1;
  int r = 0;
  while (!((low >> r) & 1u)) ++r;
  return r;
}

void AfterWrite(SimCardState&, int axis, uint32_t reg, uint16_t value, void*) {
  if (axis != -1 || reg != SIM_REG_KEY_ROWS) return;
  const int r = RowOf(value);
  // Counts each valid select write, including a repeat of the same row.
  if (r >= 0) ++gPanel.selects[Ix(r)];
}

void BeforeRead(SimCardState& s, int axis, uint32_t reg, uint16_t& value, void*) {
  if (axis != -1 || reg != SIM_REG_PANEL) return;
  const int r = RowOf(Sim_WriteWord(s, -1, SIM_REG_KEY_ROWS));
  if (r < 0) return;
  RowScript& sc = gPanel.scripts[Ix(r)];
  uint8_t pressed = gPanel.keys[Ix(r)];
  if (sc.next < sc.count) pressed = sc.columns[Ix(sc.next++)];
  // The pattern was copied out before this, so the last scripted value is still returned; the
  // following read sees the keys again.
  if (sc.next >= sc.count) sc = RowScript{};
  // Pressed columns 0 and 2 (0x05) read as 0xFFFA.
  value = static_cast<uint16_t>(0xFF00u | static_cast<uint8_t>(~pressed));
}

void Reset(SimCardState& s, void*) {
  gPanel = Panel{};
  Sim_WriteWord(s, -1, SIM_REG_KEY_ROWS) = 0xFF;  // no row selected
}

}  // namespace

int SimPanel_Install() {
  SimModel model;
  model.name = "panel";
  model.reset = Reset;
  model.afterWrite = AfterWrite;
  model.beforeRead = BeforeRead;
  return SimCard_AddModel(model);
}

void SimPanel_TurnHandwheel(int counts) {
  SimCard_Update([&](SimCardState& s) {
    const uint32_t now = (static_cast<uint32_t>(Sim_ReadWord(s, -1, REG_HANDWHEEL + 1)) << 16) |
                         Sim_ReadWord(s, -1, REG_HANDWHEEL);
    // Unsigned addition lets the counter wrap both ways: -1 count from 0 gives 0xFFFFFFFF.
    Sim_SetRead32(s, -1, REG_HANDWHEEL, now + static_cast<uint32_t>(counts));
  });
}

void SimPanel_SetKey(int key, bool down) {
  if (key < 0 || key >= SIM_PANEL_ROWS * SIM_PANEL_COLUMNS) return;
  SimCard_Update([&](SimCardState&) {
    uint8_t& row = gPanel.keys[Ix(key / SIM_PANEL_COLUMNS)];
    // Key 19 is row 2, bit 3.
    const auto bit = static_cast<uint8_t>(1u << (key % SIM_PANEL_COLUMNS));
    row = down ? static_cast<uint8_t>(row | bit) : static_cast<uint8_t>(row & ~bit);
  });
}

void SimPanel_ReleaseAllKeys() {
  SimCard_Update([](SimCardState&) { gPanel.keys = {}; });
}

bool SimPanel_ScriptRow(int row, std::initializer_list<uint8_t> columns) {
  if (row < 0 || row >= SIM_PANEL_ROWS || columns.size() == 0 || columns.size() > SIM_PANEL_SCRIPT_VALUES) {
    return false;
  }
  SimCard_Update([&](SimCardState&) {
    RowScript& sc = gPanel.scripts[Ix(row)];
    // A new script replaces whatever was left unread of the old one. The size check above keeps
    // the copy inside the fixed array.
    sc = RowScript{};
    for (uint8_t c : columns) sc.columns[Ix(sc.count++)] = c;
  });
  return true;
}

int SimPanel_SelectedRow() {
  int r = -1;
  SimCard_Update([&](SimCardState& s) { r = RowOf(Sim_WriteWord(s, -1, SIM_REG_KEY_ROWS)); });
  return r;
}

long SimPanel_RowSelects(int row) {
  if (row < 0 || row >= SIM_PANEL_ROWS) return 0;
  long n = 0;
  SimCard_Update([&](SimCardState&) { n = gPanel.selects[Ix(row)]; });
  return n;
}
