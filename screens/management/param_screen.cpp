// The parameter screen's window and list: the rows built once from the
// parameter table by group, the detail panel of the selected row, movement by
// handwheel, arrows, group list and go-to prompt, and the per-pass dispatch.
#include "screens/management/param_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_exchange.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/kit_font.h"
#include "screens/management/list_select.h"
#include "screens/management/param_softkeys.h"
#include "screens/management/params_state.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

// Shows the machine parameters as a grouped list with a detail panel and lets the operator move
// through it. Softkeys and the screen switch only store a request in gParams.subState;
// ParamScr_Update picks it up on its next pass and runs the matching handler. ParamScr_Create must
// come first, since the widgets are looked up through gParams.window. The first ParamScr_Enter
// builds the rows, and later entries only refresh their values. A row's index in gParams.rows is
// also its line in the list widget, and selection, cursor, group starts and handwheel count all
// use that index.
ParamScreenState gParams;

namespace {

constexpr int kGotoChars = 3;
constexpr int kGroupListY = 167;
constexpr int kGroupListWidth = 273;
constexpr int kChoiceItemHeight = 48;
constexpr int kLeft = GUI_TA_LEFT | GUI_TA_VCENTER;
constexpr int kCentre = GUI_TA_HCENTER | GUI_TA_VCENTER;
constexpr const char kDashes[] = "-------------------";  // 19

// clang-format off
constexpr GUI_WIDGET_CREATE_INFO Button(int i) {
  // Button i sits 33 pixels below button i - 1: button 0 starts at y 30 and button 12 at 30 + 33 *
  // 12 = 426, ending at 459 inside the 509 pixel high window. The ids run on in the same order, so
  // group g is reached as PARAMSCR_ID_BUTTON_0 + g.
  return {BUTTON_CreateIndirect, "BUTTON0", PARAMSCR_ID_BUTTON_0 + i, 1, 30 + 33 * i, 181, 33, 0, 0};
}
// The window comes first and the other entries are its children, placed relative to it. The
// captions written here are replaced by texts of the chosen language in InitDialog.
const std::array<GUI_WIDGET_CREATE_INFO, PARAMSCR_DIALOG_ROWS> kDialog = {{
    {WINDOW_CreateIndirect, "Window", 2048, 0, 46, 1024, 509, 0, 0},
    {LISTVIEW_CreateIndirect, "Settingview", PARAMSCR_ID_LIST, 184, 0, 840, 370, 0, 0},
    {TEXT_CreateIndirect, "", 2064, 182, 0, 2, 510, 0, 0},
    {TEXT_CreateIndirect, "", 2065, 182, 370, 842, 2, 0, 0},
    {TEXT_CreateIndirect, "Groups:", 2060, 5, 3, 160, 30, 0, 0},
    Button(0), Button(1), Button(2), Button(3), Button(4), Button(5), Button(6),
    Button(7), Button(8), Button(9), Button(10), Button(11), Button(12),
    {TEXT_CreateIndirect, "Range:", 2068, 192, 378, 90, 42, 0, 0},
    {TEXT_CreateIndirect, " ", PARAMSCR_ID_RANGE, 292, 378, 288, 42, 0, 0},
    {TEXT_CreateIndirect, "Effect:", 2070, 586, 378, 90, 42, 0, 0},
    {TEXT_CreateIndirect, "", PARAMSCR_ID_EFFECT, 677, 378, 120, 42, 0, 0},
    {TEXT_CreateIndirect, "Level:", 2096, 812, 378, 90, 42, 0, 0},
    {TEXT_CreateIndirect, "", PARAMSCR_ID_LEVEL, 903, 378, 100, 42, 0, 0},
    {TEXT_CreateIndirect, "Help:", 2072, 192, 418, 115, 28, 0, 0},
    {TEXT_CreateIndirect, "Desc1", PARAMSCR_ID_DESC_0, 292, 418, 840, 28, 0, 0},
    {TEXT_CreateIndirect, "Desc2", PARAMSCR_ID_DESC_0 + 1, 292, 446, 840, 28, 0, 0},
    {TEXT_CreateIndirect, "Desc3", PARAMSCR_ID_DESC_0 + 2, 292, 474, 840, 28, 0, 0},
}};
// clang-format on

WM_HWIN Item(int id) { return WM_GetDialogItem(gParams.window, id); }

// A negative langText leaves the item's text alone, for the fields that ShowParamDetail and
// ClearDetail fill later.
void StyleText(int id, GUI_COLOR text, int langText) {
  const WM_HWIN h = Item(id);
  TEXT_SetFont(h, &FontGb18);
  TEXT_SetTextColor(h, text);
  TEXT_SetBkColor(h, GUI_BLACK);
  if (langText >= 0) TEXT_SetText(h, Lang_Text(langText));
  WM_ShowWindow(h);
}

void InitList() {
  const WM_HWIN lv = Item(PARAMSCR_ID_LIST);
  LISTVIEW_SetGridVis(lv, 0);
  LISTVIEW_SetBkColor(lv, LISTVIEW_CI_UNSEL, GUI_BLACK);
  WM_SetFocus(lv);
  struct Column {
    int width, align;
  };
  // The widths add up to 825 of the list's 840 pixels. The unit column is one pixel wide, so the
  // operator reads the unit in the range text of the detail panel instead.
  constexpr Column kColumns[] = {{104, kCentre}, {558, kLeft}, {162, kLeft}, {1, kLeft}};
  for (int k = 0; k < 4; ++k) LISTVIEW_AddColumn(lv, kColumns[k].width, Lang_Text(TEXT_LIST_COLUMN_FIRST + k), kColumns[k].align);
  SCROLLBAR_CreateAttached(lv, 1);
  LISTVIEW_SetFont(lv, &FontGb24);
  const WM_HWIN header = LISTVIEW_GetHeader(lv);
  HEADER_SetFont(header, &FontGb24);
  HEADER_SetHeight(header, 30);
  HEADER_SetBkColor(header, PALETTE_BUTTON_FACE);
  for (unsigned k = 0; k < 4; ++k) HEADER_SetTextAlign(header, k, k == 0 || k == 3 ? kCentre : kLeft);
}

void InitDialog() {
  InitList();
  // These two text items have no text: two pixels wide or high with a white background, they are
  // the dividing lines beside and below the list.
  for (int id : {2064, 2065}) {
    TEXT_SetBkColor(Item(id), GUI_WHITE);
    WM_ShowWindow(Item(id));
  }
  StyleText(2060, GUI_GREEN, 941);
  StyleText(2068, GUI_GREEN, 948);
  StyleText(2070, GUI_GREEN, 947);
  StyleText(2096, GUI_GREEN, 940);
  StyleText(2072, GUI_GREEN, 946);
  for (int id : {PARAMSCR_ID_RANGE, PARAMSCR_ID_EFFECT, PARAMSCR_ID_LEVEL}) StyleText(id, GUI_WHITE, -1);
  for (int k = 0; k < 3; ++k) StyleText(PARAMSCR_ID_DESC_0 + k, GUI_GREEN, -1);
  for (int i = 0; i < PARAMSCR_GROUP_BUTTONS; ++i) {
    const WM_HWIN b = Item(PARAMSCR_ID_BUTTON_0 + i);
    BUTTON_SetFont(b, &FontGb18);
    BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
    BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, PALETTE_PRESSED);
    BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, PALETTE_GREY);
    BUTTON_SetPressed(b, 0);
    // The buttons stay hidden until RecordGroup gives one a name, so no blank button shows when
    // there are fewer groups than buttons.
    WM_HideWindow(b);
  }
}

