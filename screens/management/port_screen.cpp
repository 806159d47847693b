// The I/O port screen's window: the list of port functions built once from
// the parameter table, the lamps of inputs, handwheel selector and outputs,
// and their per-pass refresh from the polled machine words.
#include "screens/management/port_screen.h"
#include "screens/management/port_state.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/kit_font.h"
#include "screens/management/port_softkeys.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/screen_table.h"

// Builds the port screen's window and keeps its picture in step with the machine. PortScr_Create
// makes the list and lamps, and PortScr_BuildRows later fills the list from the parameter table,
// so the window must exist first. On each pass PortScr_PollLamps compares the polled words and the
// selection with the values last drawn and repaints only what differs. Changes those words don't
// show, such as a new polarity, need PortScr_RequestFullRedraw. The rows, window handles and
// selection live in gPorts, which the operator's actions share.
PortScreenState gPorts;

namespace {

constexpr int kWindowY = 46;  // lamps are placed by screen position
constexpr int kLampHeight = 28;
constexpr int kLampWidth = 70;
constexpr int kLampsPerLine = 13;
constexpr int kAuxLamps = 8;
constexpr int kCentre = GUI_TA_HCENTER | GUI_TA_VCENTER;
constexpr int kLeft = GUI_TA_LEFT | GUI_TA_VCENTER;
constexpr int kRight = GUI_TA_RIGHT | GUI_TA_VCENTER;
constexpr int kGroupInputs = 16;
constexpr int kGroupOutputs = 17;

const std::array<GUI_WIDGET_CREATE_INFO, 2> kDialog = {{
    {WINDOW_CreateIndirect, "Window", 2048, 0, kWindowY, 1024, 509, 0, 0},
    {LISTVIEW_CreateIndirect, "Portview", PORT_ID_LIST, 0, 0, 1024, 323, 0, 0},
}};

// Redraw caches; `gLampsDirty` forces rows and lamps on the next pass.
bool gLampsDirty = true;
// Covers the selector lamps and both counters, which gLampsDirty does not. Without it a first
// reading of 0 would equal the zeroed caches and never be drawn.
bool gAuxDrawn = false;
uint32_t gInputCache = 0;
uint32_t gOutputCache = 0;
uint32_t gSelectCache = 0;
int gPulsesCache = 0;
int gCountCache = 0;
int gSelectedDrawn = -1;

// Stores a two-byte character code high byte first: 0xD1BD becomes the bytes D1, BD and a
// terminating zero.
void SetGlyph(char (&out)[10], unsigned code) {
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
  out[2] = '\0';
}

void InitList(WM_HWIN lv) {
  WM_SetFocus(lv);
  LISTVIEW_SetFont(lv, &FontGb24);
  struct Column {
    int width, text, align;
  };
  // The widths add up to 1010 of the list's 1024 pixels, leaving 14 beside the columns. The order
  // must match the texts in AddListRow and the column numbers used for cell updates.
  constexpr Column kColumns[] = {{50, TEXT_PORT_KIND_COLUMN, kRight},
                                 {502, TEXT_PORT_COLUMN_FIRST, kLeft},
                                 {123, TEXT_PORT_COLUMN_FIRST + 1, kCentre},
                                 {187, TEXT_PORT_COLUMN_FIRST + 2, kCentre},
                                 {148, TEXT_PORT_COLUMN_FIRST + 3, kCentre}};
  for (const Column& c : kColumns) LISTVIEW_AddColumn(lv, c.width, Lang_Text(c.text), c.align);
  SCROLLBAR_CreateAttached(lv, 1);
  LISTVIEW_SetGridVis(lv, 0);
  LISTVIEW_SetBkColor(lv, LISTVIEW_CI_UNSEL, GUI_BLACK);
  const WM_HWIN header = LISTVIEW_GetHeader(lv);
  HEADER_SetFont(header, &FontGb24);
  HEADER_SetHeight(header, 30);
  for (unsigned k = 0; k < 5; ++k) HEADER_SetTextAlign(header, k, k == 1 ? kLeft : kCentre);
  HEADER_SetBkColor(header, PALETTE_BUTTON_FACE);
}

// Takes y as a screen position and subtracts the window's own top, so 375 becomes 329 inside the
// window. gPorts.window must already be set, as it is the parent.
WM_HWIN Lamp(const char* text, int x, int y, int width, GUI_COLOR textColour, GUI_COLOR bk) {
  const WM_HWIN h = TEXT_CreateEx(x, y - kWindowY, width, kLampHeight, gPorts.window, WM_CF_SHOW, kCentre, 0, text);
  TEXT_SetFont(h, &FontGb18);
  TEXT_SetTextColor(h, textColour);
  TEXT_SetBkColor(h, bk);
  return h;
}

void CreateLamps() {
  const int inputs = gInputCount.load();
  const int outputs = gOutputCount.load();
  gPorts.inputLamps.clear();
  gPorts.auxLamps.clear();
  gPorts.outputLamps.clear();
  // Thirteen lamps fill a line: input index 14 is the second lamp of the second line, at x 127, y
  // 408. Two lines, 26 inputs, fit above the selector lamps at 441.
  for (int i = 0; i < inputs; ++i)
    gPorts.inputLamps.push_back(Lamp(Lang_Text(TEXT_INPUT_LAMP_FIRST + i), 52 + 75 * (i % kLampsPerLine), 375 + 33 * (i / kLampsPerLine),
                                   kLampWidth, GUI_WHITE, PALETTE_DARK_CELL));
  for (int i = 0; i < kAuxLamps; ++i)
    gPorts.auxLamps.push_back(Lamp(Lang_Text(TEXT_SELECTOR_LAMP_FIRST + i), 52 + 75 * i, 441, kLampWidth, GUI_WHITE, PALETTE_DARK_CELL));
  for (int i = 0; i < outputs; ++i)
    gPorts.outputLamps.push_back(Lamp(Lang_Text(TEXT_OUTPUT_LAMP_FIRST + i), 52 + 75 * (i % kLampsPerLine),
                                    488 + 33 * (i / kLampsPerLine), kLampWidth, GUI_WHITE, PALETTE_DARK_CELL));
  gPorts.pulsesText = Lamp("0", 727, 441, 145, GUI_WHITE, PALETTE_DARK_CELL);
  gPorts.encoderText = Lamp("0", 877, 441, 145, GUI_WHITE, PALETTE_DARK_CELL);
  Lamp(Lang_Text(TEXT_INPUTS_CAPTION), 2, 375, 50, GUI_GREEN, GUI_BLACK);
  Lamp(Lang_Text(TEXT_AUX_CAPTION), 2, 441, 50, GUI_GREEN, GUI_BLACK);
  Lamp(Lang_Text(TEXT_OUTPUTS_CAPTION), 2, 488, 50, GUI_GREEN, GUI_BLACK);
}

void AddListRow(WM_HWIN lv, int r) {
  const PortRow& row = gPorts.rows[static_cast<size_t>(r)];
  const char* texts[5] = {row.kindGlyph, row.name, row.enableGlyph, row.portText, row.polarityGlyph};
  LISTVIEW_AddRow(lv, texts);
  const unsigned line = static_cast<unsigned>(r);
  // Each cell gets colours for both the unselected and the focused state. The focused pair is the
  // same one DrawCell restores when the cell cursor leaves a cell.
  for (unsigned c = 0; c < 5; ++c) {
    const GUI_COLOR text = c == 0 ? PALETTE_DARK_GREEN : c == 1 ? GUI_GREEN : GUI_WHITE;
    LISTVIEW_SetItemTextColor(lv, c, line, LISTVIEW_CI_UNSEL, text);
    LISTVIEW_SetItemBkColor(lv, c, line, LISTVIEW_CI_UNSEL, GUI_BLACK);
    LISTVIEW_SetItemTextColor(lv, c, line, LISTVIEW_CI_SELFOCUS, GUI_BLACK);
    LISTVIEW_SetItemBkColor(lv, c, line, LISTVIEW_CI_SELFOCUS, PALETTE_SELECTED_ROW);
  }
}

// Bits outside 0..31 read as clear, which also avoids an undefined shift when there are more lamps
// than bits.
bool Bit(uint32_t word, int bit) { return bit >= 0 && bit < 32 && ((word >> bit) & 1u) != 0; }

// Both states are coloured so that an active function stays red while its row is selected.
void ColourKindCell(unsigned row, bool active) {
  const WM_HWIN lv = PortScr_List();
  const GUI_COLOR c = active ? GUI_RED : PALETTE_DARK_GREEN;
  LISTVIEW_SetItemTextColor(lv, 0, row, LISTVIEW_CI_UNSEL, c);
  LISTVIEW_SetItemTextColor(lv, 0, row, LISTVIEW_CI_SELFOCUS, c);
}

void RefreshPolarity(unsigned row) {
  LISTVIEW_SetItemText(PortScr_List(), 4, row, gPorts.rows[row].polarityGlyph);
}

// An input function is active when its input (1..gInputCount) reads its
// polarity and it is enabled; an input outside the inputs never is.
void DrawInputs(uint32_t word) {
  const int inputs = gInputCount.load();
  for (int r = 0; r < gPorts.rowCount; ++r) {
    const PortRow& row = gPorts.rows[static_cast<size_t>(r)];
    if (row.isInput == 0) continue;
    RefreshPolarity(static_cast<unsigned>(r));
    const bool inRange = row.port >= 1 && row.port <= inputs;
    // Input numbers start at 1 but bits at 0: port 3 with polarity 1 is active while bit 2 is set,
    // with polarity 0 while it is clear.
    ColourKindCell(static_cast<unsigned>(r),
                   inRange && Bit(word, row.port - 1) == (row.polarity != 0) && row.enabled != 0);
  }
  for (size_t i = 0; i < gPorts.inputLamps.size(); ++i)
    TEXT_SetBkColor(gPorts.inputLamps[i], Bit(word, static_cast<int>(i)) ? PALETTE_DARK_CELL : GUI_RED);
}

void DrawOutputLamps(uint32_t word) {
  for (size_t i = 0; i < gPorts.outputLamps.size(); ++i) {
    GUI_COLOR bk = Bit(word, static_cast<int>(i)) ? GUI_RED : PALETTE_DARK_CELL;
    // The selection follows the list rows with the outputs: with 20 rows, selection 23 is output
    // lamp 3. Blue replaces the on/off colour while the lamp is selected.
    if (gPorts.selectedRow == gPorts.rowCount + static_cast<int>(i)) bk = GUI_BLUE;
    TEXT_SetBkColor(gPorts.outputLamps[i], bk);
  }
}

// An output function is active when its output (0..gOutputCount-1) reads
// its polarity and it is enabled.
void DrawOutputs(uint32_t word) {
  const int outputs = gOutputCount.load();
  for (int r = 0; r < gPorts.rowCount; ++r) {
    const PortRow& row = gPorts.rows[static_cast<size_t>(r)];
    if (row.isInput != 0) continue;
    // Output ports count from 0 and equal their bit number, so 0 is a real output here, while for
    // an input it means none.
    const bool inRange = row.port >= 0 && row.port < outputs;
    if (inRange) RefreshPolarity(static_cast<unsigned>(r));
    ColourKindCell(static_cast<unsigned>(r),
                   inRange && Bit(word, row.port) == (row.polarity != 0) && row.enabled != 0);
  }
  DrawOutputLamps(word);
}

void DrawAux(uint32_t select) {
  for (size_t i = 0; i < gPorts.auxLamps.size(); ++i)
    TEXT_SetBkColor(gPorts.auxLamps[i], Bit(select, static_cast<int>(i)) ? PALETTE_DARK_CELL : GUI_RED);
}

}  // namespace

