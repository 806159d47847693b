// What the operator does on the I/O port screen: entering it, the cell
// cursor and the selection that follows the handwheel, switching, assigning
// and reversing a port function under its access level (saved and pushed at
// once), forcing outputs under the service code, and the per-pass dispatch.
#include <algorithm>

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/management/access_levels.h"
#include "screens/management/port_screen.h"
#include "screens/management/port_state.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/popup.h"

namespace {

// Acts on one request per pass: PortScr_Update reads the sub-state in gPorts, runs the matching
// handler, and the handler puts the sub-state back to idle. With no request pending, the handwheel
// count picks a list row or, past the last row, an output lamp. A changed setting goes first into
// the row, then from the rows into the parameter table and setting file, and then to the card.
// Pop-ups answer through the callbacks, which work on the row the cursor is still on.
constexpr int kRowHeight = 24;
constexpr int kListTop = 79;  // screen y of the list's first row
constexpr int kChoiceBottom = 555;
constexpr double kChoiceTop = 808.0 / 17.0;
constexpr int kChoiceVisible = 8;
constexpr int kChoiceX = 652;
constexpr int kChoiceWidth = 206;
constexpr int kItemHeight = 48;

int CursorRow() { return gPorts.cursor / PORT_CELLS; }
int CursorCell() { return gPorts.cursor % PORT_CELLS; }
// False while an output lamp is selected; the cursor then still holds its last list cell, so cell
// actions must test this first.
bool OnPortRow() { return gPorts.selectedRow >= 0 && gPorts.selectedRow < gPorts.rowCount; }

// The cursor's cell in the list's focused-selection colours.
void DrawCell(int cursor, bool on) {
  // The cursor counts cells, three to a row: cursor 7 is row 2, cell 1, drawn in list column 3.
  // With no rows built the guard returns, although the cursor is 0.
  const int row = cursor / PORT_CELLS;
  if (row < 0 || row >= gPorts.rowCount) return;
  const WM_HWIN lv = PortScr_List();
  const unsigned col = static_cast<unsigned>(2 + cursor % PORT_CELLS);
  const unsigned line = static_cast<unsigned>(row);
  LISTVIEW_SetSel(lv, row);
  LISTVIEW_SetItemTextColor(lv, col, line, LISTVIEW_CI_SELFOCUS, on ? GUI_WHITE : GUI_BLACK);
  LISTVIEW_SetItemBkColor(lv, col, line, LISTVIEW_CI_SELFOCUS, on ? GUI_BLUE : PALETTE_SELECTED_ROW);
  WM_SetFocus(lv);
}

void ShowRowCells(int r) {
  const WM_HWIN lv = PortScr_List();
  const PortRow& row = gPorts.rows[static_cast<size_t>(r)];
  const unsigned line = static_cast<unsigned>(r);
  LISTVIEW_SetItemText(lv, 2, line, row.enableGlyph);
  LISTVIEW_SetItemText(lv, 3, line, row.portText);
  LISTVIEW_SetItemText(lv, 4, line, row.polarityGlyph);
}

// A changed triple: texts, list cells, setting file, card.
void Apply(int r) {
  PortScr_SetRowTexts(gPorts.rows[static_cast<size_t>(r)]);
  ShowRowCells(r);
  PortScr_SaveToSetting();
  Card_ApplyParameters();
}

// The full redraw is needed because a new port, enable or polarity changes a row's colour without
// changing the polled words, which are all the lamp refresh compares.
void Done() {
  PortScr_RequestFullRedraw();
  gPorts.subState = PORTS_SUB_IDLE;
}

// The level of the triple's port parameter guards its enable and polarity as well. When this
// returns false the action is dropped; PortScr_PasswordCb logs in but does not repeat it.
bool LevelHeld(int r) {
  const int level = gParamTable[static_cast<size_t>(gPorts.rows[static_cast<size_t>(r)].param)].level;
  return Access_Require(level, PortScr_PasswordCb) != 0;
}

// The old cell is drawn first because DrawCell also selects its row, so the new row must come
// last. The encoder count has to follow, or TrackSelection would pull the cursor back to the old
// row.
void MoveCursor(int to) {
  const int from = gPorts.cursor;
  gPorts.cursor = to;
  DrawCell(from, false);
  DrawCell(to, true);
  Io_SetEncoderCount(CursorRow());
  // The next idle pass reads the count the card already polled; the wait is
  // bounded so a stopped control loop cannot hang the screen.
  Jog_WaitControlTickBounded();
}

void CursorKey(int s) {
  if (OnPortRow()) {
    const int cell = CursorCell();
    int to = gPorts.cursor;
    if (s == PORTS_SUB_LEFT && cell != 0) to = gPorts.cursor - 1;
    if (s == PORTS_SUB_RIGHT && cell != PORT_CELLS - 1) to = gPorts.cursor + 1;
    if (s == PORTS_SUB_UP && gPorts.cursor >= PORT_CELLS) to = gPorts.cursor - PORT_CELLS;
    // Up and down step by three and keep the cell. With 5 rows, cursor 11 goes to 14, the last
    // cell, while from 12 on the test fails and the cursor stays.
    if (s == PORTS_SUB_DOWN && gPorts.cursor + PORT_CELLS < gPorts.rowCount * PORT_CELLS) to = gPorts.cursor + PORT_CELLS;
    MoveCursor(to);
  }
  gPorts.subState = PORTS_SUB_IDLE;
}

void Enter() {
  PortScr_BuildRows();
  const WM_HWIN lv = PortScr_List();
  LISTVIEW_SetSel(lv, gPorts.rowCount > 0 ? 0 : -1);
  // Count 0 makes the next TrackSelection bring the cursor to row 0; the cell within the row is
  // kept from the last visit.
  Io_SetEncoderCount(0);
  App_ShowScreen(SCREEN_PORTS);
  WM_SetFocus(lv);
  // The parameter screen may have changed the triples since the last visit.
  for (int r = 0; r < gPorts.rowCount; ++r) {
    PortScr_LoadRow(gPorts.rows[static_cast<size_t>(r)]);
    ShowRowCells(r);
  }
  Done();
}

void TrackSelection() {
  if (gPorts.selectionRange <= 0) return;
  const int count = gDriverEncoderCount.load();
  const int v = std::clamp(count, 0, gPorts.selectionRange - 1);
  // Writing the clamped count back makes the first step in the other direction count at once,
  // instead of first undoing the overshoot. With 20 rows and 16 outputs, 40 becomes 35, the last
  // lamp.
  if (v != count) Io_SetEncoderCount(v);
  if (v < gPorts.rowCount) {
    // The cursor is compared too, since the arrow keys move it without updating lastCursor or
    // selectedRow.
    if (v == gPorts.selectedRow && gPorts.cursor == gPorts.lastCursor) return;
    gPorts.selectedRow = v;
    const int cell = CursorCell();
    DrawCell(gPorts.cursor, false);
    gPorts.cursor = v * PORT_CELLS + cell;
    DrawCell(gPorts.cursor, true);
    gPorts.lastCursor = gPorts.cursor;
    return;
  }
  if (v == gPorts.selectedRow) return;
  gPorts.selectedRow = v;  // an output lamp: the lamp refresh shows it
  const WM_HWIN lv = PortScr_List();
  LISTVIEW_SetSel(lv, -1);
  if (!gPorts.outputLamps.empty()) WM_SetFocus(gPorts.outputLamps[0]);
}

void OpenPortChoice(int r) {
  const ParamRecord& rec = gParamTable[static_cast<size_t>(gPorts.rows[static_cast<size_t>(r)].param)];
  const int min = Conv_TruncI32(rec.min);
  // Both limits are included, so min 0 and max 16 give 17 choices. An empty range opens nothing.
  const long n = std::min<long>(static_cast<long>(Conv_TruncI32(rec.max)) - min + 1, PORT_CHOICE_MAX);
  if (n < 1) return;
  const int count = static_cast<int>(n);
  const bool input = gPorts.rows[static_cast<size_t>(r)].isInput != 0;
  for (int i = 0; i < count; ++i) {
    const int port = min + i;
    if (!input)
      Popup_SetChoiceText(i, Fmt_Checked("%s%02d", Lang_Text(TEXT_PORT_OUT), port + 1).c_str());
    else if (port < 1)
      Popup_SetChoiceText(i, Lang_Text(TEXT_PORT_NO_INPUT));
    else
      Popup_SetChoiceText(i, Fmt_Checked("%s%02d", Lang_Text(TEXT_PORT_IN), port).c_str());
    Popup_EnableChoice(i, 1);
  }
  const int y0 = (r - LISTVIEW_GetFirstVisibleRow(PortScr_List())) * kRowHeight + kListTop;
  // At most eight items count towards the height. The list goes below the row if it ends above
  // 555, else above the row if it fits, else at the list's top. Four items are 194.1 high: for a
  // row at y 343, below would end at 561.1, so it opens at 148.
  const double h = std::min(count, kChoiceVisible) * 22.0 * 600.0 / 272.0;
  int y = kListTop;
  if (y0 + kRowHeight + h < kChoiceBottom)
    y = y0 + kRowHeight;
  else if (y0 - h > kChoiceTop)
    y = static_cast<int>(y0 - h);
  Popup_OpenChoice(count, 0, kChoiceX, y, kChoiceWidth, kItemHeight, PortScr_PortChoiceCb);
}

void Toggle(int& flag) { flag = flag == 0 ? 1 : 0; }

// Switches general output o; forcing needs the service code.
void ToggleOutputLamp(int o) {
  // The output word has 32 bits, and shifting by 32 or more is undefined.
  if (o < 0 || o >= gOutputCount.load() || o >= 32) return;
  if (Access_ServiceCodeOk() == 0) return;
  const uint32_t bit = 1u << o;
  // The new state is the opposite of the polled output word, and the mask limits the write to this
  // one output.
  const bool on = (gOutputWord.load() & bit) == 0;
  Io_WriteOutputs(bit, on ? bit : 0u, 0.0);
}

void CellAction() {
  if (OnPortRow()) {
    const int r = CursorRow();
    if (LevelHeld(r)) {
      PortRow& row = gPorts.rows[static_cast<size_t>(r)];
      switch (CursorCell()) {
        // Only opens the list; the request ends here, and PortScr_PortChoiceCb applies the chosen
        // port later.
        case 1: OpenPortChoice(r); break;
        case 0:
          Toggle(row.enabled);
          Apply(r);
          break;
        default:
          Toggle(row.polarity);
          Apply(r);
          break;
      }
    }
  } else if (gPorts.selectedRow >= gPorts.rowCount && gPorts.selectedRow < gPorts.selectionRange) {
    ToggleOutputLamp(gPorts.selectedRow - gPorts.rowCount);
  }
  Done();
}

// Forces the output of an output function; its port must be an output.
void Force(bool on) {
  if (OnPortRow() && Access_ServiceCodeOk() != 0) {
    const PortRow& row = gPorts.rows[static_cast<size_t>(CursorRow())];
    if (row.isInput == 0 && row.port >= 0 && row.port < gOutputCount.load() && row.port < 32) {
      const uint32_t bit = 1u << row.port;
      // On and off mean the output bit itself; the row's polarity is not taken into account.
      Io_WriteOutputs(bit, on ? bit : 0u, 0.0);
    }
  }
  Done();
}

void TogglePolarity() {
  if (OnPortRow()) {
    const int r = CursorRow();
    if (LevelHeld(r)) {
      Toggle(gPorts.rows[static_cast<size_t>(r)].polarity);
      Apply(r);
    }
  }
  Done();
}

}  // namespace

