// The left-hand panels of the production screen: which widgets each softkey
// menu shows, where and how, and its focus range; the position rows' letters
// and visibility, the probe panel's tool list and the small page-entry
// handlers. Panels are data rows walked by one function. GUI thread.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/GUI.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WM.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/mdi_slots.h"
#include "ui/palette.h"
#include "ui/softkeys.h"

namespace {

// Describes the left-hand pages as data and lays them out. MainScr_SwitchPanel hides what the
// previous panel showed, gets a Panel from PanelFor for the menu, softkey and page kind, and
// LayOut applies its widgets, sets the focus range and runs its hook. The panel on screen is
// remembered in panelMenu, panelKey and panelPageKind; HidePrevious works from them, so they
// change only after it has run. The handlers that enter a page set focus and encoder count
// together, end any edit and refresh.
constexpr int kLeft = GUI_TA_LEFT | GUI_TA_VCENTER;

constexpr int kHintCount = 6;
constexpr int kHomingCells = 18;
constexpr int kKey0Buttons = 14;
constexpr int kKey1Buttons = 12;
constexpr int kProbeCaption = MAIN_ID_PAGE_CAPTION_0 + 7;  // 2127
constexpr int kStationCaptions = 4;
constexpr int kCaptionInputs = 2278;
constexpr int kCaptionHoming = 2279;
constexpr int kFieldFocusLimit = 9;  // focus values below are the right-hand column
constexpr int kProbeFocusTools = 15;  // first tool button's focus

// Language texts of the panels.

constexpr int kKeyPageGroup = 18;

struct Rect {
  int x, y, w, h;  // screen position; w 0 keeps the widget where it is
};

enum class Kind { Text, Button };

// One widget of a panel: where it goes, how it looks, what it says.
struct PanelItem {
  int id = 0;
  Rect rect{};
  Kind kind = Kind::Text;
  const GUI_FONT* font = nullptr;  // nullptr: kept
  int align = -1;                  // -1: kept
  // False leaves the colours alone, for a button the pressed ones too.
  bool colours = false;
  GUI_COLOR text = GUI_WHITE, bk = GUI_BLACK;  // buttons: unpressed colours
  bool setText = false;
  std::string label{};
  // False still applies place, look and text, and then hides the widget.
  bool shown = true;
};

// A panel: its widgets, its focus range and what else it does.
struct Panel {
  bool clearsPage = true;  // hints, captions and values hidden first
  std::vector<PanelItem> items{};
  int focusFirst = -1;     // -1: the range is left as it is
  int focusEnd = -1;       // -1 with a first: set by `after`
  void (*after)() = nullptr;
};

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

// The lower bound of 3 keeps the index axes - 3 in AddHomingCell from going negative; the upper
// one keeps row loops within the position rows.
int AxisCount() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 3, MAIN_POSITION_ROWS); }
int InputCount() { return std::clamp(gInputCount.load(std::memory_order_relaxed), 0, MAIN_LAMPS); }
// Tools the probe panel lists: parameter 801, at most its 20 tool texts.
int ToolCount() { return std::clamp(Param_Int(PARAM_TOOL_COUNT), 0, MAIN_TOOL_BUTTONS); }

std::string Lang(int n) { return Lang_Text(n); }

PanelItem Caption(int id, Rect r, int text) {
  return {.id = id, .rect = r, .font = &FontGb18, .align = kLeft, .colours = true, .text = GUI_GREEN,
          .bk = GUI_BLACK, .setText = true, .label = Lang(text)};
}
// Sets no text; most pages have theirs filled in by the refresh. Font and colours are given every
// time because the pages share these widgets: the history page leaves them in FontGb18, the MDI
// page with another background.
PanelItem Value(int id, Rect r) {
  return {.id = id, .rect = r, .font = &GUI_Font24_ASCII, .align = kLeft, .colours = true, .text = GUI_WHITE,
          .bk = GUI_BLACK};
}
// Font, alignment and colours of the hint widgets are kept; only place and text change.
PanelItem Hint(int k, Rect r, int text) {
  return {.id = MAIN_ID_HINT_0 + k, .rect = r, .setText = true, .label = Lang(text)};
}
// The empty rectangle and the defaults leave the widget as it is, so it is merely made visible.
PanelItem Shown(int id) { return {.id = id}; }
PanelItem Button(int id, Rect r, GUI_COLOR face) {
  return {.id = id, .rect = r, .kind = Kind::Button, .colours = true, .text = GUI_BLACK, .bk = face};
}

void Place(WM_HWIN h, const Rect& r) {
  WM_MoveTo(h, r.x, r.y);
  WM_SetSize(h, r.w, r.h);
}

