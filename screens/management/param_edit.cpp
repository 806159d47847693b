// Changing parameters on the parameter screen: the level check, the option
// list or value input of the selected row, the commit of an accepted change
// into table, setting file and card, the login prompt's answer, and the
// import of setting files from the factory copy or a USB disk.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/param_exchange.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/prog_index.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/management/access_levels.h"
#include "screens/management/param_screen.h"
#include "screens/management/params_state.h"
#include "screens/production/main_screen.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr int kValueChars = 11;
constexpr int kRowHeight = 24;
constexpr int kListTop = 79;  // screen y of the list's first row
constexpr int kOptionsMax = PARAM_OPTION_COUNT;  // labels a record has
constexpr int kOptionX = 848;
constexpr int kOptionWidth = 163;
constexpr int kOptionBottom = 415;  // a list below the row must end above it
constexpr double kOptionTop = 808.0 / 17.0;
constexpr int kItemHeight = 48;
constexpr int kImportX = 460;
constexpr int kImportY = 458;
constexpr int kImportWidth = 273;
constexpr int kImportLevel = 1;

int SelectedRow() {
  const int r = LISTVIEW_GetSel(ParamScr_List());
  return r >= 0 && r < gParams.rowCount ? r : -1;
}

ParamListRow* SelectedParamRow() {
  const int r = SelectedRow();
  return r >= 0 && gParams.rows[r].isParam != 0 ? &gParams.rows[r] : nullptr;
}

// Back to the list after a pop-up: focus, the count on the selected row.
void BackToList() {
  WM_SetFocus(ParamScr_List());
  Io_SetEncoderCount(std::max(SelectedRow(), 0));
  gParams.subState = PARAMS_SUB_IDLE;
}

void Commit(bool push) {
  ParamScr_CommitEdits();
  if (push) Card_ApplyParameters();
}

bool IsParamRow(const ParamListRow& row) { return row.isParam != 0 && row.param >= 0 && row.param < PARAM_COUNT; }

void ShowRowValue(int r) { ParamScr_SetValueText(r, gParams.rows[r].value); }

void OpenValueInput(const ParamListRow& row) {
  if (row.param == PARAM_SERVICE_CODE) Popup_SetTextMasked(1);
  Popup_OpenTitledTextPrompt(TEXT_INPUT_TITLE, Fmt_Checked("%s:", row.name).c_str(), 0, "", kValueChars,
                             ParamScr_ValueCb);
}

// Parameter 77 names the program run at start; a library program is refused.
bool RefusedStartProgram(const ParamListRow& row, double v) {
  return row.param == PARAM_START_PROGRAM && GcProg_IsLibrary(Conv_TruncI32(v)) != 0;
}

void Import(const char* path, int unreadable, int imported) {
  const int rc = Param_ImportSettingFile(path);
  if (rc == SETTING_IMPORT_NOT_REGULAR) {
    Popup_MessageBoxNamed(TEXT_LINK_REFUSED, path);
    return;
  }
  if (rc != 0) {
    Popup_MessageBox(rc == 1 ? unreadable : TEXT_IMPORT_REFUSED, 0);
    return;
  }
  ParamScr_ShowTableValues();
  Commit(false);  // the import pushed already
  Popup_MessageBox(imported, 0);
}

}  // namespace

void ParamScr_CommitEdits() {
  // Only rows the operator changed: the others may be stale copies of values
  // that runs and other screens changed since the screen was entered.
  std::vector<ParamEdit> edits;
  for (int r = 0; r < gParams.rowCount; ++r) {
    ParamListRow& row = gParams.rows[r];
    if (IsParamRow(row) && row.changed != 0) edits.push_back({row.param, row.edit});
    row.changed = 0;
  }
  Param_CommitEdits(edits);
  // The production screen shows the programmed feed's font and the
  // coordinate display of parameter 79 as the table now has them.
  MainScr_ReapplyItemFont(MAIN_ITEM_PROG_FEED);
  MainScr_SetCoordMode(Param_Int(PARAM_SPINDLE_MODE));
}

void ParamScr_Leave() { Commit(true); }

void ParamScr_ShowTableValues() {
  for (int r = 0; r < gParams.rowCount; ++r) {
    ParamListRow& row = gParams.rows[r];
    if (!IsParamRow(row)) continue;
    row.edit = Param_Get(row.param);
    row.changed = 0;
    Param_FormatValueText(row.param, row.edit, row.value);
    ShowRowValue(r);
  }
}

bool ParamScr_ReadNumber(const char* text, double& v) {
  if (text == nullptr || text[0] == '\0') return false;
  // Decimal only: no hexadecimal, "inf" or "nan" spellings.
  if (std::strspn(text, "0123456789+-.eE") != std::strlen(text)) return false;
  char* end = nullptr;
  const double d = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(d)) return false;
  v = d;
  return true;
}

int ParamScr_RowY(int row) {
  return (row - LISTVIEW_GetFirstVisibleRow(ParamScr_List())) * kRowHeight + kListTop;
}

