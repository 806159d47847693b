// Focus of the production screen: the encoder count and Up/Down move it over
// the right-hand fields and the elements of the page shown, the refresh marks
// the focused element, and the idle pass keeps the key-page lamps current.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/motion/motion_device.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "screens/production/history.h"
#include "screens/production/main_pages.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/param_pages.h"
#include "screens/production/probing.h"
#include "ui/palette.h"
#include "ui/softkeys.h"

namespace {

// Moves and draws the focus of the production screen, with the encoder count as its position.
// MainScr_TrackFocus follows the count, while MainScr_FocusUp and MainScr_FocusDown move focus and
// count together. A move ends in MainScr_Refresh, which marks the fields, then the page of the
// current softkey menu, and last copies focus to prevFocus. The page markers therefore still find
// the old focus in prevFocus when they run. While editing is 1, Up and Down step the count as a
// value or history row, and the focus stays.
constexpr int kFeedMax = 120;
constexpr int kSpindleMax = 150;
// The lamp pass works on one call in five: lampPass 0, 5, 10 and so on.
constexpr int kLampEvery = 5;
constexpr int kKeyLamps = 14;
constexpr int kKey1Lamps = 12;
constexpr int kKeyLampVar = 1997;   // #1997.. key page 0 button states
constexpr int kKey1LampVar = 2017;  // #2017.. key page 1 button states

// Labels of fields 0..8 and the values of the three overrides.
constexpr int kFieldLabels[MAIN_FIELD_COUNT] = {2049, 2050, 2051, 2052, 2053, 2106, 2055, 2108, 2113};
// Coloured together with the label of field 4 in MarkFields.
constexpr int kFourthFieldShadow = 2054;

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

void Colour(int id, GUI_COLOR text, GUI_COLOR bk) {
  TEXT_SetTextColor(Item(id), text);
  TEXT_SetBkColor(Item(id), bk);
}

// All nine labels are coloured on each call, so the old focus need not be known. A focus of -1, as
// MainScr_DrawUnfocused sets it, matches no field and leaves them all green on black.
void MarkFields() {
  for (int k = 0; k < MAIN_FIELD_COUNT; ++k) {
    const bool on = k == gMainScr.focus;
    Colour(kFieldLabels[k], on ? GUI_WHITE : GUI_GREEN, on ? GUI_BLUE : GUI_BLACK);
    if (k == 4) Colour(kFourthFieldShadow, on ? GUI_WHITE : GUI_GREEN, on ? GUI_BLUE : GUI_BLACK);
  }
  // The range test is needed because MainScr_OverrideValueId clamps: focus -1 or 9 would otherwise
  // colour the value of field 0 or 2.
  if (gMainScr.focus >= 0 && gMainScr.focus < MAIN_OVERRIDE_FIELDS) {
    TEXT_SetTextColor(Item(MainScr_OverrideValueId(gMainScr.focus)), gMainScr.editing == 1 ? GUI_BLUE : GUI_WHITE);
  }
}

void SetPageValue(int k, const char* text) { TEXT_SetText(Item(MAIN_ID_PAGE_VALUE_0 + k), text); }

// ---- Probe page: six values, then the tool buttons.
void MarkProbePage() {
  const int set = Param_Int(PARAM_WORK_SET);
  std::string texts[6];
  // Set 1 gives G54 and set 6 gives G59 through set + 53; 0 and 7 have names of their own.
  texts[0] = set == 0 ? "G92" : set == 7 ? "MACH" : Fmt_Checked("G%d", set + 53);
  texts[1] = Fmt_Checked("T%d", Param_Int(PARAM_TOOL));
  texts[2] = Fmt_Checked("%.3f", Param_Get(PARAM_PROBE_SETTING));
  for (int k = 0; k < 3; ++k) texts[3 + k] = Fmt_Checked("%.3f", Param_Get(PARAM_PROBE_POINT + k));
  // Value k has focus 9 + k, so focus 11 marks value 2.
  for (int k = 0; k < MAIN_PROBE_VALUES; ++k) {
    SetPageValue(k, texts[k].c_str());
    Colour(MAIN_ID_PAGE_VALUE_0 + k, GUI_WHITE, gMainScr.focus - 9 == k ? GUI_BLUE : GUI_BLACK);
  }
  const int tools = MainScr_ProbeToolCount();
  for (int k = 0; k < tools; ++k) {
    const bool focused = gMainScr.focus - MAIN_PROBE_FIRST_TOOL == k;
    // Focus goes before selection: a selected tool is blue while focused and red again after the
    // next refresh without it.
    const GUI_COLOR bk = focused ? GUI_BLUE : gMainScr.toolSelected[static_cast<size_t>(k)] != 0 ? GUI_RED : PALETTE_DARK_CELL;
    Colour(MAIN_ID_TOOL_BUTTON_0 + k, GUI_WHITE, bk);
  }
}

// ---- Key pages: focused button white on blue, the one before back to plain.
void MarkButton(WM_HWIN b, bool focused) {
  BUTTON_SetTextColor(b, BUTTON_CI_UNPRESSED, focused ? GUI_WHITE : GUI_BLACK);
  BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, focused ? GUI_BLUE : PALETTE_BUTTON_FACE);
  // The pressed background is not set here; it stays the red that ApplyButton gave the button.
  BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, focused ? GUI_BLUE : GUI_WHITE);
}