// Group 0 or a number above PARAMSCR_GROUPS keeps a record off the screen; ParamScr_CountRows uses
// 0 to take a record out.
bool Listed(const ParamRecord& r) { return r.group >= 1 && r.group <= PARAMSCR_GROUPS; }

const char* OrEmpty(const char* s) { return s != nullptr ? s : ""; }

void SetDetail(const char* d0, const char* d1, const char* d2, const char* range, const char* effect,
               const char* level) {
  const char* desc[3] = {d0, d1, d2};
  for (int k = 0; k < 3; ++k) TEXT_SetText(Item(PARAMSCR_ID_DESC_0 + k), desc[k]);
  TEXT_SetText(Item(PARAMSCR_ID_RANGE), range);
  TEXT_SetText(Item(PARAMSCR_ID_EFFECT), effect);
  TEXT_SetText(Item(PARAMSCR_ID_LEVEL), level);
}

void ClearDetail() { SetDetail("---", " ", " ", "--", "--", "--"); }

// The group whose rows hold r: the last one whose header is at or before r.
int GroupOfRow(int r) {
  // Relies on groupFirstRow ascending, which holds because the rows are recorded from top to
  // bottom. With headers at rows 0, 6 and 10, row 7 gives group 1. Without groups the result is
  // -1.
  int g = -1;
  for (int i = 0; i < gParams.groupCount; ++i)
    if (gParams.groupFirstRow[i] <= r) g = i;
  return g;
}