void PortScr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_INIT_DIALOG:
      // Set here already because this message arrives while GUI_CreateDialogBox is still running,
      // before PortScr_Create has its return value.
      gPorts.window = msg->hWin;
      InitList(WM_GetDialogItem(msg->hWin, PORT_ID_LIST));
      break;
    case WM_PAINT:
      break;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN PortScr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_PORTS, {.place = PORTS_SCREEN_PLACE, .setSubState = PortScr_SetSubState, .update = PortScr_Update, .everyPass = PortScr_PollLamps, .enterRequest = PORTS_SUB_ACTION, .showRequest = PORTS_SUB_ENTER});
  PortScr_RegisterSoftkeys();  // its menu on the softkey bar
  gPorts.window = GUI_CreateDialogBox(kDialog.data(), static_cast<int>(kDialog.size()), PortScr_DialogProc,
                                       WM_GetDesktopWindow(), 0, 0);
  // Without a window the lamps would have no parent, so creation stops before them.
  if (gPorts.window == 0) return 0;
  CreateLamps();
  WM_HideWindow(gPorts.window);
  // New lamps carry only their starting colours, so what was drawn before no longer counts and the
  // first pass must paint them.
  PortScr_RequestFullRedraw();
  gAuxDrawn = false;
  gSelectedDrawn = -1;
  return gPorts.window;
}