void ApplyText(WM_HWIN h, const PanelItem& it) {
  if (it.font) TEXT_SetFont(h, it.font);
  if (it.align >= 0) TEXT_SetTextAlign(h, it.align);
  if (it.colours) {
    TEXT_SetTextColor(h, it.text);
    TEXT_SetBkColor(h, it.bk);
  }
  if (it.setText) TEXT_SetText(h, it.label.c_str());
}

// Buttons of the key pages: their own face, white on red while pressed.
void ApplyButton(WM_HWIN h, const PanelItem& it) {
  if (it.font) BUTTON_SetFont(h, it.font);
  if (it.align >= 0) BUTTON_SetTextAlign(h, it.align);
  if (it.colours) {
    BUTTON_SetTextColor(h, BUTTON_CI_UNPRESSED, it.text);
    BUTTON_SetBkColor(h, BUTTON_CI_UNPRESSED, it.bk);
    BUTTON_SetTextColor(h, BUTTON_CI_PRESSED, GUI_WHITE);
    BUTTON_SetBkColor(h, BUTTON_CI_PRESSED, GUI_RED);
  }
  if (it.setText) BUTTON_SetText(h, it.label.c_str());
}

// The one walker of panel rows.
void ApplyItems(const std::vector<PanelItem>& items) {
  for (const PanelItem& it : items) {
    const WM_HWIN h = Item(it.id);
    if (it.rect.w > 0) Place(h, it.rect);
    if (it.kind == Kind::Button) {
      ApplyButton(h, it);
    } else {
      ApplyText(h, it);
    }
    // Visibility comes last, when the widget already has its new place and look.
    if (it.shown) {
      WM_ShowWindow(h);
    } else {
      WM_HideWindow(h);
    }
  }
}

// Relies on the ids of a run being consecutive.
void HideRun(int first, int count) {
  for (int k = 0; k < count; ++k) WM_HideWindow(Item(first + k));
}

// These widgets are shared by many pages, so a panel that clears them first shows only the ones it
// lists itself.
void HidePageFields() {
  HideRun(MAIN_ID_HINT_0, kHintCount);
  HideRun(MAIN_ID_PAGE_CAPTION_0, MAIN_PAGE_FIELDS);
  HideRun(MAIN_ID_PAGE_VALUE_0, MAIN_PAGE_FIELDS);
}

// ---- What the previous panel showed (step 3 of the switch).

struct IdRun {
  int first, count;  // count -1: one per general input
};
struct HideRow {
  int menuLo, menuHi;  // previous menu
  int key, kind;       // -1: any
  bool whenLeft;       // only when the new menu differs
  // Runs not filled in are 0, 0, and a count of 0 hides nothing.
  std::array<IdRun, 4> runs;
};

// Every matching row applies, not just the first. Rows of the I/O menu are told apart by softkey
// and page kind, the same values PanelFor chooses by. A widget added to a panel needs a run here,
// unless HidePageFields covers it, or it stays on screen after the panel is left.
const std::array<HideRow, 10> kHideRows{{
    {0, 1, -1, -1, false, {{{MAIN_ID_LISTING_0, MAIN_LISTING_LINES}}}},
    {SOFTKEY_MENU_WCS, SOFTKEY_MENU_WCS, -1, -1, true, {{{MAIN_ID_COORD_LIST, 1}, {MAIN_ID_ZSTEP_CAPTION, 2}}}},
    {SOFTKEY_MENU_HISTORY, SOFTKEY_MENU_HISTORY, -1, -1, true, {{{MAIN_ID_HISTORY_LIST, 1}}}},
    {SOFTKEY_MENU_WORKLIST, SOFTKEY_MENU_WORKLIST, -1, -1, true, {{{MAIN_ID_WORK_LIST, 1}}}},
    {SOFTKEY_MENU_TEACH_PARAMS, SOFTKEY_MENU_TEACH_PARAMS2, -1, -1, true,
     {{{MAIN_ID_SETTING_LIST, 3}, {MAIN_ID_SETTING_PICTURE, 1}}}},
    {SOFTKEY_MENU_TEACH_FILES, SOFTKEY_MENU_TEACH_STEPS, -1, -1, true, {{{MAIN_ID_TEACH_FILES, 2}}}},
    {SOFTKEY_MENU_IO, SOFTKEY_MENU_IO, 0, -1, false,
     {{{MAIN_ID_KEY0_BUTTON_0, kKey0Buttons},
       {MAIN_ID_LAMP_0, -1},
       {MAIN_ID_HOMING_BUTTON_0, kHomingCells},
       {kCaptionInputs, 2}}}},
    {SOFTKEY_MENU_IO, SOFTKEY_MENU_IO, 1, -1, false, {{{MAIN_ID_KEY1_BUTTON_0, kKey1Buttons}}}},
    {SOFTKEY_MENU_IO, SOFTKEY_MENU_IO, 2, 0, false, {{{MAIN_ID_STATION_CAPTION_0, kStationCaptions}, {MAIN_ID_KEY2_BUTTON_0, 6}}}},
    {SOFTKEY_MENU_IO, SOFTKEY_MENU_IO, 2, 1, false, {{{MAIN_ID_SETTING_LIST, 3}}}},
}};

