// The production screen's window: creation from the dialog table, the
// initial look of every widget, the frame painting, the two layouts of the
// position rows, and the display services the machine core calls (spindle
// mode, listing lines, jog text), which reach the kit on the GUI thread only.
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"

#include <cstdio>

#include "core/control/jog_moves.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/listing.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/GUI.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/TEXT.h"
#include "screens/production/main_page_keys.h"
#include "screens/production/main_pass.h"
#include "screens/production/main_softkeys.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/screen_table.h"
#include "ui/simview.h"
#include "ui/softkeys.h"

namespace {

constexpr int kLeft = GUI_TA_LEFT | GUI_TA_VCENTER;
constexpr int kRight = GUI_TA_RIGHT | GUI_TA_VCENTER;
constexpr int kCentre = GUI_TA_HCENTER | GUI_TA_VCENTER;
// Both an axis parameter value (0..5) and a row index (0..4) select a letter here, so the order
// has to follow the numbering of those parameters.
constexpr const char kAxisLetters[] = "XYZABC";

// Menus on which the toolpath view is never drawn.
constexpr int kNoViewMenus[] = {SOFTKEY_MENU_PROBE,        SOFTKEY_MENU_START_LINE,    SOFTKEY_MENU_IO,
                                SOFTKEY_MENU_WCS,          SOFTKEY_MENU_CENTRE2,       SOFTKEY_MENU_CENTRE3,
                                SOFTKEY_MENU_MDI,          SOFTKEY_MENU_HISTORY,       SOFTKEY_MENU_WORKLIST,
                                SOFTKEY_MENU_TEACH_FILES,  SOFTKEY_MENU_TEACH_STEPS,   SOFTKEY_MENU_TEACH_PARAMS,
                                SOFTKEY_MENU_TEACH_PARAMS2};
constexpr int kViewTop = 49;  // screen y of the view

// Position and size, not two corners: {15, 51, 100, 50} ends at x 115 and y 101.
struct Rect {
  int x, y, w, h;
};

// One placement of the position rows (screen coordinates).
struct RowLayout {
  // The rows are stacked down from this y, row a starting at top + a * pitch.
  int top;
  std::array<int, 3> pitch;  // 5, 4 and 3 axes
  int letterX, letterW;
  const GUI_FONT* letterFont;
  int markerX, markerW;
  const GUI_FONT* markerFont;
  int glyphX, glyphW;
  const GUI_FONT* glyphFont;
  int secondX, secondW, firstX, firstW;
  const GUI_FONT* valueFont;
  Rect workSet;
  const GUI_FONT* workSetFont;
  Rect headSecond, headFirst;
  const GUI_FONT* headFont;
};

// Returns one of two constant tables that live for the whole run, so callers may keep the
// reference. The three pitches fill nearly the same height: in the full layout 5 * 39 = 195, 4 *
// 49 = 196 and 3 * 65 = 195 pixels.
const RowLayout& Layout(int layout) {
  static const RowLayout kFull{99,  {39, 49, 65}, 25,  50,  &FontDro48, 75,  32,  &GUI_FontAA20,
                               1,   25,           &FontGb24, 384, 298, 100, 283, &FontDro48,
                               {15, 51, 100, 50}, &FontDro48, {384, 51, 294, 50}, {125, 51, 254, 50}, &FontCoord45};
  static const RowLayout kCompact{85,  {29, 36, 48}, 25,  25,  &GUI_Font32B_ASCII, 50,  25,  &GUI_FontAA20,
                                  1,   25,           &FontGb24, 242, 125, 75, 145, &GUI_Font32B_ASCII,
                                  {6, 51, 60, 26}, &GUI_Font32B_ASCII, {272, 51, 102, 26}, {120, 51, 102, 26},
                                  &FontGb24};
  // Only 1 selects the compact table; every other number falls back to the full one.
  return layout == 1 ? kCompact : kFull;
}

// Looks the widget up in gMainScr.window on each call, so that handle must be set before any of
// the styling or placing functions below run.
WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

// WM_MoveTo takes desktop coordinates, which is why the layout tables hold screen positions and
// not offsets within the window.
void Place(WM_HWIN h, const Rect& r) {
  WM_MoveTo(h, r.x, r.y);
  WM_SetSize(h, r.w, r.h);
}

// Without a bk argument the widget gets GUI_INVALID_COLOR, which makes a TEXT transparent: what
// the window painted behind it shows through. Pass a real colour where the text needs its own
// background.
void StyleText(WM_HWIN h, const GUI_FONT* font, int align, GUI_COLOR text, GUI_COLOR bk = GUI_INVALID_COLOR) {
  TEXT_SetFont(h, font);
  TEXT_SetTextAlign(h, align);
  TEXT_SetTextColor(h, text);
  TEXT_SetBkColor(h, bk);
}

// Clamps the shared axis count to 3..5. PlaceRows relies on this range, since it turns the count
// into an index of the three pitches.
int AxisCount() {
  const int n = gAxisCount.load(std::memory_order_relaxed);
  return n < 3 ? 3 : (n > MAIN_POSITION_ROWS ? MAIN_POSITION_ROWS : n);
}

// Places, styles and fills the rows of the axes; hides the rows beyond.
void PlaceRows(const RowLayout& L) {
  const int n = AxisCount();
  // Fewer axes get taller rows: 5 axes take pitch[0], 4 take pitch[1] and 3 take pitch[2]. A count
  // outside 3..5 would index past the array.
  const int pitch = L.pitch[static_cast<size_t>(5 - n)];
  for (int a = 0; a < MAIN_POSITION_ROWS; ++a) {
    const WM_HWIN letter = Item(MAIN_ID_LETTER_0 + a);
    const WM_HWIN marker = Item(MAIN_ID_MARKER_0 + a);
    const WM_HWIN first = Item(MAIN_ID_FIRST_VALUE_0 + a);
    const WM_HWIN second = Item(MAIN_ID_SECOND_VALUE_0 + a);
    if (a >= n) {
      for (WM_HWIN h : {letter, marker, first, second}) WM_HideWindow(h);
      continue;
    }
    const WM_HWIN glyph = Item(MAIN_ID_ENABLE_0 + a);
    // With 3 axes in the full layout the rows start at y 99, 164 and 229; with 5 they start 39
    // pixels apart.
    const int y = L.top + a * pitch;
    Place(letter, {L.letterX, y, L.letterW, pitch});
    StyleText(letter, L.letterFont, kCentre, GUI_GREEN, GUI_BLACK);
    const char text[2] = {MainScr_AxisLetter(a), '\0'};
    TEXT_SetText(letter, text);
    Place(marker, {L.markerX, y, L.markerW, pitch});
    StyleText(marker, L.markerFont, kLeft, GUI_GREEN, GUI_BLACK);
    Place(glyph, {L.glyphX, y, L.glyphW, pitch});
    StyleText(glyph, L.glyphFont, kRight, GUI_WHITE, GUI_BLACK);
    Place(second, {L.secondX, y, L.secondW, pitch});
    StyleText(second, L.valueFont, kRight, GUI_WHITE, GUI_BLACK);
    Place(first, {L.firstX, y, L.firstW, pitch});
    StyleText(first, L.valueFont, kRight, GUI_WHITE, GUI_BLACK);
    // Rows hidden by an earlier call with fewer axes come back here, so the function can be called
    // again after the axis count or the layout changes.
    for (WM_HWIN h : {letter, marker, glyph, second, first}) WM_ShowWindow(h);
  }
}

// Moves and restyles the three captions above the rows. The headings get their text again, but the
// work-set caption keeps whatever text it has.
void PlaceCaptions(const RowLayout& L) {
  const WM_HWIN workSet = Item(MAIN_ID_WORK_SET);
  Place(workSet, L.workSet);
  StyleText(workSet, L.workSetFont, kLeft, GUI_GREEN, GUI_BLACK);
  const WM_HWIN second = Item(MAIN_ID_HEAD_SECOND);
  Place(second, L.headSecond);
  StyleText(second, L.headFont, kRight, GUI_GREEN, GUI_BLACK);
  TEXT_SetText(second, Lang_Text(TEXT_WORK_HEADING));
  const WM_HWIN first = Item(MAIN_ID_HEAD_FIRST);
  Place(first, L.headFirst);
  StyleText(first, L.headFont, kRight, GUI_GREEN, GUI_BLACK);
  TEXT_SetText(first, Lang_Text(TEXT_MACHINE_HEADING));
}

// Modes 1 and 2 have labels of their own; any other value, also one out of range, takes the plain
// spindle label.
int SpindleLabelText(int mode) {
  return mode == 2 ? TEXT_SPINDLE_STEP_LABEL : (mode == 1 ? TEXT_SPINDLE_AXIS_LABEL : TEXT_SPINDLE_LABEL);
}
// Mode 2 uses a smaller font for both speed values; the other modes use the same font as the
// neighbouring values.
const GUI_FONT* SpeedFont(int mode) { return mode == 2 ? &GUI_Font18_ASCII : &GUI_Font24B_ASCII; }

// Steps 2-4 of the initialisation: captions, labels and values.
void InitFields() {
  StyleText(Item(MAIN_ID_WORK_SET), &FontDro48, kLeft, GUI_GREEN, GUI_BLACK);
  for (int id : {MAIN_ID_HEAD_SECOND, MAIN_ID_HEAD_FIRST}) {
    StyleText(Item(id), &FontCoord45, kRight, GUI_GREEN, GUI_BLACK);
    TEXT_SetText(Item(id), Lang_Text(id == MAIN_ID_HEAD_SECOND ? TEXT_WORK_HEADING : TEXT_MACHINE_HEADING));
  }
  struct Label {
    int id, text;
  };
  // Each entry pairs a widget id with a language text. Widget 2054 has -1: it gets the common
  // style but no text here.
  constexpr Label kLabels[] = {{2049, TEXT_FEED_OVERRIDE_LABEL}, {2050, TEXT_SPINDLE_OVERRIDE_LABEL},
                               {2051, TEXT_RAPID_OVERRIDE_LABEL}, {2052, TEXT_FEED_LABEL},
                               {2106, TEXT_TOOL_LABEL},          {2108, TEXT_PIECES_LABEL},
                               {2110, TEXT_CUT_TIME_LABEL},      {2113, TEXT_CYCLES_LABEL},
                               {2055, TEXT_TOTAL_PIECES_LABEL},  {2054, -1}};
  for (const Label& l : kLabels) {
    StyleText(Item(l.id), &FontGb24, kLeft, GUI_GREEN, GUI_BLACK);
    if (l.text >= 0) TEXT_SetText(Item(l.id), Lang_Text(l.text));
  }
  // Read once, so that the label and the fonts of the two speed values below follow the same mode.
  const int mode = Param_Int(PARAM_SPINDLE_MODE);
  StyleText(Item(MAIN_ID_SPINDLE_LABEL), &FontGb24, kLeft, GUI_GREEN, GUI_BLACK);
  TEXT_SetText(Item(MAIN_ID_SPINDLE_LABEL), Lang_Text(SpindleLabelText(mode)));
  // These values are transparent, having no background argument. Their font holds ASCII characters
  // only, so translated text must not be put into them.
  for (int id : {MAIN_ID_FEED_OVERRIDE, MAIN_ID_SPINDLE_OVERRIDE, MAIN_ID_JOG_VALUE, MAIN_ID_MEASURED_FEED, MAIN_ITEM_PROG_FEED,
                 MAIN_ID_TOOL, MAIN_ID_COUNTER, MAIN_ID_PIECES, MAIN_ID_RUN_TIME, MAIN_ID_TARGET}) {
    StyleText(Item(id), &GUI_Font24B_ASCII, kRight, GUI_WHITE);
  }
  for (int id : {MAIN_ID_ACTUAL_SPEED, MAIN_ID_PROG_SPEED}) StyleText(Item(id), SpeedFont(mode), kRight, GUI_WHITE);
  StyleText(Item(MAIN_ID_TOOL_LENGTH), &GUI_Font24B_ASCII, kLeft, GUI_WHITE);
  StyleText(Item(MAIN_ID_JOG_SPEED), &FontGb24, kRight, GUI_WHITE);
}

// Steps 5-9: page texts, message bar, listing, blocks, page fields, lamps.
void InitPageTexts() {
  StyleText(Item(MAIN_ID_ZSTEP_CAPTION), &FontGb18, kLeft, GUI_GREEN, GUI_BLACK);
  StyleText(Item(MAIN_ID_ZSTEP_VALUE), &GUI_Font24_ASCII, kCentre, GUI_WHITE);
  for (int k = 0; k < 6; ++k) StyleText(Item(MAIN_ID_HINT_0 + k), &FontGb18, kLeft, GUI_GREEN, GUI_BLACK);
  StyleText(Item(MAIN_ID_SETTING_RANGE), &FontGb18, kLeft, GUI_WHITE);
  StyleText(Item(MAIN_ID_SETTING_TEXT), &FontGb18, kLeft, GUI_GREEN);
  StyleText(Item(MAIN_ID_MESSAGE_BAR), &FontGb24, kLeft, GUI_BLACK, GUI_GREEN);
  // Besides styling the five listing lines, this stores their handles in gMainScr.listing, which
  // then saves the lookup by id.
  for (int k = 0; k < MAIN_LISTING_LINES; ++k) {
    gMainScr.listing[static_cast<size_t>(k)] = Item(MAIN_ID_LISTING_0 + k);
    StyleText(gMainScr.listing[static_cast<size_t>(k)], &FontGb24, kLeft, PALETTE_LISTING_GREEN, GUI_BLACK);
  }
  // These text widgets serve as plain filled rectangles and get no text. MainScr_DrawPage later
  // turns the compact block black.
  for (int id : {MAIN_ID_DIVIDER, MAIN_ID_WHITE_BLOCK, MAIN_ID_COMPACT_BLOCK}) TEXT_SetBkColor(Item(id), GUI_WHITE);
  for (int k = 0; k < MAIN_PAGE_FIELDS; ++k) {
    StyleText(Item(MAIN_ID_PAGE_CAPTION_0 + k), &FontGb18, kLeft, GUI_GREEN, GUI_BLACK);
    StyleText(Item(MAIN_ID_PAGE_VALUE_0 + k), &GUI_Font24_ASCII, kLeft, GUI_WHITE, GUI_BLACK);
  }
  // These are text widgets despite the name, so their colours are set as text colours and not per
  // button state as in StyleButton.
  for (int k = 0; k < MAIN_TOOL_BUTTONS; ++k) {
    StyleText(Item(MAIN_ID_TOOL_BUTTON_0 + k), &FontGb24, kCentre, GUI_WHITE, PALETTE_DARK_CELL);
  }
  for (int k = 0; k < MAIN_LAMPS; ++k) {
    StyleText(Item(MAIN_ID_LAMP_0 + k), &FontGb18, kCentre, GUI_WHITE, PALETTE_DARK_CELL);
    // The captions are taken by position: lamp 3 shows text TEXT_INPUT_LAMP_FIRST + 3, so the
    // language texts must stay consecutive and in lamp order.
    TEXT_SetText(Item(MAIN_ID_LAMP_0 + k), Lang_Text(TEXT_INPUT_LAMP_FIRST + k));
  }
}

// The pressed state serves as the lit look, white on red, against black on the normal face.
// Changing the state is then enough to switch the colours, and each button starts unlit.
void StyleButton(WM_HWIN h, const GUI_FONT* font, const char* text) {
  BUTTON_SetFont(h, font);
  BUTTON_SetTextColor(h, BUTTON_CI_PRESSED, GUI_WHITE);
  BUTTON_SetTextColor(h, BUTTON_CI_UNPRESSED, GUI_BLACK);
  BUTTON_SetBkColor(h, BUTTON_CI_PRESSED, GUI_RED);
  BUTTON_SetBkColor(h, BUTTON_CI_UNPRESSED, PALETTE_BUTTON_FACE);
  BUTTON_SetPressed(h, 0);
  BUTTON_SetText(h, text);
}

// Step 10: the button pages.
void InitButtons() {
  for (int k = 0; k < 20; ++k) {
    // Key page 0 shows 14 buttons and the grid has 18 cells: the buttons
    // past them are never shown and stay blank.
    StyleButton(Item(MAIN_ID_KEY0_BUTTON_0 + k), &FontGb24,
                k < TEXT_KEY_PAGE0_BUTTON_COUNT ? Lang_Text(TEXT_KEY_PAGE0_BUTTON_FIRST + k) : " ");
    // The homing page follows the same rule: buttons from TEXT_HOMING_GRID_COUNT on get a blank
    // caption.
    StyleButton(Item(MAIN_ID_HOMING_BUTTON_0 + k), &FontGb24,
                k < TEXT_HOMING_GRID_COUNT ? Lang_Text(TEXT_HOMING_GRID_FIRST + k) : " ");
  }
  for (int k = 0; k < TEXT_KEY_PAGE1_BUTTON_COUNT; ++k) {
    StyleButton(Item(MAIN_ID_KEY1_BUTTON_0 + k), &FontGb24, Lang_Text(TEXT_KEY_PAGE1_BUTTON_FIRST + k));
  }
  // The first four buttons of this page start blank in a large ASCII font; the last two have fixed
  // captions from the language texts.
  for (int k = 0; k < 4; ++k) StyleButton(Item(MAIN_ID_KEY2_BUTTON_0 + k), &GUI_Font32B_ASCII, " ");
  StyleButton(Item(MAIN_ID_KEY2_BUTTON_0 + 4), &FontGb24, Lang_Text(TEXT_QUICK_CLEAR_LOCAL));
  StyleButton(Item(MAIN_ID_KEY2_BUTTON_0 + 5), &FontGb24, Lang_Text(TEXT_QUICK_FROM_USB));
  // The picture button gets neither font nor colours here, only the unpressed state and a blank
  // caption.
  const WM_HWIN picture = Item(MAIN_ID_SETTING_PICTURE);
  BUTTON_SetPressed(picture, 0);
  BUTTON_SetText(picture, " ");
}

struct Column {
  int width;
  int text;  // language text; -1 empty, -2 "G%d" of 54 + the column's index - 1
  int align;
};

// Builds one list view with its columns, scrollbar and header. The row font and header font are
// separate, and headWidth is given apart from the columns, so it does not follow a change of their
// widths.
void InitList(int id, const GUI_FONT* rowFont, std::initializer_list<Column> cols, const GUI_FONT* headFont,
              int headWidth, GUI_COLOR headText, GUI_COLOR headBk) {
  const WM_HWIN lv = Item(id);
  LISTVIEW_SetFont(lv, rowFont);
  LISTVIEW_SetGridVis(lv, 0);
  LISTVIEW_SetBkColor(lv, LISTVIEW_CI_UNSEL, GUI_BLACK);
  int index = 0;
  for (const Column& c : cols) {
    char caption[16] = "";
    const char* text = caption;
    if (c.text == -2) {
      // The column's index gives the number: column 1 becomes G54 and column 6 becomes G59. Column
      // 0 is the row caption, so a column inserted before these would shift every number.
      std::snprintf(caption, sizeof caption, "G%d", 53 + index);
    } else if (c.text >= 0) {
      text = Lang_Text(c.text);
    }
    LISTVIEW_AddColumn(lv, c.width, text, c.align);
    ++index;
  }
  SCROLLBAR_CreateAttached(lv, 1);
  // The header is a widget of its own. Its items exist only once the columns are added, so the
  // alignment loop below must come after the column loop.
  const WM_HWIN header = LISTVIEW_GetHeader(lv);
  HEADER_SetFont(header, headFont);
  HEADER_SetHeight(header, 30);
  WM_SetSize(header, headWidth, 30);
  HEADER_SetTextColor(header, headText);
  HEADER_SetBkColor(header, headBk);
  // Every header caption is centred, whatever alignment the column was given for its cells;
  // InitLists changes two of them afterwards.
  for (unsigned k = 0; k < cols.size(); ++k) HEADER_SetTextAlign(header, k, kCentre);
}

// Step 11: the list views (the teach file list starts empty).
void InitLists() {
  constexpr int C = kCentre;
  constexpr int L = kLeft;
  // The columns add up to 25 + 7 * 101 = 732 pixels, while the header is 740 wide, so its band
  // runs 8 pixels past the last column. The history and work lists add up to 732 as well.
  InitList(MAIN_ID_COORD_LIST, &GUI_Font24_ASCII,
           {{25, -1, C}, {101, -2, C}, {101, -2, C}, {101, -2, C}, {101, -2, C}, {101, -2, C}, {101, -2, C},
            {101, TEXT_SHIFT_COLUMN, C}},
           &FontGb18, 740, GUI_GREEN, PALETTE_HEADER_GREEN);
  InitList(MAIN_ID_HISTORY_LIST, &FontGb18, {{40, TEXT_LIST_COLUMN_FIRST, C},
            {202, TEXT_HISTORY_COLUMN_FIRST, L},
            {202, TEXT_HISTORY_COLUMN_FIRST + 1, C},
            {86, TEXT_HISTORY_COLUMN_FIRST + 2, C},
            {202, TEXT_HISTORY_COLUMN_FIRST + 3, C}},
           &FontGb18, 740, GUI_GREEN, PALETTE_HEADER_GREEN);
  InitList(MAIN_ID_WORK_LIST, &FontGb18, {{100, TEXT_LIST_COLUMN_FIRST, C},
            {100, TEXT_WORKLIST_STATE_COLUMN, C},
            {100, TEXT_WORKLIST_DONE_COLUMN, C},
            {282, TEXT_WORKLIST_PROGRAM_COLUMN, C},
            {150, TEXT_WORKLIST_WORK_SET_COLUMN, C}},
           &FontGb18, 740, GUI_GREEN, PALETTE_HEADER_GREEN);
  InitList(MAIN_ID_TEACH_FILES, &FontGb24, {{368, TEXT_HISTORY_COLUMN_FIRST, L}}, &FontGb24, 368, GUI_BLACK, PALETTE_BUTTON_FACE);
  InitList(MAIN_ID_TEACH_STEPS, &FontGb24, {{80, TEXT_TEACH_STEP_COLUMN, C}, {280, TEXT_TEACH_INSTRUCTION_COLUMN, L}}, &FontGb24, 360, GUI_BLACK, PALETTE_BUTTON_FACE);
  // The fourth column is one pixel wide, so its content cannot be read on the screen.
  InitList(MAIN_ID_SETTING_LIST, &FontGb24, {{100, TEXT_LIST_COLUMN_FIRST, C},
            {500, TEXT_LIST_COLUMN_FIRST + 1, L},
            {140, TEXT_LIST_COLUMN_FIRST + 2, L},
            {1, TEXT_LIST_COLUMN_FIRST + 3, C}}, &FontGb24, 740,
           GUI_BLACK, PALETTE_BUTTON_FACE);
  // Must follow InitList, which centres every header caption; here the two wide text columns get
  // captions that line up with their left-aligned cells.
  const WM_HWIN paramHeader = LISTVIEW_GetHeader(Item(MAIN_ID_SETTING_LIST));
  HEADER_SetTextAlign(paramHeader, 1, L);
  HEADER_SetTextAlign(paramHeader, 2, L);
}

// Everything but the position rows of the axes and the right-hand fields
// starts hidden; the panels show what their page needs.
void HideGroups() {
  // The hint texts and the message bar are not collected here either, so they keep the visibility
  // the dialog table gave them. A new panel widget must be added to this list, or it shows from
  // the start on every page.
  std::vector<int> ids = {MAIN_ID_ZSTEP_CAPTION, MAIN_ID_ZSTEP_VALUE, MAIN_ID_SETTING_RANGE, MAIN_ID_SETTING_TEXT,
                          MAIN_ID_DIVIDER, MAIN_ID_WHITE_BLOCK, MAIN_ID_COMPACT_BLOCK, 2278, 2279,
                          MAIN_ID_COORD_LIST, MAIN_ID_HISTORY_LIST, MAIN_ID_WORK_LIST, MAIN_ID_TEACH_FILES,
                          MAIN_ID_TEACH_STEPS, MAIN_ID_SETTING_LIST, MAIN_ID_SETTING_PICTURE};
  for (int k = 0; k < MAIN_LISTING_LINES; ++k) ids.push_back(MAIN_ID_LISTING_0 + k);
  for (int k = 0; k < MAIN_PAGE_FIELDS; ++k) {
    ids.push_back(MAIN_ID_PAGE_CAPTION_0 + k);
    ids.push_back(MAIN_ID_PAGE_VALUE_0 + k);
  }
  for (int k = 0; k < 4; ++k) ids.push_back(MAIN_ID_STATION_CAPTION_0 + k);
  for (int k = 0; k < MAIN_TOOL_BUTTONS; ++k) ids.push_back(MAIN_ID_TOOL_BUTTON_0 + k);
  for (int k = 0; k < MAIN_LAMPS; ++k) ids.push_back(MAIN_ID_LAMP_0 + k);
  // The literal counts here and below must cover all the buttons of each run; one left out would
  // stay visible over the other pages.
  for (int k = 0; k < 20; ++k) {
    ids.push_back(MAIN_ID_KEY0_BUTTON_0 + k);
    ids.push_back(MAIN_ID_HOMING_BUTTON_0 + k);
  }
  for (int k = 0; k < 12; ++k) ids.push_back(MAIN_ID_KEY1_BUTTON_0 + k);
  for (int k = 0; k < 6; ++k) ids.push_back(MAIN_ID_KEY2_BUTTON_0 + k);
  for (int id : ids) WM_HideWindow(Item(id));
}

// Runs once from WM_INIT_DIALOG, after the window handle is stored. It uses the full layout, and
// the hiding comes after all styling so that no page widget is left showing.
void InitDialog() {
  PlaceRows(Layout(0));
  InitFields();
  InitPageTexts();
  InitButtons();
  InitLists();
  HideGroups();
  Teach_ResetProgram();
}

// A menu missing from kNoViewMenus gets the view, so a new menu whose panel needs that area has to
// be added there.
bool ViewShownOnMenu(int menu) {
  for (int m : kNoViewMenus) {
    if (m == menu) return false;
  }
  return true;
}

// The toolpath view and, in yellow, the tool marker at its tool pixel.
void PaintView() {
  // Loaded once, so the test and the drawing use the same handle. The acquire order makes what a
  // thread wrote before a release store of the handle visible here.
  const GUI_MEMDEV_Handle view = gSimMemDev.load(std::memory_order_acquire);
  // Without a view the tool marker is left out too.
  if (view == 0) return;
  // Memory devices are written at screen coordinates, unlike the window-relative lines of Paint,
  // hence the separate constant for y.
  GUI_MEMDEV_WriteAt(view, 0, kViewTop);
  const int x = gSimToolX.load(std::memory_order_relaxed);
  const int y = gSimToolY.load(std::memory_order_relaxed);
  GUI_SetColor(GUI_YELLOW);
  GUI_SetPenSize(5);
  // The two strokes form a cross centred 3 pixels below the given point: for (100, 50) they run
  // from (97, 53) to (103, 53) and from (100, 50) to (100, 56).
  GUI_DrawLine(x - 3, y + 3, x + 3, y + 3);
  GUI_DrawLine(x, y, x, y + 6);
  // The pen size stays set for later drawing, so it goes back to 1 here.
  GUI_SetPenSize(1);
}

// Frame lines (window-relative) and the toolpath view.
void Paint() {
  GUI_SetBkColor(GUI_BLACK);
  GUI_Clear();
  GUI_SetColor(GUI_WHITE);
  GUI_FillRect(0, 0, 1023, 1);
  const int menu = Softkey_GetMenu();
  // The I/O menu has its dividing line higher up, at y 187 instead of 254, which leaves its panel
  // more room below. The line depends on the menu, so a menu change needs a repaint.
  if (menu == SOFTKEY_MENU_IO) {
    GUI_FillRect(0, 187, 743, 189);
  } else {
    GUI_FillRect(0, 254, 743, 257);
  }
  // This vertical bar splits the window: x 0..743 for positions and panels, 748 onwards for the
  // right-hand fields.
  GUI_FillRect(744, 0, 747, 499);
  // GUI_DrawHLine takes y first, then the two x values: this line lies at y 254.
  GUI_DrawHLine(254, 744, 1023);
  GUI_DrawHLine(127, 744, 1023);
  GUI_DrawHLine(410, 744, 1023);
  // Painted last, so the view covers the frame lines where they overlap. Any value above 0 draws
  // it, whereas MainScr_DrawPage looks for exactly 1.
  if (Param_Get(PARAM_TOOLPATH_VIEW) > 0 && ViewShownOnMenu(menu)) PaintView();
}

}  // namespace