WM_HWIN PortScr_List() { return WM_GetDialogItem(gPorts.window, PORT_ID_LIST); }

void PortScr_SetSubState(int s) { gPorts.subState.store(s); }
int PortScr_SubState() { return gPorts.subState.load(); }

void PortScr_ResetState() {
  gPorts.subState.store(PORTS_SUB_IDLE);
  gPorts.rows.clear();
  gPorts.rowCount = 0;
  gPorts.rowsBuilt = 0;
  gPorts.cursor = 0;
  gPorts.selectedRow = -1;
  // No cursor is negative, so -1 makes the next TrackSelection draw the cell cursor even if it has
  // not moved.
  gPorts.lastCursor = -1;
  gPorts.selectionRange = 0;
}

int PortScr_RowCount() { return gPorts.rowCount; }
const PortRow* PortScr_Row(int row) {
  if (row < 0 || row >= gPorts.rowCount || row >= static_cast<int>(gPorts.rows.size())) return nullptr;
  return &gPorts.rows[static_cast<size_t>(row)];
}
int PortScr_Cursor() { return gPorts.cursor; }
int PortScr_SelectedRow() { return gPorts.selectedRow; }
int PortScr_SelectionRange() { return gPorts.selectionRange; }
WM_HWIN PortScr_Window() { return gPorts.window; }
const std::vector<WM_HWIN>& PortScr_InputLamps() { return gPorts.inputLamps; }
const std::vector<WM_HWIN>& PortScr_AuxLamps() { return gPorts.auxLamps; }
const std::vector<WM_HWIN>& PortScr_OutputLamps() { return gPorts.outputLamps; }
WM_HWIN PortScr_PulsesText() { return gPorts.pulsesText; }
WM_HWIN PortScr_EncoderText() { return gPorts.encoderText; }