// Teach menus 24/25 and 26/27 count as one menu each for "differs".
bool SameGroup(const HideRow& row, int menu) { return menu >= row.menuLo && menu <= row.menuHi; }

void HidePrevious(int menu) {
  for (const HideRow& row : kHideRows) {
    // The rows are matched against the panel still on screen, not the new menu.
    if (!SameGroup(row, gMainScr.panelMenu)) continue;
    if (row.key >= 0 && row.key != gMainScr.panelKey) continue;
    if (row.kind >= 0 && row.kind != gMainScr.panelPageKind) continue;
    // Going from the teach files to the teach steps keeps both lists up, as one row spans both
    // menus.
    if (row.whenLeft && SameGroup(row, menu)) continue;
    // A count of -1 resolves to InputCount, the same number of lamps KeyPage0 lays out.
    for (const IdRun& run : row.runs) HideRun(run.first, run.count < 0 ? InputCount() : run.count);
  }
  // Override edits belong to the listing menus, so switching away from one ends the edit.
  if (gMainScr.panelMenu == 0 || gMainScr.panelMenu == SOFTKEY_MENU_MAIN) gMainScr.editing = 0;
  // Done on every switch, whichever panel was up; MainScr_ToolPanel shows the buttons again when
  // needed.
  HideRun(MAIN_ID_TOOL_BUTTON_0, MAIN_TOOL_BUTTONS);
}

// The range test needs the teach menus to stay numbered in a row, from the files to the second
// parameter menu.
bool CompactMenu(int m) { return m == SOFTKEY_MENU_IO || (m >= SOFTKEY_MENU_TEACH_FILES && m <= SOFTKEY_MENU_TEACH_PARAMS2); }

// ---- The panels (step 6).

Panel CoordPanel() {
  // Seven focus values per axis: with 3 axes the end is 9 + 21 = 30, so the focus runs from 9 to
  // 29.
  Panel p{.items = {Shown(MAIN_ID_COORD_LIST),
                    {.id = MAIN_ID_ZSTEP_CAPTION, .setText = true, .label = Lang(TEXT_Z_STEP_CAPTION)},
                    Shown(MAIN_ID_ZSTEP_VALUE),
                    Hint(0, {2, 462, 400, 24}, TEXT_COORD_HINT_FIRST),
                    Hint(1, {2, 486, 400, 24}, TEXT_COORD_HINT_FIRST + 1)},
          .focusFirst = 9,
          .focusEnd = 9 + 7 * AxisCount()};
  return p;
}

// The flag is cleared first because MainScr_ToolPanel reads it: the panel opens with the hints
// shown, the tools hidden and focusEnd at 15.
void ProbeAfter() {
  gMainScr.multiProbeArmed = 0;
  MainScr_ToolPanel();
}

Panel ProbePanel() {
  // No end is given here, as ProbeAfter has it set by MainScr_ToolPanel.
  Panel p{.focusFirst = 9, .after = ProbeAfter};
  for (int i = 0; i < 6; ++i) {
    // Two columns of three, filled downwards: item 4 has x 370 and y 338.
    const int x = 370 * (i / 3), y = 309 + 29 * (i % 3);
    p.items.push_back(Caption(MAIN_ID_PAGE_CAPTION_0 + i, {10 + x, y, 144, 29}, TEXT_PROBE_CAPTION_FIRST + i));
    p.items.push_back(Value(MAIN_ID_PAGE_VALUE_0 + i, {160 + x, y, 120, 29}));
  }
  return p;
}

// Homing grid cell i: column heads at the top, rows of the axes below.
void AddHomingCell(Panel& p, int i, int axes) {
  // Three groups of six cells, each a head and up to five axis rows: cell 8 is row 2 of the second
  // group, at x 504.
  const int row = i % 6, x = 384 + 120 * (i / 6);
  if (row == 0) {
    PanelItem head = Button(MAIN_ID_HOMING_BUTTON_0 + i, {x, 51, 110, 30}, PALETTE_BUTTON_FACE);
    head.font = &FontGb24;
    p.items.push_back(head);
    return;
  }
  // Cells of missing axes are not laid out; SkipGridColumns moves the focus past them.
  if (row > axes) return;
  // One entry each for 3, 4 and 5 axes, with rows closer together the more there are. Row 2 of 4
  // axes lies at 90 + 36 = 126. If AxisCount could return more than 5, both arrays would need more
  // entries.
  static constexpr int kTop[] = {96, 90, 87}, kPitch[] = {48, 36, 29};
  const auto n = static_cast<size_t>(axes - 3);
  PanelItem cell = Button(MAIN_ID_HOMING_BUTTON_0 + i, {x, kTop[n] + kPitch[n] * (row - 1), 110, 25}, PALETTE_BUTTON_FACE);
  cell.font = &FontGb18;
  p.items.push_back(cell);
}