// At most one button ends up pressed. For a group beyond the last button, or for -1, all of them
// are released.
void PressGroupButton(int r) {
  const int g = GroupOfRow(r);
  for (int i = 0; i < PARAMSCR_GROUP_BUTTONS; ++i) BUTTON_SetPressed(Item(PARAMSCR_ID_BUTTON_0 + i), i == g ? 1 : 0);
}

// The description's first three "/"-separated pieces on the three lines.
void ShowDescription(const char* desc) {
  // The defaults stand for pieces that are missing: "A/B" fills two lines and leaves the third
  // blank, and an empty or null description shows the dashes. A fourth piece is dropped.
  char lines[3][PARAM_ROW_VALUE_SIZE * 8] = {"---", " ", " "};
  if (desc != nullptr && desc[0] != '\0') {
    const char* p = desc;
    for (int k = 0; k < 3 && p != nullptr; ++k) {
      const char* slash = std::strchr(p, '/');
      const size_t n = slash != nullptr ? static_cast<size_t>(slash - p) : std::strlen(p);
      GUI_DB_CopyWhole(lines[k], sizeof lines[k], std::string(p, n).c_str());
      p = slash != nullptr ? slash + 1 : nullptr;
    }
  }
  for (int k = 0; k < 3; ++k) TEXT_SetText(Item(PARAMSCR_ID_DESC_0 + k), lines[k]);
}

void ShowParamDetail(int p) {
  const ParamRecord& rec = gParamTable[static_cast<size_t>(p)];
  ShowDescription(rec.desc);
  // Only real parameters show decimals: limits 0 and 99.5 read "[0.000~99.500]" for a real and
  // "[0~99]" for the other kinds.
  std::string range = rec.kind == PARAM_KIND_REAL
                          ? Fmt_Checked("[%.3f~%.3f]", rec.min, rec.max)
                          : Fmt_Checked("[%d~%d]", Conv_TruncI32(rec.min), Conv_TruncI32(rec.max));
  if (rec.unit != nullptr && rec.unit[0] != '\0') range = Fmt_Checked("%s %s", range.c_str(), rec.unit);
  TEXT_SetText(Item(PARAMSCR_ID_RANGE), range.c_str());
  TEXT_SetText(Item(PARAMSCR_ID_EFFECT), Lang_Text(TEXT_TAKES_EFFECT_VALUE));
  // The clamp keeps the text number within the three level names, whatever level the record holds.
  TEXT_SetText(Item(PARAMSCR_ID_LEVEL), Lang_Text(TEXT_LEVEL_NAME + std::clamp(rec.level, 0, 2)));
}

// Rows must be added in ascending order to an empty list. The colours are set on line r, and later
// value updates address the same line, so a skipped or repeated row would shift everything after
// it.
void AddListRow(int r) {
  const WM_HWIN lv = Item(PARAMSCR_ID_LIST);
  const ParamListRow& row = gParams.rows[r];
  const char* texts[4] = {row.number, row.name, row.value, row.unit};
  LISTVIEW_AddRow(lv, texts);
  const unsigned line = static_cast<unsigned>(r);
  for (unsigned c = 0; c < 4; ++c) {
    if (row.isParam == 0) {
      LISTVIEW_SetItemTextColor(lv, c, line, LISTVIEW_CI_UNSEL, GUI_BLACK);
      LISTVIEW_SetItemBkColor(lv, c, line, LISTVIEW_CI_UNSEL, PALETTE_GREY);
    } else {
      LISTVIEW_SetItemTextColor(lv, c, line, LISTVIEW_CI_UNSEL, c == 2 ? GUI_WHITE : GUI_GREEN);
      LISTVIEW_SetItemBkColor(lv, c, line, LISTVIEW_CI_UNSEL, GUI_BLACK);
    }
  }
}

