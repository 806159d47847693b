// Parameter exchange with the parameter screen and a USB disk: the commit of
// edited rows, the import of a setting file into the rows, and the export to
// the first USB disk. Kept apart from param_table.cpp so that the start-up
// load does not pull in the screens.
#include "core/machine/param_exchange.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/periph/usb_disk.h"
#include "interp/offsets.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "screens/management/param_screen.h"
#include "screens/production/main_screen.h"
#include "ui/popup.h"

namespace {

constexpr int TEXT_NO_USB_DISK = 956;
constexpr int TEXT_EXPORTED = 144;

std::vector<uint8_t> PackSetting() {
  std::vector<uint8_t> out(SETTING_FILE_SIZE);
  for (int n = 0; n < PARAM_STORED_COUNT; ++n) {
    double v = Param_Get(n);
    std::memcpy(out.data() + static_cast<size_t>(n) * 8, &v, sizeof v);
  }
  return out;
}

bool IsParamRow(const ParamListRow& row) { return row.isParam != 0 && row.param >= 0 && row.param < PARAM_COUNT; }

}  // namespace

void Param_FormatValueText(int n, double v, char (&out)[PARAM_VALUE_TEXT_SIZE]) {
  int32_t kind = (n >= 0 && n < PARAM_COUNT) ? gParamTable[static_cast<size_t>(n)].kind : PARAM_KIND_REAL;
  int32_t iv = Conv_TruncI32(v);
  if (kind == PARAM_KIND_OPTION && iv >= 0 && iv < PARAM_OPTION_COUNT) {
    Fmt_CopyTo(out, sizeof out, gParamTable[static_cast<size_t>(n)].options[iv]);
    return;
  }
  if (kind == PARAM_KIND_INT || kind == PARAM_KIND_OPTION) {
    std::snprintf(out, sizeof out, "%d", iv);
    return;
  }
  // "%.3f" of 1e20 needs 25 characters; "%g" never needs more than 13.
  int len = std::snprintf(out, sizeof out, "%.3f", v);
  if (len < 0 || len >= static_cast<int>(sizeof out)) std::snprintf(out, sizeof out, "%g", v);
}

void Param_ExportSettingFile() {
  if (gUsbCount.load() < 1) {
    Popup_MessageBox(TEXT_NO_USB_DISK, 0);
    return;
  }
  std::string mount(gUsbMounts[0], strnlen(gUsbMounts[0], USB_MOUNT_TEXT_SIZE));
  if (mount.empty()) return;
  std::string path = mount + "/setting";
  std::vector<uint8_t> bytes = PackSetting();
  if (!File_WriteWhole(path, bytes.data(), bytes.size())) return;
  Io_SetDriverSwitch(0);
  Popup_MessageBox(TEXT_EXPORTED, 0);
}

int Param_ImportSettingFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (!path || !File_ReadAll(path, bytes, SETTING_FILE_SIZE)) return 1;
  int available = static_cast<int>(bytes.size() / 8);
  for (int n = 0; n < available && n < PARAM_STORED_COUNT; ++n) {
    double v;
    std::memcpy(&v, bytes.data() + static_cast<size_t>(n) * 8, sizeof v);
    if (std::isfinite(v)) Param_Set(n, v);  // a damaged entry keeps the old value
  }
  for (int r = 0; gParamRows && r < gParamRowCount; ++r) {
    ParamListRow& row = gParamRows[r];
    if (!IsParamRow(row)) continue;
    row.edit = Param_Get(row.param);
    char text[PARAM_VALUE_TEXT_SIZE];
    Param_FormatValueText(row.param, row.edit, text);
    Fmt_CopyTo(row.value, sizeof row.value, text);
    ParamScr_SetValueText(r, row.value);
  }
  Card_ApplyParameters();
  return 0;
}

void Param_CommitEdits() {
  for (int r = 0; gParamRows && r < gParamRowCount; ++r) {
    const ParamListRow& row = gParamRows[r];
    if (IsParamRow(row) && std::isfinite(row.edit)) Param_Set(row.param, row.edit);
  }
  if (Param_Int(PARAM_TOOL_CHECK) == 0) Param_Set(PARAM_TOOL, 1.0);  // no tool management: tool 1
  Param_SaveSettingFile();
  Param_PostLoadFixups();
  Param_BuildPlanPara();
  Offsets_SelectToolOffsets();
  MainScr_ReapplyItemFont(MAIN_ITEM_PROG_FEED);
  MainScr_SetCoordMode(Param_Int(PARAM_SPINDLE_MODE));
}