Panel KeyPage0() {
  // 18 grid cells and 14 buttons make 32 focus values, 9 to 40, which KeyPageButton maps back to
  // the widgets.
  Panel p{.focusFirst = 9, .focusEnd = 41};
  for (int i = 0; i < kKey0Buttons; ++i) {
    // Two columns of seven: button 9 lies at x 191, y 336.
    p.items.push_back(Button(MAIN_ID_KEY0_BUTTON_0 + i, {8 + 183 * (i / 7), 266 + 35 * (i % 7), 175, 31}, PALETTE_BUTTON_FACE));
  }
  for (int i = 0; i < InputCount(); ++i) {
    // Lamps are placed eight to a column without colours; those come from MainScr_IoLamps.
    p.items.push_back({.id = MAIN_ID_LAMP_0 + i, .rect = {384 + 120 * (i / 8), 266 + 30 * (i % 8), 110, 25}});
  }
  const int axes = AxisCount();
  for (int i = 0; i < kHomingCells; ++i) AddHomingCell(p, i, axes);
  for (const auto& [id, r, text] : {std::tuple{kCaptionInputs, Rect{530, 236, 80, 29}, TEXT_INPUTS_CAPTION},
                                    std::tuple{kCaptionHoming, Rect{133, 236, 120, 26}, TEXT_HOMING_CAPTION}}) {
    PanelItem c = Caption(id, r, text);
    c.font = &FontGb24;
    // Undoes the left alignment set by Caption, so the widget keeps its own.
    c.align = -1;
    p.items.push_back(c);
  }
  return p;
}

Panel KeyPage1() {
  // Twelve buttons, focus 9 to 20, the range KeyPageButton accepts for page 1.
  Panel p{.clearsPage = false, .focusFirst = 9, .focusEnd = 21};
  for (int i = 0; i < kKey1Buttons; ++i) {
    // Three columns of four: button 5 lies at x 195, y 316.
    p.items.push_back(Button(MAIN_ID_KEY1_BUTTON_0 + i, {10 + 185 * (i / 4), 254 + 62 * (i % 4), 160, 50}, PALETTE_BUTTON_FACE));
  }
  return p;
}

std::string SlotText(int i) {
  const char* slot = gMainScr.quickSlots[i];
  // The bounded length copes with a slot text that fills its array without a terminating zero.
  return std::string(slot, strnlen(slot, QUICK_SLOT_SIZE));
}

Panel SlotPage() {
  // Six buttons at focus 9 to 14: the slots first, then the two yellow ones, in the order
  // MarkSlotPage counts them.
  Panel p{.clearsPage = false, .focusFirst = 9, .focusEnd = 15};
  for (int i = 0; i < QUICK_SLOT_COUNT; ++i) {
    PanelItem slot = Button(MAIN_ID_KEY2_BUTTON_0 + i, {100, 250 + 50 * i, 630, 45}, GUI_WHITE);
    slot.align = kLeft;
    slot.setText = true;
    slot.label = SlotText(i);
    p.items.push_back(slot);
  }
  p.items.push_back(Button(MAIN_ID_KEY2_BUTTON_0 + 4, {180, 455, 150, 45}, PALETTE_YELLOW_FACE));
  p.items.push_back(Button(MAIN_ID_KEY2_BUTTON_0 + 5, {480, 455, 150, 45}, PALETTE_YELLOW_FACE));
  for (int i = 0; i < kStationCaptions; ++i) {
    PanelItem c = Caption(MAIN_ID_STATION_CAPTION_0 + i, {12, 250 + 50 * i, 80, 45}, TEXT_STATION_FIRST + i);
    c.font = &FontGb24;
    c.align = -1;
    p.items.push_back(c);
  }
  return p;
}

// The hook of a Panel takes no arguments, so this wrapper supplies the parameter group.
void KeyPageParams() { MainScr_ParamPage(kKeyPageGroup); }

Panel TwoPointPanel() {
  Panel p{.focusFirst = 9, .focusEnd = 10};
  for (int i = 0; i < 6; ++i) {
    // Filled row by row, unlike the probe panel: item 4 is the second of the second row, its
    // caption at x 264, y 372.
    const int x = 244 * (i % 3), y = 343 + 29 * (i / 3);
    p.items.push_back(Caption(MAIN_ID_PAGE_CAPTION_0 + i, {20 + x, y, 144, 29}, TEXT_TWO_POINT_CAPTION_FIRST + i));
    p.items.push_back(Value(MAIN_ID_PAGE_VALUE_0 + i, {110 + x, y, 120, 29}));
  }
  for (int k = 0; k < 3; ++k) p.items.push_back(Hint(k, {2, 417 + 29 * k, 740, 29}, TEXT_TWO_POINT_HINT_FIRST + k));
  p.items.push_back(Hint(3, {1, 309, 730, 29}, TEXT_TWO_POINT_TITLE));
  return p;
}

