// Start-line, parameter and work-coordinate pages of the production screen:
// the start-line input, the parameter page of one group with its instruction
// picture, and the work-coordinate table. Values are stored in the parameter table and saved
// to their files at once; runs start through the one run request.
#include "screens/production/param_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/prog_index.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/kit/BUTTON.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WM.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// The pages' own record: the rows of the parameter page shown (rebuilt by
// every MainScr_ParamPage), the work-coordinate table (built once, the
// first time it is shown, one row per axis then) and the instruction
// picture the picture button shows. GUI thread.
struct ParamPagesState {
  std::vector<ParamPageRow> paramRows;
  std::vector<CoordTableRow> coordRows;
  int coordTableBuilt = 0;
  std::array<uint16_t, PICTURE_PIXELS> picture{};
};
ParamPagesState gParamPages;
const GUI_BITMAP gPictureBitmap{PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH * 2, 16,
                                reinterpret_cast<const uint8_t*>(gParamPages.picture.data()), nullptr};

constexpr const char kAxisLetters[] = "XYZABC";
constexpr int kAxisLetterParam = 440;  // + a: index into kAxisLetters
constexpr const char* kPicturePath = "/mnt/nand1-1/cam%d.bmp";
constexpr int kPictureX = 380;
constexpr int kPictureY = 53;
constexpr int kStoredParamEnd = PARAM_STORED_COUNT;  // groups below 20 list 0..999
constexpr int kCoordBases[COORD_TABLE_COLUMNS] = {305, 310, 315, 320, 325, 330, PARAM_LOCAL_SHIFT};

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }

// The search range of a group: [first, end).
void GroupRange(int group, int& first, int& end) {
  if (group < PAGE_GROUP_TEACH_TYPE) {
    first = 0;
    end = kStoredParamEnd;
  } else {
    first = kStoredParamEnd;
    end = PARAM_COUNT;
  }
}

// A typed number: strtod of the text (no number reads 0).
double TextNumber(const char* text) { return std::strtod(text, nullptr); }

void Idle() { gMainScr.subState = MAIN_SUB_IDLE; }

void ClearParamView(WM_HWIN view) {
  for (unsigned n = LISTVIEW_GetNumRows(view); n > 0; --n) LISTVIEW_DeleteRow(view, n - 1);
}

void AddParamRow(WM_HWIN view, const ParamPageRow& r) {
  const char* cells[] = {r.number, r.name, r.value, r.unit};
  LISTVIEW_AddRow(view, cells);
  const unsigned row = LISTVIEW_GetNumRows(view) - 1;
  for (unsigned c = 0; c < 4; ++c) {
    LISTVIEW_SetItemTextColor(view, c, row, LISTVIEW_CI_UNSEL, c == 2 ? GUI_WHITE : GUI_GREEN);
    LISTVIEW_SetItemBkColor(view, c, row, LISTVIEW_CI_UNSEL, GUI_BLACK);
  }
}

void ShowText(int id, int x, int y) {
  const WM_HWIN h = Item(id);
  WM_MoveTo(h, x, y);
  WM_SetSize(h, 700, 24);
  WM_ShowWindow(h);
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The run words' start line of the typed line n. A block is skipped while
// its line, as the run counts it (the first line is 1, as the listing of a
// run, the alarms and the stop line number it), is below the start line
// less 1: that is how a resume takes up the block it saved (its line + 1).
// So line n is asked for as n + 1; 0 and 1 are the whole program.
int32_t StartLineWord(const char* text) {
  const int32_t n = Conv_TruncI32(TextNumber(text));
  return n > 1 ? Conv_SatAddI32(n, 1) : n;
}

}  // namespace

// ---- Start line ------------------------------------------------------------------

void MainScr_StartLineCb(int /*ok*/, const char* text, int) {
  if (text != nullptr && text[0] != '\0') {
    Jog_CoupleAxes();
    // A run from a line covers part of the program: its extent file stays.
    // The run's mode is the owner's (a guided run stays one); a preview
    // still running refuses it, and nothing starts or is logged.
    if (Run_Request({.resetRunState = true,
                     .resume = 0,
                     .startLine = StartLineWord(text),
                     .posFileUpdate = 0,
                     .posFileWanted = 1,
                     .mode = ModeRequest::ProgramRun})) {
      const std::string line =
          std::string(BaseName(Run_ProgramPath())) + " " + Lang_Text(TEXT_RUN_FROM_LINE);
      Msg_Append(1, line.substr(0, MSG_TEXT_MAX).c_str());
      Softkey_SetMenu(SOFTKEY_MENU_MAIN, -1);
    }
  }
  Io_SetEncoderCount(gMainScr.focus);
  MainScr_Refresh();
  Idle();
}