void PortScr_RequestFullRedraw() { gLampsDirty = true; }

int PortScr_CountPortParams() {
  const int axes = gAxisCount.load();
  int n = 0;
  for (int k = 0; k < PARAM_STORED_COUNT; ++k) {
    ParamRecord& r = gParamTable[static_cast<size_t>(k)];
    // Counting also changes the table: with 3 axes, a record of axis 4 loses its group for good.
    // PortScr_FillRows tests only the group, so this must run first for both to find the same
    // records.
    if (r.axis > axes) r.group = 0;
    if (r.group == kGroupInputs || r.group == kGroupOutputs) ++n;
  }
  return n;
}

void PortScr_SetRowTexts(PortRow& row) {
  SetGlyph(row.kindGlyph, row.isInput != 0 ? 0xD1BD : 0xC5B6);
  SetGlyph(row.enableGlyph, row.enabled != 0 ? 0xB0A1 : 0xB0A2);
  // Ties the polarity glyph to the lamp colours: 0xBAC7 marks the polarity that is active while
  // the lamp is red, which is 0 for an input and 1 for an output. The other two cases get 0xBAD9.
  const bool zeroGlyph = (row.polarity == 0) == (row.isInput == 0);
  SetGlyph(row.polarityGlyph, zeroGlyph ? 0xBAD9 : 0xBAC7);
  // Outputs are stored from 0 but shown from 1, so port 0 reads 01. Inputs are shown as stored,
  // and below 1 the text for no input appears.
  if (row.isInput == 0)
    Fmt_CopyTo(row.portText, sizeof row.portText, Fmt_Checked("%s%02d", Lang_Text(TEXT_PORT_OUT), row.port + 1));
  else if (row.port < 1)
    Fmt_CopyTo(row.portText, sizeof row.portText, Lang_Text(TEXT_PORT_NO_INPUT));
  else
    Fmt_CopyTo(row.portText, sizeof row.portText, Fmt_Checked("%s%02d", Lang_Text(TEXT_PORT_IN), row.port));
}