// Expects a header row and is called in row order, which keeps groupFirstRow sorted for
// GroupOfRow. Groups beyond the buttons are still recorded, so the group list can reach them.
void RecordGroup(int r) {
  if (gParams.groupCount >= PARAMSCR_GROUPS) return;
  const int g = gParams.groupCount++;
  GUI_DB_CopyWhole(gParams.groupNames[g], PARAMSCR_GROUP_NAME_SIZE, gParams.rows[r].name);
  gParams.groupFirstRow[g] = r;
  if (g >= PARAMSCR_GROUP_BUTTONS) return;
  const WM_HWIN b = Item(PARAMSCR_ID_BUTTON_0 + g);
  BUTTON_SetText(b, gParams.groupNames[g]);
  BUTTON_SetPressed(b, 0);
  WM_ShowWindow(b);
}

// Selects the last row, then `before` and then `row`, so the list scrolls
// the group's header to the top.
void ScrollToTop(int before, int row) {
  const WM_HWIN lv = ParamScr_List();
  LISTVIEW_SetSel(lv, gParams.rowCount - 1);
  LISTVIEW_SetSel(lv, before);
  LISTVIEW_SetSel(lv, row);
}

// The handwheel count is set along with the selection, so that the next idle pass, which follows
// the handwheel, starts from the new row.
void FocusAt(int row) {
  WM_SetFocus(ParamScr_List());
  Io_SetEncoderCount(row);
}

void JumpToGroupOf(int target) {
  const int sel = LISTVIEW_GetSel(ParamScr_List());
  // The target is a group's first parameter row and its header is the row above, so a target below
  // 1 cannot be valid. Nothing moves either while no row is selected.
  if (sel < 0 || sel >= gParams.rowCount || target < 1 || target >= gParams.rowCount) return;
  ScrollToTop(target - 1, target);
  gParams.cursorRow = target;
  FocusAt(target);
}

}  // namespace

void ParamScr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_INIT_DIALOG:
      // The handle is stored here already because InitDialog finds its widgets through
      // gParams.window, and it runs before GUI_CreateDialogBox has returned.
      gParams.window = msg->hWin;
      InitDialog();
      break;
    case WM_PAINT:
      break;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN ParamScr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_PARAMS, {.place = PARAMS_SCREEN_PLACE, .setSubState = ParamScr_SetSubState, .update = ParamScr_Update, .enterRequest = PARAMS_SUB_EDIT, .showRequest = PARAMS_SUB_ENTER, .leaving = ParamScr_Leave});
  ParamScr_RegisterSoftkeys();  // its menu on the softkey bar
  gParams.window = GUI_CreateDialogBox(kDialog.data(), PARAMSCR_DIALOG_ROWS, ParamScr_DialogProc,
                                        WM_GetDesktopWindow(), 0, 0);
  // The window stays hidden until ParamScr_Enter has filled the values and calls App_ShowScreen.
  WM_HideWindow(gParams.window);
  return gParams.window;
}

WM_HWIN ParamScr_List() { return Item(PARAMSCR_ID_LIST); }
WM_HWIN ParamScr_Window() { return gParams.window; }

int ParamScr_RowCount() { return gParams.rowCount; }
const ParamListRow* ParamScr_Row(int row) {
  // The pointer returned points into the row array and ends with it at ParamScr_ResetState.
  if (gParams.rows == nullptr || row < 0 || row >= gParams.rowCount) return nullptr;
  return &gParams.rows[row];
}
int ParamScr_CursorRow() { return gParams.cursorRow; }
int ParamScr_SubState() { return gParams.subState.load(); }

// Clearing listBuilt lets the next entry build the rows again. The list widget keeps its lines
// here and ParamScr_BuildList only appends, so a rebuild needs a newly created dialog for lines
// and rows to match.
void ParamScr_ResetState() {
  delete[] gParams.rows;
  gParams.rows = nullptr;
  gParams.rowCount = 0;
  gParams.subState.store(PARAMS_SUB_IDLE);
  gParams.groupCount = 0;
  gParams.cursorRow = 0;
  gParams.listBuilt = 0;
  gParams.detailRow = -1;
}

// There is a single slot: a second request before the next ParamScr_Update replaces the first.
void ParamScr_SetSubState(int s) { gParams.subState.store(s); }

void ParamScr_SetValueText(int row, const char* text) {
  if (row < 0 || row >= gParams.rowCount) return;
  LISTVIEW_SetItemText(ParamScr_List(), 2, static_cast<unsigned>(row), text != nullptr ? text : "");
}