// ---- Parameter page ----------------------------------------------------------------

int MainScr_ParamPageCount(int group) {
  int first = 0;
  int end = 0;
  GroupRange(group, first, end);
  const int axes = gAxisCount.load();
  int count = 0;
  for (int n = first; n < end; ++n) {
    ParamRecord& p = gParamTable[static_cast<size_t>(n)];
    if (p.axis > axes) p.group = 0;
    if (p.group == group) ++count;
  }
  return count;
}

void MainScr_ParamValueText(int n, char (&out)[PARAM_PAGE_VALUE_SIZE]) {
  const ParamRecord& p = gParamTable[static_cast<size_t>(n)];
  const double v = p.value.load();
  if (p.kind == PARAM_KIND_INT) {
    std::snprintf(out, sizeof out, "%d", Conv_TruncI32(v));
  } else if (p.kind == PARAM_KIND_OPTION) {
    const int32_t i = Conv_TruncI32(v);
    if (i >= 0 && i < PARAM_OPTION_COUNT) {
      Fmt_CopyTo(out, sizeof out, std::string_view(p.options[i], strnlen(p.options[i], PARAM_OPTION_SIZE)));
    } else {
      std::snprintf(out, sizeof out, "%d", i);  // no label belongs to it
    }
  } else {
    std::snprintf(out, sizeof out, "%.3f", v);
  }
}

void MainScr_ParamPageFill(int group) {
  int first = 0;
  int end = 0;
  GroupRange(group, first, end);
  size_t r = 0;
  for (int n = first; n < end && r < gParamPages.paramRows.size(); ++n) {
    const ParamRecord& p = gParamTable[static_cast<size_t>(n)];
    if (p.group != group) continue;
    ParamPageRow& row = gParamPages.paramRows[r++];
    std::snprintf(row.number, sizeof row.number, "%04d", n % 10000);  // n < PARAM_COUNT
    Fmt_CopyTo(row.name, sizeof row.name, p.name != nullptr ? p.name : "");
    MainScr_ParamValueText(n, row.value);
    Fmt_CopyTo(row.unit, sizeof row.unit, p.unit != nullptr ? p.unit : "");
    row.editable = 1;
    row.param = n;
  }
}