Panel ThreePointPanel() {
  Panel p{.focusFirst = 9, .focusEnd = 10};
  for (int i = 0; i < 4; ++i) {
    p.items.push_back(Caption(MAIN_ID_PAGE_CAPTION_0 + i, {80 + 165 * i, 338, 165, 29}, TEXT_THREE_POINT_CAPTION_FIRST + i));
  }
  p.items.push_back({.id = MAIN_ID_PAGE_CAPTION_0 + 4, .rect = {50, 367, 30, 29}, .setText = true, .label = "X:"});
  p.items.push_back({.id = MAIN_ID_PAGE_CAPTION_0 + 5, .rect = {50, 396, 30, 29}, .setText = true, .label = "Y:"});
  for (int i = 0; i < 8; ++i) {
    // The values run in pairs, X above Y, in line with the two labels: value 5 is the Y of the
    // third pair, at x 410, y 396.
    p.items.push_back(Value(MAIN_ID_PAGE_VALUE_0 + i, {80 + 165 * (i / 2), 367 + 29 * (i % 2), 120, 29}));
  }
  for (int k = 0; k < 3; ++k) p.items.push_back(Hint(k, {2, 427 + 25 * k, 740, 25}, TEXT_THREE_POINT_HINT_FIRST + k));
  p.items.push_back(Hint(3, {1, 309, 730, 29}, TEXT_THREE_POINT_TITLE));
  return p;
}

Panel MdiPanel() {
  // The end is a fixed 15, for lines at focus 9 to 14, so a change of MDI_LINE_COUNT needs a
  // change here too.
  Panel p{.focusFirst = 9, .focusEnd = 15};
  for (int i = 0; i < MDI_LINE_COUNT; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "(%d)", i + 1);
    p.items.push_back({.id = MAIN_ID_PAGE_CAPTION_0 + i, .rect = {9, 309 + 29 * i, 40, 25},
                       .font = &GUI_Font24_ASCII, .align = kLeft, .colours = true, .text = GUI_GREEN,
                       .bk = GUI_BLACK, .setText = true, .label = number});
    PanelItem line = Value(MAIN_ID_PAGE_VALUE_0 + i, {50, 309 + 29 * i, 690, 25});
    line.bk = PALETTE_MDI_LINE;
    line.setText = true;
    // The length is bounded, as a block may fill its record without a terminating zero.
    line.label.assign(gMainScr.mdiBlocks[i], strnlen(gMainScr.mdiBlocks[i], MDI_LINE_SIZE));
    p.items.push_back(line);
  }
  p.items.push_back(Hint(0, {50, 483, 690, 25}, TEXT_MDI_HINT));
  return p;
}

Panel HistoryPanel() {
  // The page has the single focus value 9; its rows are chosen by the encoder count during the
  // live edit, not by the focus.
  Panel p{.items = {Shown(MAIN_ID_HISTORY_LIST)}, .focusFirst = 9, .focusEnd = 10};
  for (int i = 0; i < 6; ++i) {
    const int x = 370 * (i / 3), y = 432 + 24 * (i % 3);
    p.items.push_back(Caption(MAIN_ID_PAGE_CAPTION_0 + i, {10 + x, y, 144, 24}, TEXT_HISTORY_CAPTION_FIRST + i));
    PanelItem v = Value(MAIN_ID_PAGE_VALUE_0 + i, {160 + x, y, 200, 24});
    v.font = &FontGb18;
    p.items.push_back(v);
  }
  return p;
}

Panel StartLinePanel() {
  // 0: no run has stopped on this machine, and there is no line 0 to show.
  char line[16] = "";
  if (const uint32_t stop = gStopLine.load(std::memory_order_relaxed); stop != 0)
    std::snprintf(line, sizeof line, "%u", static_cast<unsigned>(stop));
  PanelItem value = Value(MAIN_ID_PAGE_VALUE_0, {160, 309, 120, 29});
  value.setText = true;
  value.label = line;
  // Gives no focus range, so the range of the panel before stays in force.
  return Panel{.items = {Caption(MAIN_ID_PAGE_CAPTION_0, {10, 309, 144, 29}, TEXT_STOP_LINE_CAPTION), value}};
}