void PortScr_SaveToSetting() {
  // Every row is written, not just the changed one, so a stale row would overwrite newer table
  // values. Enter therefore reloads the rows on each visit.
  for (const PortRow& row : gPorts.rows) {
    Param_Set(row.param, row.port);
    Param_Set(row.param + 1, row.enabled);
    Param_Set(row.param + 2, row.polarity);
  }
  // A write that fails leaves the old file; the table and card keep the
  // change until the next start.
  Param_SaveSettingFile();
}

void PortScr_PortChoiceCb(int ok, int index, int) {
  WM_SetFocus(PortScr_List());
  const int r = CursorRow();
  if (ok != 0 && r >= 0 && r < gPorts.rowCount) {
    PortRow& row = gPorts.rows[static_cast<size_t>(r)];
    // Item 0 stands for the parameter's minimum, the same offset OpenPortChoice used for the
    // texts.
    row.port = Conv_TruncI32(gParamTable[static_cast<size_t>(row.param)].min) + index;
    Apply(r);
  }
  Done();
}

void PortScr_PasswordCb(int ok, const char* text, int) {
  if (ok != 0) Access_Login(text);
  WM_SetFocus(PortScr_List());
  gPorts.subState = PORTS_SUB_IDLE;
}

void PortScr_Update() {
  const int s = gPorts.subState.load();
  // Returning without touching the sub-state keeps the request; until it runs, the selection does
  // not follow the handwheel.
  if (s >= PORTS_SUB_ACTION && Machine_IsBusy() != 0) return;  // pending until idle
  switch (s) {
    case PORTS_SUB_IDLE: TrackSelection(); break;
    case PORTS_SUB_LEFT:
    case PORTS_SUB_RIGHT:
    case PORTS_SUB_UP:
    case PORTS_SUB_DOWN: CursorKey(s); break;
    case PORTS_SUB_ENTER: Enter(); break;
    case PORTS_SUB_ACTION: CellAction(); break;
    case PORTS_SUB_FORCE_ON: Force(true); break;
    case PORTS_SUB_FORCE_OFF: Force(false); break;
    case PORTS_SUB_TOGGLE_POLARITY: TogglePolarity(); break;
    default: break;
  }
}