void PortScr_LoadRow(PortRow& row) {
  row.port = Param_Int(row.param);
  row.enabled = Param_Int(row.param + 1);
  row.polarity = Param_Int(row.param + 2);
  PortScr_SetRowTexts(row);
}

void PortScr_FillRows() {
  size_t r = 0;
  // The row bound keeps the filling inside the vector even if the table holds more matching
  // records than were counted.
  for (int k = 0; k < PARAM_STORED_COUNT && r < gPorts.rows.size(); ++k) {
    const ParamRecord& rec = gParamTable[static_cast<size_t>(k)];
    if (rec.group != kGroupInputs && rec.group != kGroupOutputs) continue;
    PortRow& row = gPorts.rows[r++];
    row = PortRow{};
    row.param = k;
    // Group 16 gives 1, an input; group 17 gives 0, an output.
    row.isInput = kGroupOutputs - rec.group;
    GUI_DB_CopyWhole(row.name, sizeof row.name, rec.name != nullptr ? rec.name : "");
    PortScr_LoadRow(row);
  }
}

void PortScr_BuildRows() {
  if (gPorts.rowsBuilt != 0) return;
  // Set before counting, so a table without port functions is not searched again on every visit.
  gPorts.rowsBuilt = 1;
  const int n = PortScr_CountPortParams();
  gPorts.rowCount = 0;
  gPorts.selectionRange = 0;
  if (n <= 0) return;
  gPorts.rows.assign(static_cast<size_t>(n), PortRow{});
  gPorts.rowCount = n;
  // With 20 rows and 16 outputs the selection runs from 0 to 35. If there are no rows it stays 0,
  // and then the handwheel selects no output lamp either.
  gPorts.selectionRange = gOutputCount.load() + n;
  // The rows need their texts before AddListRow hands them to the list.
  PortScr_FillRows();
  const WM_HWIN lv = PortScr_List();
  for (int r = 0; r < n; ++r) AddListRow(lv, r);
  gPorts.cursor = 0;
}

void PortScr_PollLamps() {
  // Each word is read once, so the value drawn is also the value cached, even if the word changes
  // during the pass.
  const uint32_t in = gInputWord.load();
  const uint32_t out = gOutputWord.load();
  const bool dirty = gLampsDirty;
  gLampsDirty = false;
  if (dirty || in != gInputCache) {
    DrawInputs(in);
    gInputCache = in;
  }
  if (dirty || out != gOutputCache) {
    DrawOutputs(out);
    gOutputCache = out;
  }
  // A selection can move while the output word stays the same, so the blue lamp needs its own
  // check.
  if (gPorts.selectedRow != gSelectedDrawn) {
    DrawOutputLamps(out);
    gSelectedDrawn = gPorts.selectedRow;
  }
  // Changes above the low 16 bits cause no redraw.
  const uint32_t select = gHandwheelSelect.load() & 0xFFFFu;
  if (!gAuxDrawn || select != gSelectCache) {
    DrawAux(select);
    gSelectCache = select;
  }
  const int pulses = gHandwheelPulses.load();
  const int count = gDriverEncoderCount.load();
  if (!gAuxDrawn || pulses != gPulsesCache) TEXT_SetText(gPorts.pulsesText, std::to_string(pulses).c_str());
  if (!gAuxDrawn || count != gCountCache) TEXT_SetText(gPorts.encoderText, std::to_string(count).c_str());
  gPulsesCache = pulses;
  gCountCache = count;
  // Set last, because the selector lamps and both counters above all test it in the same pass.
  gAuxDrawn = true;
}