char MainScr_AxisLetter(int a) {
  if (a < 0 || a >= MAIN_POSITION_ROWS) return '?';
  // Row 3 reads PARAM_AXIS4_LETTER itself, and rows 0 to 2 the three parameters before it.
  const int i = Param_Int(PARAM_AXIS4_LETTER - 3 + a);
  // A parameter of 5 gives C. One outside 0..5 gives the row's own letter, so row 1 with a value
  // of 9 shows Y, and the string is never read past its end.
  return (i >= 0 && i <= 5) ? kAxisLetters[i] : kAxisLetters[a];
}

void MainScr_DialogProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_PAINT:
      Paint();
      break;
    case WM_INIT_DIALOG:
      // This message arrives while GUI_CreateDialogBox is still running, before MainScr_Create has
      // its return value. Without this assignment each Item call in InitDialog would search the
      // wrong window.
      gMainScr.window = msg->hWin;
      InitDialog();
      break;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN MainScr_Create() {
  // The calls the screen switch, the main loop and the key dispatcher make.
  Screen_Register(SCREEN_MAIN, {.place = MAIN_SCREEN_PLACE, .entered = MainScr_Reset, .setSubState = MainScr_SetSubState, .update = MainScr_Update, .key = MainScr_Key, .menuShown = MainScr_SwitchPanel, .passValues = MainScr_PassValues, .passReset = MainScr_PassReset, .message = MainScr_RunMessage, .jogModeChanged = MainScr_JogOverrideText, .scanRequest = MainScr_ScanRequest, .startProgram = MainScr_StartProgram, .enterRequest = MAIN_SUB_ACTIVATE, .escapeRequest = MAIN_SUB_LEAVE});
  MainScr_RegisterSoftkeys();  // its menus on the softkey bar
  // The initialisation has already run when this returns. The assignment repeats the handle on
  // success and stores 0 if the window could not be made.
  gMainScr.window = GUI_CreateDialogBox(gMainScrDialogRes.data(), MAIN_DIALOG_ROWS, MainScr_DialogProc,
                                    WM_GetDesktopWindow(), 0, 0);
  return gMainScr.window;
}

// Layout 0 removes the compact block and any other number shows it; the rows and captions are then
// placed anew from the matching table.
void MainScr_DrawPage(int layout) {
  const WM_HWIN block = Item(MAIN_ID_COMPACT_BLOCK);
  if (layout == 0) {
    WM_HideWindow(block);
    // With the parameter at exactly 1 the full layout stops here: the block is hidden, but the
    // rows and captions keep their last placement.
    if (Param_Get(PARAM_TOOLPATH_VIEW) == 1.0) return;
  } else {
    Place(block, {0, 236, 743, 273});
    // The block was white from the initialisation; black makes it a blank background for the
    // compact layout.
    TEXT_SetBkColor(block, GUI_BLACK);
    WM_ShowWindow(block);
  }
  const RowLayout& L = Layout(layout);
  PlaceRows(L);
  PlaceCaptions(L);
}