void ParamScr_Edit() {
  const int r = SelectedRow();
  if (r >= 0 && gParams.rows[r].isParam != 0) {
    const ParamListRow& row = gParams.rows[r];
    const ParamRecord& rec = gParamTable[static_cast<size_t>(row.param)];
    if (Access_Require(rec.level, ParamScr_PasswordCb) != 0) {
      if (rec.kind == PARAM_KIND_OPTION)
        ParamScr_OpenEditChoice(r, ParamScr_RowY(r));
      else
        OpenValueInput(row);
    }
  }
  gParams.subState = PARAMS_SUB_IDLE;
}

void ParamScr_OpenEditChoice(int row, int y) {
  gParams.subState = PARAMS_SUB_IDLE;
  if (row < 0 || row >= gParams.rowCount || gParams.rows[row].isParam == 0) return;
  const ParamRecord& rec = gParamTable[static_cast<size_t>(gParams.rows[row].param)];
  // A record has eight labels: a wider range offers those eight only.
  const long n = std::min<long>(static_cast<long>(Conv_TruncI32(rec.max)) - Conv_TruncI32(rec.min) + 1, kOptionsMax);
  if (n < 1) return;
  const int count = static_cast<int>(n);
  for (int i = 0; i < count; ++i) {
    Popup_SetChoiceText(i, rec.options[i]);
    Popup_EnableChoice(i, 1);
  }
  const int selected = std::clamp(Conv_TruncI32(gParams.rows[row].edit), 0, count - 1);
  const double h = count * 22.0 * 600.0 / 272.0;
  int top = kListTop;
  if (y + kRowHeight + h < kOptionBottom)
    top = y + kRowHeight;
  else if (y - h > kOptionTop)
    top = static_cast<int>(y - h);
  Popup_OpenChoice(count, selected, kOptionX, top, kOptionWidth, kItemHeight, ParamScr_ChoiceCb);
}

void ParamScr_ChoiceCb(int ok, int item, int) {
  const int r = SelectedRow();
  if (ok != 0 && r >= 0 && gParams.rows[r].isParam != 0) {
    ParamListRow& row = gParams.rows[r];
    row.edit = item;
    row.changed = 1;
    Param_FormatValueText(row.param, row.edit, row.value);
    ShowRowValue(r);
    Commit(true);
  }
  BackToList();
}

void ParamScr_ValueCb(int ok, const char* text, int) {
  ParamListRow* row = SelectedParamRow();
  double v = 0;
  if (ok != 0 && row != nullptr && ParamScr_ReadNumber(text, v)) {
    const ParamRecord& rec = gParamTable[static_cast<size_t>(row->param)];
    if (v >= rec.min && v <= rec.max) {
      if (RefusedStartProgram(*row, v)) {
        Popup_MessageBox(TEXT_LIBRARY_START_PROGRAM, 0);  // the row keeps its value; nothing committed
      } else {
        row->edit = v;  // as typed: an integer keeps its fraction and shows truncated
        row->changed = 1;
        if (row->param == PARAM_SERVICE_CODE) Param_Set(PARAM_SERVICE_CODE, v);
        Param_FormatValueText(row->param, v, row->value);
        ShowRowValue(static_cast<int>(row - gParams.rows));
        Commit(true);
      }
    }
  }
  BackToList();
}

void ParamScr_PasswordCb(int ok, const char* text, int) {
  if (ok != 0) Access_Login(text);
  BackToList();
}

void ParamScr_OpenImportMenu() {
  Popup_SetChoiceText(0, Lang_Text(TEXT_IMPORT_FACTORY));
  Popup_SetChoiceText(1, Lang_Text(TEXT_IMPORT_USB));
  Popup_EnableChoice(0, 1);
  Popup_EnableChoice(1, 1);
  Popup_OpenChoice(2, 0, kImportX, kImportY, kImportWidth, kItemHeight, ParamScr_ImportCb);
  gParams.subState = PARAMS_SUB_IDLE;
}

void ParamScr_ImportCb(int ok, int item, int) {
  if (ok != 0 && Access_Require(kImportLevel, ParamScr_PasswordCb) != 0) {
    if (item == 0) {
      Import(FACTORY_SETTING_PATH, TEXT_FACTORY_UNREADABLE, TEXT_FACTORY_IMPORTED);
    } else if (item == 1) {
      if (gUsbCount.load() < 1) {
        Popup_MessageBox(TEXT_NO_USB_DISK, 0);
      } else {
        char mount[USB_MOUNT_TEXT_SIZE];
        Usb_CopyMount(0, mount);
        Import((std::string(mount) + "/setting").c_str(), TEXT_USB_SETTING_UNREADABLE, TEXT_USB_IMPORTED);
      }
    }
  }
  Softkey_SetMenu(SOFTKEY_MENU_PARAMS, SOFTKEY_KEY_NONE);
  gParams.subState = PARAMS_SUB_IDLE;
}