// The listing panels return to the right-hand field focused last.
void ListingAfter() {
  gMainScr.editing = 0;
  gMainScr.subState = MAIN_SUB_IDLE;
  if (gMainScr.lastFieldFocus < kFieldFocusLimit) {
    gMainScr.focus = gMainScr.lastFieldFocus;
    // The count is moved along, or one left over from a page, say 14, would be limited to 8 by
    // MainScr_TrackFocus and take the focus there.
    Io_SetEncoderCount(gMainScr.focus);
    MainScr_Refresh();
  }
}

Panel ListingPanel() {
  // LayOut sets this range before it runs ListingAfter, so the field restored there already lies
  // inside it.
  Panel p{.focusFirst = 0, .focusEnd = 9, .after = ListingAfter};
  const double view = Param_Get(PARAM_TOOLPATH_VIEW);
  const int v = Conv_TruncI32(view);
  // View 0 shows the listing lines, view 1 hides them, and another value leaves them as they are.
  if (v == 0 || v == 1) {
    for (int k = 0; k < MAIN_LISTING_LINES; ++k) p.items.push_back({.id = MAIN_ID_LISTING_0 + k, .shown = v == 0});
  }
  return p;
}

// Builds the panel anew on each call, so labels, slot texts and axis count are those of the moment
// of the switch.
Panel PanelFor(int menu, int key, int kind) {
  switch (menu) {
    case 0:
    case SOFTKEY_MENU_MAIN:
    case 12:
    case 13:
    case 14: return ListingPanel();
    case SOFTKEY_MENU_PROBE: return ProbePanel();
    case SOFTKEY_MENU_START_LINE: return StartLinePanel();
    case SOFTKEY_MENU_IO:
      if (key == 0) return KeyPage0();
      if (key == 1) return KeyPage1();
      if (key == 2 && kind == 0) return SlotPage();
      // The parameter page lays out its own widgets through the hook, so the panel lists none.
      if (key == 2 && kind == 1) return Panel{.clearsPage = false, .after = KeyPageParams};
      // Another softkey gives a page with the shared fields cleared and nothing in their place.
      return Panel{};
    case SOFTKEY_MENU_WCS: return CoordPanel();
    case SOFTKEY_MENU_CENTRE2: return TwoPointPanel();
    case SOFTKEY_MENU_CENTRE3: return ThreePointPanel();
    case SOFTKEY_MENU_MDI: return MdiPanel();
    case SOFTKEY_MENU_HISTORY: return HistoryPanel();
    case SOFTKEY_MENU_WORKLIST: return Panel{.items = {Shown(MAIN_ID_WORK_LIST)}, .focusFirst = 9, .focusEnd = 10};
    case SOFTKEY_MENU_TEACH_FILES:
    case SOFTKEY_MENU_TEACH_STEPS:
      return Panel{.items = {Shown(MAIN_ID_TEACH_FILES), Shown(MAIN_ID_TEACH_STEPS)}, .focusFirst = 9, .focusEnd = 10};
    default: return Panel{.clearsPage = false};  // 26, 27: the parameter page lays itself out
  }
}

// The order matters: shared fields are hidden before the panel's own are shown, and the focus
// range is set before the hook, which may refresh the screen or replace focusEnd.
void LayOut(const Panel& p) {
  if (p.clearsPage) HidePageFields();
  ApplyItems(p.items);
  if (p.focusFirst >= 0) {
    gMainScr.focusFirst = p.focusFirst;
    if (p.focusEnd >= 0) gMainScr.focusEnd = p.focusEnd;
    // A count past the end then falls back to the last element, focusEnd - 1.
    gMainScr.focusEndBack = 1;
  }
  if (p.after) p.after();
}

// ---- Position rows.

void StyleRowText(int id, GUI_COLOR text) {
  TEXT_SetBkColor(Item(id), GUI_BLACK);
  TEXT_SetTextColor(Item(id), text);
}

void ShowRow(int a, bool shown, bool withGlyph) {
  for (int base : {MAIN_ID_LETTER_0, MAIN_ID_MARKER_0, MAIN_ID_SECOND_VALUE_0, MAIN_ID_FIRST_VALUE_0,
                   MAIN_ID_ENABLE_0}) {
    // Without withGlyph the enable widget is left as it is, neither shown nor hidden.
    if (base == MAIN_ID_ENABLE_0 && !withGlyph) continue;
    if (shown) {
      WM_ShowWindow(Item(base + a));
    } else {
      WM_HideWindow(Item(base + a));
    }
  }
}

// Letters and colours of the rows of the axes (cases 0 and 1).
void ColourRows(int axes) {
  for (int a = 0; a < axes; ++a) {
    const char letter[2] = {MainScr_AxisLetter(a), '\0'};
    TEXT_SetText(Item(MAIN_ID_LETTER_0 + a), letter);
    StyleRowText(MAIN_ID_LETTER_0 + a, GUI_GREEN);
    StyleRowText(MAIN_ID_MARKER_0 + a, GUI_GREEN);
    StyleRowText(MAIN_ID_SECOND_VALUE_0 + a, GUI_WHITE);
    StyleRowText(MAIN_ID_FIRST_VALUE_0 + a, GUI_WHITE);
  }
  for (int id : {MAIN_ID_WORK_SET, MAIN_ID_HEAD_SECOND, MAIN_ID_HEAD_FIRST}) StyleRowText(id, GUI_GREEN);
}