void MainScr_ParamPage(int group) {
  if (group > PAGE_GROUP_TEACH) {
    char path[PATH_TEXT_SIZE];
    std::snprintf(path, sizeof path, kPicturePath, gMainScr.teachType);
    MainScr_LoadPicture(path, kPictureX, kPictureY);
  }
  const WM_HWIN view = Item(MAIN_ID_SETTING_LIST);
  std::vector<ParamPageRow>& rows = gParamPages.paramRows;
  rows.clear();
  rows.shrink_to_fit();
  ClearParamView(view);
  const int count = MainScr_ParamPageCount(group);
  if (count == 0) {
    Idle();  // an empty page is built once, not again at every pass
    return;
  }
  try {
    rows.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  MainScr_ParamPageFill(group);
  for (const ParamPageRow& r : rows) AddParamRow(view, r);
  gMainScr.focusEnd = count + 9;
  gMainScr.focus = 9;
  gMainScr.editing = 0;
  Io_SetEncoderCount(9);
  // The first row's description and range replace those of the page shown
  // before (or the dialog's placeholders), even when the focus was on 9.
  TEXT_SetText(Item(MAIN_ID_SETTING_TEXT), "");
  TEXT_SetText(Item(MAIN_ID_SETTING_RANGE), "");
  gMainScr.prevFocus = MAIN_FOCUS_NONE;
  MainScr_Refresh();
  WM_SetFocus(view);
  LISTVIEW_SetSel(view, 0);
  Idle();
  WM_ShowWindow(view);
  ShowText(MAIN_ID_SETTING_RANGE, 5, 447);
  ShowText(MAIN_ID_SETTING_TEXT, 5, 478);
  gMainScr.focusFirst = 9;
  gMainScr.focusEndBack = 1;
}

void MainScr_ParamValueCb(int /*ok*/, const char* text, int) {
  const WM_HWIN view = Item(MAIN_ID_SETTING_LIST);
  const int r = LISTVIEW_GetSel(view);
  if (text != nullptr && text[0] != '\0' && r >= 0 && r < static_cast<int>(gParamPages.paramRows.size())) {
    ParamPageRow& row = gParamPages.paramRows[static_cast<size_t>(r)];
    const int n = row.param;
    const ParamRecord& p = gParamTable[static_cast<size_t>(n)];
    const double v = TextNumber(text);
    if (p.min <= v && v <= p.max) {
      if (p.kind != PARAM_KIND_INT) {
        std::snprintf(row.value, sizeof row.value, "%.3f", v);
      } else if (n == PARAM_START_PROGRAM && GcProg_IsLibrary(Conv_TruncI32(v)) != 0) {
        Popup_MessageBox(TEXT_LIBRARY_START_PROGRAM, 0);
      } else if (n != PARAM_SERVICE_CODE) {
        std::snprintf(row.value, sizeof row.value, "%d", Conv_TruncI32(v));
      }
      LISTVIEW_SetItemText(view, 2, static_cast<unsigned>(r), row.value);
      Param_Set(n, v);
      Param_SaveSettingFile();
    }
  }
  WM_SetFocus(view);
  Idle();
}

// ---- Picture -------------------------------------------------------------------------

uint16_t Color_ToRgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

bool Picture_HeaderOk(const uint8_t (&h)[PICTURE_DATA_OFFSET], int64_t fileSize) {
  const auto le32 = [&h](int at) {
    return static_cast<int32_t>(static_cast<uint32_t>(h[at]) | static_cast<uint32_t>(h[at + 1]) << 8 |
                                static_cast<uint32_t>(h[at + 2]) << 16 | static_cast<uint32_t>(h[at + 3]) << 24);
  };
  const int bpp = h[28] | h[29] << 8;
  const int64_t w = le32(18);
  const int64_t ht = le32(22);
  if (h[0] != 'B' || h[1] != 'M' || bpp != 24 || w < PICTURE_WIDTH || ht < PICTURE_HEIGHT) return false;
  return fileSize - PICTURE_DATA_OFFSET >= w * ht * 3;  // the file holds what the header claims
}

void Picture_Convert(const uint8_t* bgr, std::array<uint16_t, PICTURE_PIXELS>& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = Color_ToRgb565(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]);
  }
}

namespace {

// A picture that cannot be shown is reported once per file and reason, not
// at every page build. GUI thread.
void ReportPicture(const char* path, const char* why) {
  static std::set<std::string> sReported;
  std::string key = std::string(why) + path;
  if (!sReported.insert(std::move(key)).second) return;
  std::printf("picture %s %s\n", path, why);
  std::fflush(stdout);
}

}  // namespace