// Must run before ParamScr_BuildRows, which looks only at the group and would otherwise write rows
// for axes the machine lacks, past the counted size. The result is one row per listed parameter
// plus one header per group in use: five parameters in group 1 and three in group 3 make 8 + 2 =
// 10.
int ParamScr_CountRows() {
  const int axes = gAxisCount.load();
  std::array<int, PARAMSCR_GROUPS + 1> perGroup{};
  int listed = 0;
  for (int n = 0; n < PARAM_STORED_COUNT; ++n) {
    ParamRecord& r = gParamTable[static_cast<size_t>(n)];
    if (r.axis > axes) r.group = 0;  // never listed for the rest of the run
    if (!Listed(r)) continue;
    ++listed;
    ++perGroup[static_cast<size_t>(r.group)];
  }
  int groups = 0;
  for (int g = 1; g <= PARAMSCR_GROUPS; ++g) groups += perGroup[static_cast<size_t>(g)] > 0 ? 1 : 0;
  return listed + groups;
}

// Fills exactly the number of rows ParamScr_CountRows returned, so the array must be at least that
// long. The table is walked once per group, which sorts the rows by group and, within a group, by
// parameter number.
void ParamScr_BuildRows(ParamListRow* rows) {
  int r = 0;
  std::array<int, PARAMSCR_GROUPS> firstParamRow{};
  std::array<int, PARAMSCR_GROUPS> lastRow{};
  int groups = 0;
  for (int g = 1; g <= PARAMSCR_GROUPS; ++g) {
    const int header = r;
    for (int n = 0; n < PARAM_STORED_COUNT; ++n) {
      const ParamRecord& rec = gParamTable[static_cast<size_t>(n)];
      if (rec.group != g) continue;
      // The header is written only when the group's first parameter turns up, so an empty group
      // leaves no row. It keeps isParam at 0, the mark by which the rest of the screen tells
      // headers from parameters.
      if (r == header) {
        ParamListRow& h = rows[r++];
        h = ParamListRow{};
        Fmt_CopyTo(h.number, sizeof h.number, "---");
        GUI_DB_CopyWhole(h.name, sizeof h.name, Lang_Text(TEXT_PARAM_GROUP_FIRST + g - 1));
        Fmt_CopyTo(h.value, sizeof h.value, kDashes);
        Fmt_CopyTo(h.unit, sizeof h.unit, kDashes);
      }
      ParamListRow& row = rows[r++];
      row = ParamListRow{};
      Fmt_CopyTo(row.number, sizeof row.number, Fmt_Checked("%04d", n));
      GUI_DB_CopyWhole(row.name, sizeof row.name, OrEmpty(rec.name));
      GUI_DB_CopyWhole(row.unit, sizeof row.unit, OrEmpty(rec.unit));
      row.isParam = 1;
      row.param = n;
      row.edit = rec.value;
      Param_FormatValueText(n, row.edit, row.value);
    }
    if (r == header) continue;
    firstParamRow[static_cast<size_t>(groups)] = header + 1;
    // This is one past the group's last row. Groups of five and three parameters give headers at 0
    // and 6, firstParamRow 1 and 7, and lastRow 6 and 10.
    lastRow[static_cast<size_t>(groups)] = r;
    ++groups;
  }
  // Every row of group i leads to the first parameter rows of its neighbours;
  // the ends wrap around.
  int from = 0;
  for (int i = 0; i < groups; ++i) {
    // Adding groups before the subtraction keeps the index from going negative: for i = 0 of 2
    // groups it is (0 + 2 - 1) % 2 = 1. A lone group leads to itself, and with no groups the loop
    // never divides.
    const int prev = firstParamRow[static_cast<size_t>((i + groups - 1) % groups)];
    const int next = firstParamRow[static_cast<size_t>((i + 1) % groups)];
    for (int k = from; k < lastRow[static_cast<size_t>(i)]; ++k) {
      rows[k].prevGroupRow = prev;
      rows[k].nextGroupRow = next;
    }
    from = lastRow[static_cast<size_t>(i)];
  }
}