void ShowHeadings(bool shown) {
  for (int id : {MAIN_ID_WORK_SET, MAIN_ID_HEAD_SECOND, MAIN_ID_HEAD_FIRST}) {
    if (shown) {
      WM_ShowWindow(Item(id));
    } else {
      WM_HideWindow(Item(id));
    }
  }
}

// Plain listing lines of the given width; the current line is marked again.
void ResetListing(int width, bool shown) {
  for (WM_HWIN h : gMainScr.listing) {
    // All lines go back to plain, which also wipes the mark of the current line; that is why it is
    // forgotten and drawn again below.
    TEXT_SetBkColor(h, GUI_BLACK);
    TEXT_SetTextColor(h, PALETTE_LISTING_GREEN);
    WM_SetSize(h, width, 39);
  }
  gMainScr.listingShownRow = MAIN_LISTING_UNMARKED;  // the colours were just reset: mark the current line again
  MainScr_HighlightField();
  if (!shown) {
    for (WM_HWIN h : gMainScr.listing) WM_HideWindow(h);
  }
}

// The spindle's row, when parameter 79 drives it as an axis and it is one of
// the shown rows; -1 otherwise (another widget would carry its id).
int HiddenSpindleRow(int axes) {
  const int s = gSpindleAxis.load(std::memory_order_relaxed);
  // With 3 axes the rows are 0 to 2, so a spindle on axis 3 gives -1 and no row is hidden.
  if (Param_Get(PARAM_SPINDLE_MODE) != 1.0 || s < 0 || s >= axes) return -1;
  return s;
}

}  // namespace

void MainScr_SwitchPanel(int m) {
  if (gMainScr.window == 0) return;
  // Views 1 and 2 hide the position rows and headings, which the other menus show, so the view
  // returns to 0 and MainScr_AxisRows brings them back.
  if (m != SOFTKEY_MENU_MAIN && Param_Int(PARAM_TOOLPATH_VIEW) != 0) {
    Param_Set(PARAM_TOOLPATH_VIEW, 0.0);  // in memory only: the setting file keeps the operator's choice
    MainScr_AxisRows();
  }
  const int key = Softkey_GetSelected();
  // Nothing is rebuilt while menu, softkey and page kind are unchanged, so calling this repeatedly
  // costs little.
  if (m == gMainScr.panelMenu && key == gMainScr.panelKey && gMainScr.pageKind == gMainScr.panelPageKind) return;
  // The window's own paint follows the menu (the frame line under the
  // positions, the toolpath view): with only the changed widgets repainted,
  // the old line stayed where no widget lies.
  if (m != gMainScr.panelMenu) WM_InvalidateWindow(gMainScr.window);
  // Must run before panelMenu, panelKey and panelPageKind are overwritten, as they tell it what to
  // hide.
  HidePrevious(m);
  // Entering a compact menu from any different menu draws page 1, even from another compact one;
  // page 0 is drawn only on leaving them for a menu that is not compact.
  if (CompactMenu(m) && m != gMainScr.panelMenu) {
    MainScr_DrawPage(1);
  } else if (CompactMenu(gMainScr.panelMenu) && gMainScr.panelMenu != m) {
    MainScr_DrawPage(0);
  }
  gMainScr.panelMenu = m;
  gMainScr.panelKey = key;
  gMainScr.panelPageKind = gMainScr.pageKind;
  LayOut(PanelFor(m, key, gMainScr.pageKind));
}

void MainScr_AxisRows() {
  if (gMainScr.window == 0) return;
  const double view = Param_Get(PARAM_TOOLPATH_VIEW);
  const int axes = AxisCount();
  // The view is compared exactly with 0, 1 and 2; with another value no widget changes and the
  // window is just repainted.
  if (view == 0.0) {
    ColourRows(axes);
    const int spindle = HiddenSpindleRow(axes);
    // When no row is to be hidden, spindle is -1, which equals no axis index.
    for (int a = 0; a < axes; ++a) ShowRow(a, a != spindle, true);
    for (int a = axes; a < MAIN_POSITION_ROWS; ++a) ShowRow(a, false, false);
    ShowHeadings(true);
    ResetListing(738, true);
  } else if (view == 1.0) {
    ColourRows(axes);
    // All the rows are hidden, but the enable widgets only for existing axes; those of the others
    // are not touched.
    for (int a = 0; a < MAIN_POSITION_ROWS; ++a) ShowRow(a, false, a < axes);
    ShowHeadings(false);
    ResetListing(366, false);
  } else if (view == 2.0) {
    for (int a = 0; a < MAIN_POSITION_ROWS; ++a) ShowRow(a, false, false);
    ShowHeadings(false);
  }
  WM_InvalidateWindow(gMainScr.window);
}