// On the homing grid a column past the axes is skipped: forward to column 0
// of the next row, back to the last axis column of the same row.
void SkipGridColumns() {
  const int f = gMainScr.focus;
  // An unmoved focus has no direction to skip in, and only focus 9 to 26 lies on the grid.
  if (f == gMainScr.prevFocus || f < MAIN_GRID_FIRST || f >= MAIN_GRID_FIRST + MAIN_GRID_CELLS) return;
  const int row = (f - MAIN_GRID_FIRST) / MAIN_GRID_COLUMNS;
  const int col = (f - MAIN_GRID_FIRST) % MAIN_GRID_COLUMNS;
  const int axes = gAxisCount.load(std::memory_order_relaxed);
  if (col <= axes) return;
  // With 3 axes, moving from 12 to 13 gives row 0, column 4 and lands on 15; moving back from 15
  // to 14 gives column 5 and lands on 12. Forward from the last row lands on 27, the first
  // external button.
  gMainScr.focus = f > gMainScr.prevFocus ? (row + 1) * MAIN_GRID_COLUMNS + MAIN_GRID_FIRST
                                  : row * MAIN_GRID_COLUMNS + axes + MAIN_GRID_FIRST;
  // Without this write MainScr_TrackFocus would read the skipped value and pull the focus back to
  // it.
  Io_SetEncoderCount(gMainScr.focus);
}

// Button id of a key-page focus value, 0 when the focus names none.
int KeyPageButton(int page, int focus) {
  if (page == 0) {
    // Two runs meet on page 0: grid cells at focus 9 to 26, external buttons at 27 to 40.
    if (focus >= MAIN_GRID_FIRST && focus < MAIN_GRID_FIRST + MAIN_GRID_CELLS) {
      return MAIN_ID_HOMING_BUTTON_0 + focus - MAIN_GRID_FIRST;
    }
    if (focus >= MAIN_KEY0_FIRST_BUTTON && focus < MAIN_KEY0_FIRST_BUTTON + kKeyLamps) {
      return MAIN_ID_KEY0_BUTTON_0 + focus - MAIN_KEY0_FIRST_BUTTON;
    }
    return 0;
  }
  if (page == 1 && focus >= 9 && focus < 9 + kKey1Lamps) return MAIN_ID_KEY1_BUTTON_0 + focus - 9;
  return 0;
}