void MainScr_LoadPicture(const char* path, int x, int y) {
  std::FILE* f = File_OpenRegularStream(path);
  if (f == nullptr) {
    ReportPicture(path, "is missing");
    return;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
  struct stat st {};
  uint8_t header[PICTURE_DATA_OFFSET];
  if (::fstat(::fileno(f), &st) != 0 || std::fread(header, 1, sizeof header, f) != sizeof header ||
      !Picture_HeaderOk(header, st.st_size)) {
    ReportPicture(path, "is not a 24-bit BMP of at least 360 x 180 pixels");
    return;
  }
  // Exactly the pixels shown: a header that claims more is not trusted for
  // an allocation, and a short file keeps the previous picture.
  std::vector<uint8_t> pixels(PICTURE_DATA_BYTES);
  if (std::fread(pixels.data(), 1, pixels.size(), f) != pixels.size()) {
    ReportPicture(path, "is shorter than its header says");
    return;
  }
  Picture_Convert(pixels.data(), gParamPages.picture);
  const WM_HWIN button = Item(MAIN_ID_SETTING_PICTURE);
  WM_MoveTo(button, x, y);
  WM_SetSize(button, PICTURE_WIDTH, PICTURE_HEIGHT);
  BUTTON_SetBitmap(button, BUTTON_CI_UNPRESSED, &gPictureBitmap);
  BUTTON_SetBitmap(button, BUTTON_CI_DISABLED, &gPictureBitmap);
  WM_ShowWindow(button);
  WM_InvalidateWindow(button);
}

// ---- Work-coordinate table ---------------------------------------------------------------

void MainScr_CoordTableFill() {
  for (size_t a = 0; a < gParamPages.coordRows.size(); ++a) {
    CoordTableRow& r = gParamPages.coordRows[a];
    const int letter = Param_Int(kAxisLetterParam + static_cast<int>(a));
    std::snprintf(r.letter, sizeof r.letter, "%c",
                  letter >= 0 && letter < 6 ? kAxisLetters[letter] : kAxisLetters[a]);
    for (int k = 0; k < COORD_TABLE_COLUMNS; ++k) {
      r.params[k] = kCoordBases[k] + static_cast<int>(a);
      std::snprintf(r.values[k], sizeof r.values[k], "%.3f", Param_Get(r.params[k]));
    }
  }
}

void MainScr_CoordTableBuild() {
  if (gParamPages.coordTableBuilt != 0) return;
  gParamPages.coordTableBuilt = 1;
  const int count = gAxisCount.load();
  try {
    gParamPages.coordRows.assign(static_cast<size_t>(count < 0 ? 0 : count), CoordTableRow{});
  } catch (const std::bad_alloc&) {
    return;
  }
  MainScr_CoordTableFill();
  const WM_HWIN view = Item(MAIN_ID_COORD_LIST);
  for (const CoordTableRow& r : gParamPages.coordRows) {
    const char* cells[1 + COORD_TABLE_COLUMNS] = {r.letter};
    for (int k = 0; k < COORD_TABLE_COLUMNS; ++k) cells[1 + k] = r.values[k];
    LISTVIEW_AddRow(view, cells);
    const unsigned row = LISTVIEW_GetNumRows(view) - 1;
    for (unsigned c = 0; c <= COORD_TABLE_COLUMNS; ++c) {
      for (unsigned state : {LISTVIEW_CI_UNSEL, LISTVIEW_CI_SEL, LISTVIEW_CI_DISABLED}) {
        LISTVIEW_SetItemTextColor(view, c, row, state, c == 0 ? GUI_GREEN : GUI_WHITE);
        LISTVIEW_SetItemBkColor(view, c, row, state, GUI_BLACK);
      }
    }
  }
}

void MainScr_CoordTablePage() {
  MainScr_CoordTableBuild();
  const WM_HWIN view = Item(MAIN_ID_COORD_LIST);
  LISTVIEW_SetSel(view, 0);
  Io_SetEncoderCount(0);
  MainScr_CoordTableFill();
  for (size_t a = 0; a < gParamPages.coordRows.size(); ++a) {
    for (int k = 0; k < COORD_TABLE_COLUMNS; ++k) {
      LISTVIEW_SetItemText(view, static_cast<unsigned>(k + 1), static_cast<unsigned>(a), gParamPages.coordRows[a].values[k]);
    }
  }
  Idle();
  gMainScr.focus = 9;
  gMainScr.editing = 0;
  Io_SetEncoderCount(9);
  MainScr_Refresh();
  WM_SetFocus(view);
}

void ParamPages_ResetState() {
  gParamPages.paramRows.clear();
  gParamPages.coordRows.clear();
  gParamPages.coordTableBuilt = 0;
  gParamPages.picture.fill(0);
}

int MainScr_ParamRowsShown() { return static_cast<int>(gParamPages.paramRows.size()); }
const ParamPageRow* MainScr_ParamRow(int row) {
  return row >= 0 && row < MainScr_ParamRowsShown() ? &gParamPages.paramRows[static_cast<size_t>(row)] : nullptr;
}
int MainScr_CoordRowCount() { return static_cast<int>(gParamPages.coordRows.size()); }
const CoordTableRow* MainScr_CoordRow(int row) {
  return row >= 0 && row < MainScr_CoordRowCount() ? &gParamPages.coordRows[static_cast<size_t>(row)] : nullptr;
}
const std::array<uint16_t, PICTURE_PIXELS>& MainScr_Picture() { return gParamPages.picture; }