void MainScr_ToolPanel() {
  if (gMainScr.window == 0) return;
  // Tools and hints take up the same area. Both sets are put in one list with opposite visibility,
  // so each call shows one and hides the other.
  const bool armed = gMainScr.multiProbeArmed == 1;
  const int n = ToolCount();
  PanelItem caption = Caption(kProbeCaption, {10, 396, 180, 29}, TEXT_PROBE_TOOLS_CAPTION);
  caption.shown = armed;
  std::vector<PanelItem> items{caption};
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%d", i + 1);
    // Ten buttons to a row: T12 has i = 11 and lies at x 93, y 467.
    items.push_back({.id = MAIN_ID_TOOL_BUTTON_0 + i, .rect = {20 + 73 * (i % 10), 427 + 40 * (i / 10), 50, 29},
                     .font = armed ? &FontGb24 : nullptr, .setText = true, .label = name, .shown = armed});
  }
  for (int k = 0; k < 3; ++k) {
    PanelItem hint = Hint(k, {2, 417 + 29 * k, 740, 29}, TEXT_PROBE_HINT_FIRST + k);
    hint.shown = !armed;
    items.push_back(hint);
  }
  ApplyItems(items);
  // T1 has focus 15, so with 4 tools the end is 19 and the focus stops at 18, on T4. Unarmed, only
  // the six values at 9 to 14 can be reached.
  gMainScr.focusEnd = armed ? n + kProbeFocusTools : kProbeFocusTools;
}

// ---- Page-entry handlers.

void MainScr_EnterListPage() {
  gMainScr.subState = MAIN_SUB_IDLE;
  gMainScr.focus = 9;
  gMainScr.editing = 0;
  // The count must match the new focus, or the next MainScr_TrackFocus would return to the old
  // position.
  Io_SetEncoderCount(9);
  MainScr_Refresh();
}

void MainScr_LeavePage() {
  gMainScr.subState = MAIN_SUB_IDLE;
  // Read before Softkey_SetMenu replaces it, since the test at the end needs the menu being left.
  const int menu = Softkey_GetMenu();
  if (menu < 2) {
    Softkey_SetMenu(SOFTKEY_MENU_SCREENS, 0);
    return;
  }
  Softkey_SetMenu(SOFTKEY_MENU_MAIN, SOFTKEY_KEY_NONE);
  if (menu >= SOFTKEY_MENU_IO) Softkey_TogglePage(1);
}

void MainScr_SelectPage() {
  gMainScr.subState = MAIN_SUB_IDLE;
  gMainScr.focus = 9;
  gMainScr.editing = 0;
  Io_SetEncoderCount(9);
  // A tool is selected when its number stands in any of the system variables, in whatever order,
  // and a repeated number changes nothing: values 3 and 7 select buttons 2 and 6.
  for (int k = 0; k < MAIN_TOOL_BUTTONS; ++k) {
    int selected = 0;
    for (int v = 0; v < MAIN_TOOL_BUTTONS; ++v) {
      if (Conv_TruncI32(SysVar_Get(MAIN_PROBE_TOOL_VARS + v)) == k + 1) selected = 1;
    }
    gMainScr.toolSelected[static_cast<size_t>(k)] = selected;
  }
  // Comes after the loop, because MarkProbePage colours the buttons from toolSelected.
  MainScr_Refresh();
}

void MainScr_KeyPage() {
  gMainScr.subState = MAIN_SUB_IDLE;
  gMainScr.focus = Softkey_GetSelected() == 0 ? 27 : 9;  // the first external button, else the page's first
  gMainScr.editing = 0;
  Io_SetEncoderCount(gMainScr.focus);
  MainScr_Refresh();
}

void MainScr_Reset() {
  // MarkFields colours only the value that has the focus, which is about to go to field 0. Without
  // this step an edited value of field 1 or 2 would stay blue.
  if (gMainScr.editing != 0 && gMainScr.focus >= 0 && gMainScr.focus <= 2 && gMainScr.window != 0) {
    static constexpr int kOverrideValue[] = {MAIN_ID_FEED_OVERRIDE, MAIN_ID_SPINDLE_OVERRIDE, MAIN_ID_JOG_VALUE};
    TEXT_SetTextColor(Item(kOverrideValue[gMainScr.focus]), GUI_WHITE);
  }
  gMainScr.focus = 0;
  // Cleared before the refresh, which would otherwise draw the value of field 0 as being edited.
  gMainScr.editing = 0;
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}

void MainScr_ClearMessage() { MacroVar_SetMsgText(""); }