// Repaints just the button left and the button entered, so it depends on prevFocus being the focus
// drawn last. A previous focus of -1 or on a field names no button and is passed over.
void MarkKeyPage(int page) {
  // Has to come first, as it may change the focus that is marked below.
  if (page == 0) SkipGridColumns();
  if (gMainScr.prevFocus != gMainScr.focus) {
    if (const int prev = KeyPageButton(page, gMainScr.prevFocus)) MarkButton(Item(prev), false);
  }
  if (const int now = KeyPageButton(page, gMainScr.focus)) MarkButton(Item(now), true);
}

// Redraws all the buttons and reads the slot texts again, so a changed slot shows at the next
// refresh.
void MarkSlotPage() {
  for (int k = 0; k < MAIN_SLOT_BUTTONS; ++k) {
    const WM_HWIN b = Item(MAIN_ID_KEY2_BUTTON_0 + k);
    if (k < QUICK_SLOT_COUNT) BUTTON_SetText(b, gMainScr.quickSlots[k]);
    const bool focused = gMainScr.focus - 9 == k;
    const GUI_COLOR plain = k < QUICK_SLOT_COUNT ? PALETTE_BUTTON_FACE : PALETTE_YELLOW_FACE;
    BUTTON_SetTextColor(b, BUTTON_CI_UNPRESSED, focused ? GUI_WHITE : GUI_BLACK);
    BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, focused ? GUI_BLUE : plain);
  }
}

// Parameter list rows: on a focus change the row is selected and takes the
// input focus; an editable row shows its parameter's description and range.
void MarkParamRows() {
  // With the focus unmoved, the list keeps its selection and the input focus is not taken again.
  if (gMainScr.focus == gMainScr.prevFocus) return;
  const int row = gMainScr.focus - 9;
  const WM_HWIN list = Item(MAIN_ID_SETTING_LIST);
  LISTVIEW_SetSel(list, row);
  WM_SetFocus(list);
  const ParamPageRow* shown = MainScr_ParamRow(row);
  // The row is already selected here; without row data the description and range texts stay as
  // they were.
  if (shown == nullptr) return;
  const ParamPageRow& r = *shown;
  // The bounds test protects the index into gParamTable on the next line.
  if (r.editable == 0 || r.param < 0 || r.param >= PARAM_COUNT) return;
  const ParamRecord& p = gParamTable[static_cast<size_t>(r.param)];
  TEXT_SetText(Item(MAIN_ID_SETTING_TEXT), p.desc != nullptr && p.desc[0] != '\0' ? p.desc : "---");
  // Limits of a real parameter show three decimals, others are cut to whole numbers: 0 to 100
  // reads [0~100], with the unit, if there is one, added behind.
  std::string range = p.kind == PARAM_KIND_REAL
                          ? Fmt_Checked("[%.3f~%.3f]", p.min, p.max)
                          : Fmt_Checked("[%d~%d]", Conv_TruncI32(p.min), Conv_TruncI32(p.max));
  if (p.unit != nullptr && p.unit[0] != '\0') range = Fmt_Checked("%s %s", range.c_str(), p.unit);
  TEXT_SetText(Item(MAIN_ID_SETTING_RANGE), range.c_str());
}

// Focus values run down the columns of the table: with 3 rows, focus 13 is cell 4, which is column
// 2, row 1. Column 0 is not written here.
void MarkCoordTable() {
  MainScr_CoordTableFill();
  const WM_HWIN list = Item(MAIN_ID_COORD_LIST);
  // The smaller count keeps both the row data and the list's own rows in range. The test for zero
  // below also guards the division by rows.
  const int rows = std::min(MainScr_CoordRowCount(), static_cast<int>(LISTVIEW_GetNumRows(list)));
  if (rows <= 0) return;
  const int cell = gMainScr.focus - 9;
  const int focusCol = cell / rows + 1;
  const int focusRow = cell % rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 1; c <= COORD_TABLE_COLUMNS; ++c) {
      LISTVIEW_SetItemText(list, static_cast<unsigned>(c), static_cast<unsigned>(r),
                           MainScr_CoordRow(r)->values[c - 1]);
      const bool focused = c == focusCol && r == focusRow;
      // The three item states get the same colours, so selecting the row further down does not
      // change how its cells look.
      for (unsigned state : {0u, 1u, 2u}) {
        LISTVIEW_SetItemTextColor(list, static_cast<unsigned>(c), static_cast<unsigned>(r), state, GUI_WHITE);
        LISTVIEW_SetItemBkColor(list, static_cast<unsigned>(c), static_cast<unsigned>(r), state,
                                focused ? GUI_BLUE : GUI_BLACK);
      }
    }
  }
  LISTVIEW_SetSel(list, focusRow);
  static constexpr const char* kSteps[] = {"0.01 mm", "0.10 mm", "0.50 mm", "1.00 mm", "5.00 mm"};
  // A step outside 0 to 4 shows the nearest text: 7 reads as 5.00 mm.
  const int step = std::clamp(gMainScr.zFineStep, 0, 4);
  TEXT_SetText(Item(MAIN_ID_ZSTEP_VALUE), kSteps[step]);
}