void ParamScr_BuildList() {
  if (gParams.listBuilt != 0) return;
  // Set before anything can fail, so an empty table or a failed allocation is not tried again
  // until ParamScr_ResetState. The row count then stays 0, which the other handlers check. The
  // axis count also takes effect only here.
  gParams.listBuilt = 1;
  const int count = ParamScr_CountRows();
  if (count <= 0) return;
  auto* rows = new (std::nothrow) ParamListRow[static_cast<size_t>(count)];
  if (rows == nullptr) return;
  ParamScr_BuildRows(rows);
  // Rows and count must be stored before the loop, because AddListRow and RecordGroup read them
  // from gParams.
  gParams.rows = rows;
  gParams.rowCount = count;
  for (int r = 0; r < count; ++r) {
    AddListRow(r);
    if (rows[r].isParam == 0) RecordGroup(r);
  }
}

void ParamScr_Enter() {
  ParamScr_BuildList();
  ClearDetail();
  for (int r = 0; r < gParams.rowCount; ++r) {
    ParamListRow& row = gParams.rows[r];
    if (row.isParam == 0) continue;
    // Values may have changed since the last visit, so each row is read again from the table and
    // its change mark cleared. Otherwise a later commit could write back an old value.
    row.edit = Param_Get(row.param);
    row.changed = 0;
    Param_FormatValueText(row.param, row.edit, row.value);
    ParamScr_SetValueText(r, row.value);
  }
  const WM_HWIN lv = ParamScr_List();
  // The cursor survives leaving the screen; the clamp keeps it on an existing row.
  if (gParams.rowCount > 0) gParams.cursorRow = std::clamp(gParams.cursorRow, 0, gParams.rowCount - 1);
  if (Param_Int(PARAM_SERVICE_CODE) == Build_ServiceCode()) {
    LISTVIEW_SetSel(lv, gParams.rowCount > 0 ? gParams.cursorRow : -1);
    gParams.subState = PARAMS_SUB_IDLE;
    // ParamScr_TrackSelection skips a row equal to detailRow, so the panel cleared above has to be
    // filled here. Without it, coming back to the same row would leave the dashes standing.
    gParams.detailRow = gParams.cursorRow;
    if (gParams.rowCount > 0) ParamScr_ShowDetail();
  } else {
    // Without the service code the last row's change opens at once.
    LISTVIEW_SetSel(lv, gParams.rowCount - 1);
    gParams.subState = PARAMS_SUB_EDIT;
  }
  Io_SetEncoderCount(gParams.cursorRow);
  App_ShowScreen(SCREEN_PARAMS);
  WM_SetFocus(lv);
}

// Works from the list's selection, not from cursorRow, so the selection must be set first. A
// header row still presses its group's button but has no details.
void ParamScr_ShowDetail() {
  const int r = LISTVIEW_GetSel(ParamScr_List());
  if (r < 0 || r >= gParams.rowCount) return;
  PressGroupButton(r);
  const ParamListRow& row = gParams.rows[r];
  if (row.isParam == 0) {
    ClearDetail();
    return;
  }
  ShowParamDetail(row.param);
}

// Runs on every idle pass, so the panel is redrawn only when the row differs from the one last
// shown.
void ParamScr_TrackSelection() {
  const int row = ListSel_Follow(ParamScr_List(), gParams.rowCount);
  if (row < 0) return;
  gParams.cursorRow = row;
  if (row == gParams.detailRow) return;
  gParams.detailRow = row;
  ParamScr_ShowDetail();
}

// Leaves detailRow as it was: the state goes back to idle, and the next pass sees the new row and
// updates the panel.
void ParamScr_RowUp() {
  const int row = ListSel_Step(ParamScr_List(), gParams.rowCount, -1);
  if (row >= 0) gParams.cursorRow = row;
  gParams.subState = PARAMS_SUB_IDLE;
}

void ParamScr_RowDown() {
  const int row = ListSel_Step(ParamScr_List(), gParams.rowCount, 1);
  if (row >= 0) gParams.cursorRow = row;
  gParams.subState = PARAMS_SUB_IDLE;
}

// Header rows carry the links too, so this works from any row. It goes to the first parameter of
// the group before, not to the start of the current one; from the first group it wraps to the
// last.
void ParamScr_PrevGroup() {
  const int sel = LISTVIEW_GetSel(ParamScr_List());
  if (sel >= 0 && sel < gParams.rowCount) JumpToGroupOf(gParams.rows[sel].prevGroupRow);
  gParams.subState = PARAMS_SUB_IDLE;
}

void ParamScr_NextGroup() {
  const int sel = LISTVIEW_GetSel(ParamScr_List());
  if (sel >= 0 && sel < gParams.rowCount) JumpToGroupOf(gParams.rows[sel].nextGroupRow);
  gParams.subState = PARAMS_SUB_IDLE;
}