// Marks no element, since both centre pages have a single focus value, 9. The caller's array must
// hold n floats.
void ShowCentres(const float* values, int n) {
  for (int k = 0; k < n; ++k) {
    SetPageValue(k, Fmt_Checked("%.3f", static_cast<double>(values[k])).c_str());
    Colour(MAIN_ID_PAGE_VALUE_0 + k, GUI_WHITE, GUI_BLACK);
  }
}

void MarkMdiLines() {
  for (int k = 0; k < MDI_LINE_COUNT; ++k) {
    char line[MDI_LINE_SIZE];
    // A record without its terminator is cut at its end.
    Fmt_CopyTo(line, sizeof line, std::string_view(gMainScr.mdiBlocks[k], strnlen(gMainScr.mdiBlocks[k], MDI_LINE_SIZE)));
    SetPageValue(k, line);
    // An unfocused line returns to the background MdiPanel laid it out with.
    Colour(MAIN_ID_PAGE_VALUE_0 + k, GUI_WHITE, gMainScr.focus - 9 == k ? GUI_BLUE : PALETTE_MDI_LINE);
  }
}

// 3725 seconds gives 01:02:05. Hours are not wrapped into days: 100 hours reads 100:00:00.
std::string HoursMinutesSeconds(uint32_t s) {
  return Fmt_Checked("%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
}

// The history page's values: the program's file name, target and pieces,
// the run and job times and the job's start.
void ShowHistoryValues() {
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  const char* slash = std::strrchr(path, '/');
  char name[PATH_TEXT_SIZE];
  // A path without a slash is shown whole.
  Fmt_CopyTo(name, sizeof name, slash != nullptr ? slash + 1 : path);
  SetPageValue(0, name);
  SetPageValue(1, Fmt_Checked("%d", Param_Int(PARAM_PIECE_TARGET)).c_str());
  SetPageValue(2, Fmt_Checked("%d", Param_Int(PARAM_PIECES)).c_str());
  SetPageValue(3, HoursMinutesSeconds(gLastRunSeconds.load()).c_str());
  SetPageValue(4, HoursMinutesSeconds(gRunSeconds.load()).c_str());
  const uint32_t start = gRunStartTime.load();
  if (start == 0) {
    SetPageValue(5, "-");  // no job started since the timer was cleared: no date of 1970
    return;
  }
  std::tm t{};
  Clock_LocalTime(static_cast<std::time_t>(start), &t);
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  SetPageValue(5, Fmt_Checked("%4d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                              t.tm_min, t.tm_sec)
                      .c_str());
}

void SelectRow(int id) { LISTVIEW_SetSel(Item(id), gMainScr.focus - 9); }

void MarkPage(int menu) {
  switch (menu) {
    case SOFTKEY_MENU_PROBE: MarkProbePage(); break;
    case SOFTKEY_MENU_IO: {
      // On the I/O menu the selected softkey is the page, and page 2 is split again by pageKind.
      const int page = Softkey_GetSelected();
      if (page == 0 || page == 1) {
        MarkKeyPage(page);
      } else if (page == 2 && gMainScr.pageKind == 1) {
        MarkParamRows();
      } else if (page == 2) {
        MarkSlotPage();
      }
      break;
    }
    case SOFTKEY_MENU_WCS: MarkCoordTable(); break;
    case SOFTKEY_MENU_CENTRE2: ShowCentres(gMainScr.centreTwoPoint, 6); break;
    case SOFTKEY_MENU_CENTRE3: ShowCentres(gMainScr.centreThreePoint, 8); break;
    case SOFTKEY_MENU_MDI: MarkMdiLines(); break;
    case SOFTKEY_MENU_HISTORY: ShowHistoryValues(); break;
    case SOFTKEY_MENU_WORKLIST: SelectRow(MAIN_ID_WORK_LIST); break;
    case SOFTKEY_MENU_TEACH_FILES: SelectRow(MAIN_ID_TEACH_FILES); break;
    case SOFTKEY_MENU_TEACH_STEPS: SelectRow(MAIN_ID_TEACH_STEPS); break;
    case SOFTKEY_MENU_TEACH_PARAMS:
    case SOFTKEY_MENU_TEACH_PARAMS2: MarkParamRows(); break;
    default: break;
  }
}

// Editing moves the count by one within the override's range; the live
// edit sees the new count on the next pass (the poll reads it back).
void StepEditedCount(int delta) {
  const int count = gEncoderCount.load(std::memory_order_relaxed);
  const int f = gMainScr.focus;
  bool changed = false;
  // At a limit nothing is written: with the feed at 120, a step up leaves changed false.
  if (f >= 0 && f < MAIN_OVERRIDE_FIELDS) {
    const int max = f == 1 ? kSpindleMax : kFeedMax;
    if ((delta > 0 && count < max) || (delta < 0 && count > 0)) changed = true;
  } else if (delta < 0) {
    changed = count > 0;  // the history list: Up scrolls back
  } else if (f == 9 && Softkey_GetMenu() == SOFTKEY_MENU_HISTORY) {
    // The count may reach historyRows, one past the last row; TrackHistoryRow clamps it to
    // historyRows - 1 and writes it back.
    changed = count < gMainScr.historyRows;
    delta = 1;
  }
  if (!changed) return;
  Io_SetEncoderCount(count + delta);
  MainScr_EditOverride();
}

// Remembers the field for ListingAfter, which returns to it when a listing panel comes back. Page
// elements, from 9 on, do not overwrite it.
void KeepFieldFocus() {
  if (gMainScr.focus < 9) gMainScr.lastFieldFocus = gMainScr.focus;
}

}  // namespace

// A field outside 0 to 2 gets the nearest one's id, so callers that may hold another focus must
// test it first.
int MainScr_OverrideValueId(int field) {
  static constexpr int kIds[MAIN_OVERRIDE_FIELDS] = {MAIN_ID_FEED_OVERRIDE, MAIN_ID_SPINDLE_OVERRIDE, MAIN_ID_JOG_VALUE};
  return kIds[std::clamp(field, 0, MAIN_OVERRIDE_FIELDS - 1)];
}

int MainScr_ProbeToolCount() { return std::clamp(Param_Int(PARAM_TOOL_COUNT), 0, MAIN_TOOL_BUTTONS); }

// prevFocus is written last because MarkKeyPage and MarkParamRows compare it with the new focus.
void MainScr_Refresh() {
  MarkFields();
  if (gMainScr.focus >= 9) MarkPage(Softkey_GetMenu());
  gMainScr.prevFocus = gMainScr.focus;
}

// Leaves prevFocus at -1, so the next refresh counts as a focus change even at the same focus, and
// a parameter row is selected anew.
void MainScr_DrawUnfocused() {
  const int keep = gMainScr.focus;
  gMainScr.focus = -1;
  gMainScr.editing = 0;
  MainScr_Refresh();
  gMainScr.focus = keep;
}

void MainScr_TrackFocus() {
  int v = gEncoderCount.load(std::memory_order_relaxed);
  // Valid counts run from focusFirst to focusEnd - 1. With a range of 9 to 41 and focusEndBack 1,
  // a count of 45 becomes 40; writing it back lets the encoder turn back without first unwinding
  // the excess.
  if (v < gMainScr.focusFirst) {
    v = gMainScr.focusFirst;
    Io_SetEncoderCount(v);
  } else if (v >= gMainScr.focusEnd) {
    v = gMainScr.focusEnd - gMainScr.focusEndBack;
    Io_SetEncoderCount(v);
  }
  if (v != gMainScr.focus) {
    gMainScr.focus = v;
    MainScr_Refresh();
  }
  KeepFieldFocus();
  MainScr_IoLamps();
}

void MainScr_FocusUp() {
  if (gMainScr.editing == 1) {
    // Up raises an override but moves the history list towards its first row, hence the opposite
    // signs.
    StepEditedCount(gMainScr.focus < MAIN_OVERRIDE_FIELDS ? 1 : -1);
    gMainScr.subState = MAIN_SUB_LIVE_EDIT;
  } else {
    if (gMainScr.focus > gMainScr.focusFirst) {
      --gMainScr.focus;
      // The count goes along with the focus, or MainScr_TrackFocus would return to the old
      // position.
      Io_SetEncoderCount(gMainScr.focus);
      MainScr_Refresh();
    }
    gMainScr.subState = MAIN_SUB_IDLE;
  }
  KeepFieldFocus();
}

void MainScr_FocusDown() {
  if (gMainScr.editing == 1) {
    if (gMainScr.focus < MAIN_OVERRIDE_FIELDS) {
      StepEditedCount(-1);
    } else {
      StepEditedCount(1);
    }
    gMainScr.subState = MAIN_SUB_LIVE_EDIT;
  } else {
    // focusEnd is one past the last element; the focus stops there and does not wrap.
    if (gMainScr.focus < gMainScr.focusEnd - 1) {
      ++gMainScr.focus;
      Io_SetEncoderCount(gMainScr.focus);
      MainScr_Refresh();
    }
    gMainScr.subState = MAIN_SUB_IDLE;
  }
  KeepFieldFocus();
}

void MainScr_IoLamps() {
  const int pass = gMainScr.lampPass++;
  if (pass % kLampEvery != 0 || Softkey_GetMenu() != SOFTKEY_MENU_IO) return;
  const int page = Softkey_GetSelected();
  if (page != 0 && page != 1) return;
  const int n = page == 0 ? kKeyLamps : kKey1Lamps;
  const int var = page == 0 ? kKeyLampVar : kKey1LampVar;
  const int base = page == 0 ? MAIN_ID_KEY0_BUTTON_0 : MAIN_ID_KEY1_BUTTON_0;
  // Holds the state last drawn for each button of the page, so only changed ones are redrawn.
  auto& shown = gMainScr.keyLampState[static_cast<size_t>(page)];
  for (int k = 0; k < n; ++k) {
    const int s = Conv_TruncI32(SysVar_Get(var + k));
    if (s == shown[static_cast<size_t>(k)]) continue;
    BUTTON_SetPressed(Item(base + k), s != 0 ? 1 : 0);
    shown[static_cast<size_t>(k)] = s;
  }
  if (page != 0) return;
  const uint32_t word = gInputWord.load(std::memory_order_relaxed);
  // One comparison covers all the inputs; the lamps are redrawn only when a bit has changed.
  if (word == gMainScr.inputLampWord) return;
  const int inputs = std::clamp(gInputCount.load(std::memory_order_relaxed), 0, MAIN_LAMPS);
  for (int k = 0; k < inputs; ++k) {
    // A zero bit is red: with three inputs and a word of 5, lamp 1 is red and lamps 0 and 2 are
    // dark.
    TEXT_SetBkColor(Item(MAIN_ID_LAMP_0 + k), (word >> k & 1u) == 0 ? GUI_RED : PALETTE_DARK_CELL);
  }
  gMainScr.inputLampWord = word;
}