void ParamScr_GroupCb(int ok, int item, int) {
  if (ok != 0 && item >= 0 && item < gParams.groupCount) {
    const int header = gParams.groupFirstRow[item];
    // Selects the group's first parameter rather than its header. Focus, softkey menu and idle
    // state are restored below even when the choice was cancelled.
    if (header + 1 < gParams.rowCount) {
      ScrollToTop(header, header + 1);
      gParams.cursorRow = header + 1;
      FocusAt(header + 1);
    }
  }
  WM_SetFocus(ParamScr_List());
  Softkey_SetMenu(SOFTKEY_MENU_PARAMS, SOFTKEY_KEY_NONE);
  gParams.subState = PARAMS_SUB_IDLE;
}

void ParamScr_AskGotoNumber() {
  Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_GOTO_NUMBER_PROMPT, 0, "", kGotoChars, ParamScr_GotoNumberCb);
  gParams.subState = PARAMS_SUB_IDLE;
}

// The number is the parameter's place in the table, as the first column shows it, not a row: "012"
// finds parameter 12 wherever its group put it. A fraction is cut off, and a number that is not
// listed leaves the selection alone.
void ParamScr_GotoNumberCb(int ok, const char* text, int) {
  const WM_HWIN lv = ParamScr_List();
  double v = 0;
  if (ok != 0 && ParamScr_ReadNumber(text, v)) {
    const int n = Conv_TruncI32(v);
    for (int r = 0; r < gParams.rowCount; ++r) {
      if (gParams.rows[r].isParam != 0 && gParams.rows[r].param == n) {
        LISTVIEW_SetSel(lv, r);
        gParams.cursorRow = r;
        break;
      }
    }
  }
  WM_SetFocus(lv);
  // Without a selection the list reports a negative row, which must not become the handwheel
  // count.
  Io_SetEncoderCount(std::max(LISTVIEW_GetSel(lv), 0));
  gParams.subState = PARAMS_SUB_IDLE;
  Softkey_SetMenu(SOFTKEY_MENU_PARAMS, SOFTKEY_KEY_NONE);
}

// The two named codes are tested first; any other value is taken as the list row whose options are
// to be opened. The import menu has its own position and ignores y.
void ParamScr_OpenChoice(int which, int y) {
  if (which == PARAMSCR_CHOICE_GROUPS) {
    if (gParams.groupCount < 1) return;
    for (int i = 0; i < gParams.groupCount; ++i) {
      Popup_SetChoiceText(i, gParams.groupNames[i]);
      Popup_EnableChoice(i, 1);
    }
    Popup_OpenChoice(gParams.groupCount, 0, 0, y, kGroupListWidth, kChoiceItemHeight, ParamScr_GroupCb);
    return;
  }
  if (which == PARAMSCR_CHOICE_IMPORT) return ParamScr_OpenImportMenu();
  ParamScr_OpenEditChoice(which, y);
}

void ParamScr_Update() {
  // Read once, so a state set by a handler waits for the next pass: ParamScr_Enter may leave
  // PARAMS_SUB_EDIT behind, and the edit opens one pass later, when the screen is already shown.
  const int s = gParams.subState.load();
  switch (s) {
    case PARAMS_SUB_IDLE: ParamScr_TrackSelection(); break;
    case PARAMS_SUB_PREV_GROUP: ParamScr_PrevGroup(); break;
    case PARAMS_SUB_NEXT_GROUP: ParamScr_NextGroup(); break;
    case PARAMS_SUB_UP: ParamScr_RowUp(); break;
    case PARAMS_SUB_DOWN: ParamScr_RowDown(); break;
    case PARAMS_SUB_ENTER: ParamScr_Enter(); break;
    case PARAMS_SUB_EDIT: ParamScr_Edit(); break;
    case PARAMS_SUB_GROUP_LIST:
      ParamScr_OpenChoice(PARAMSCR_CHOICE_GROUPS, kGroupListY);
      // Opening the group list does not reset the state itself; without this line the list would
      // be opened again on every pass.
      gParams.subState = PARAMS_SUB_IDLE;
      break;
    case PARAMS_SUB_IMPORT_MENU: ParamScr_OpenImportMenu(); break;
    default: gParams.subState = PARAMS_SUB_IDLE; break;
  }
}
