// Parameter exchange with the parameter screen and a USB disk: the commit of
// edited values, the import of a setting file, and the export to the first
// USB disk. Kept apart from param_table.cpp so that the start-up load does
// not pull in the screens.
#include "core/machine/param_exchange.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/offsets.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"

namespace {

constexpr size_t REPLACED_LIST_MAX = 48;        // keeps the line within the ring's 117 characters

bool HasLimits(int n) {
  const ParamRecord& r = gParamTable[static_cast<size_t>(n)];
  return r.min < r.max;
}

bool WithinLimits(int n, double v) {
  const ParamRecord& r = gParamTable[static_cast<size_t>(n)];
  return !HasLimits(n) || (v >= r.min && v <= r.max);
}

// "1, 2, 7 and 95 more" within REPLACED_LIST_MAX characters.
std::string NumberList(const std::vector<int>& numbers) {
  std::string list;
  for (size_t k = 0; k < numbers.size(); ++k) {
    std::string next = (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
    if (list.size() + next.size() > REPLACED_LIST_MAX - 14) {
      list += " and " + std::to_string(numbers.size() - k) + " more";
      break;
    }
    list += next;
  }
  return list;
}

void Report(const char* path, const ParamFileReport& report) {
  if (report.wrongSize) Msg_Append(0, Fmt_Checked(Lang_Text(TEXT_FILE_WRONG_SIZE), path).c_str());
  if (!report.replaced.empty())
    Msg_Append(0, Fmt_Checked(Lang_Text(TEXT_PARAMS_REPLACED), path, NumberList(report.replaced)).c_str());
}

// A refused import's ring line, cut so that the ring never drops it.
void RefusalLine(std::string line) {
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
  Msg_AppendMarked(0, line.c_str(), 1);
}

void AddReplaced(ParamFileReport& report, int n) {
  if (std::find(report.replaced.begin(), report.replaced.end(), n) == report.replaced.end())
    report.replaced.push_back(n);
}

std::vector<uint8_t> PackSetting() {
  std::vector<uint8_t> out(SETTING_FILE_SIZE);
  for (int n = 0; n < PARAM_STORED_COUNT; ++n) {
    double v = Param_Get(n);
    std::memcpy(out.data() + static_cast<size_t>(n) * 8, &v, sizeof v);
  }
  std::memset(out.data() + 8 * PARAM_SERVICE_CODE, 0, 8);  // never stored
  return out;
}

}  // namespace


void Param_FormatValueText(int n, double v, char (&out)[PARAM_VALUE_TEXT_SIZE]) {
  if (n == PARAM_SERVICE_CODE) {
    Fmt_CopyTo(out, sizeof out, PARAM_MASKED_VALUE_TEXT);
    return;
  }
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

int Param_ExportSettingFile(std::string& failed) {
  if (gUsbCount.load() < 1) return PARAM_EXPORT_NO_USB;
  std::string mount(gUsbMounts[0], strnlen(gUsbMounts[0], USB_MOUNT_TEXT_SIZE));
  if (mount.empty()) return PARAM_EXPORT_NO_MOUNT;
  std::string path = mount + "/setting";
  std::vector<uint8_t> bytes = PackSetting();
  if (!File_WriteWhole(path, bytes.data(), bytes.size())) {
    failed = File_WithReason(path, errno);
    return PARAM_EXPORT_NOT_WRITTEN;
  }
  Io_SetDriverSwitch(0);
  return PARAM_EXPORTED;
}

void Param_CheckLimits() {
  std::vector<uint8_t> factory;
  File_ReadAll(FACTORY_SETTING_PATH, factory, SETTING_FILE_SIZE);
  bool changed = false;
  for (int n = 0; n < PARAM_STORED_COUNT; ++n) {
    const double v = Param_Get(n);
    if (WithinLimits(n, v)) continue;
    const ParamRecord& r = gParamTable[static_cast<size_t>(n)];
    double d;
    if (!Param_FactoryValue(factory, n, d) || !WithinLimits(n, d)) d = std::clamp(v, r.min, r.max);
    Param_Set(n, d);
    const bool coord = n >= PARAM_COORD_FIRST && n < PARAM_COORD_FIRST + PARAM_COORD_COUNT;
    AddReplaced(coord ? gCoordinateReport : gSettingReport, n);
    changed = true;
  }
  if (changed) {
    Param_PostLoadFixups();
    Param_BuildPlanPara();
    Offsets_SelectToolOffsets();
  }
  Report(SETTING_FILE_PATH, gSettingReport);
  Report(COORDINATE_FILE_PATH, gCoordinateReport);
  gSettingReport = {};
  gCoordinateReport = {};
}

int Param_ImportSettingFile(const char* path) {
  std::vector<uint8_t> bytes;
  FileOpenFault fault = FILE_OPEN_OK;
  if (!path || !File_ReadAll(path, bytes, SETTING_FILE_SIZE + 1, &fault))
    return fault == FILE_OPEN_REFUSED ? SETTING_IMPORT_NOT_REGULAR : 1;
  // A file shorter than the table is an older export: the values it has are
  // taken, the others stay. One longer, or without a single whole value,
  // is no setting file of this machine and is refused whole.
  const int count = static_cast<int>(bytes.size() / 8);
  if (bytes.size() > SETTING_FILE_SIZE || count == 0) {
    RefusalLine(Fmt_Checked(Lang_Text(TEXT_IMPORT_WRONG_SIZE), path, static_cast<int>(bytes.size()), SETTING_FILE_SIZE));
    return 2;
  }
  std::vector<double> values(static_cast<size_t>(count));
  std::vector<int> damaged;
  // A damaged entry refuses the whole file: half of a damaged file mixed
  // into the table would be worse than the table as it was.
  for (int n = 0; n < count; ++n) {
    std::memcpy(&values[static_cast<size_t>(n)], bytes.data() + static_cast<size_t>(n) * 8, sizeof(double));
    if (n == PARAM_SERVICE_CODE) continue;  // the stored slot is 0; the code stays
    const double v = values[static_cast<size_t>(n)];
    if (!std::isfinite(v) || !WithinLimits(n, v)) damaged.push_back(n);
  }
  if (!damaged.empty()) {
    RefusalLine(Fmt_Checked(Lang_Text(TEXT_IMPORT_DAMAGED), path, static_cast<int>(damaged.size()),
                            NumberList(damaged)));
    return 2;
  }
  for (int n = 0; n < count; ++n)
    if (n != PARAM_SERVICE_CODE) Param_Set(n, values[static_cast<size_t>(n)]);
  if (count < PARAM_STORED_COUNT)
    Msg_Append(1, Fmt_Checked(Lang_Text(TEXT_IMPORT_PARTIAL), path, count, PARAM_STORED_COUNT).substr(0, MSG_TEXT_MAX).c_str());
  Card_ApplyParameters();
  return 0;
}

void Param_CommitEdits(std::span<const ParamEdit> edits) {
  for (const ParamEdit& e : edits) {
    if (e.param >= 0 && e.param < PARAM_COUNT && std::isfinite(e.value)) Param_Set(e.param, e.value);
  }
  // Parameter 800 is the tool the operator confirmed in the spindle: a save
  // of other settings never changes it (tool 1 in its place made a later T1
  // change look done while another tool was in).
  Param_SaveSettingFile();
  Param_PostLoadFixups();
  Param_BuildPlanPara();
  Offsets_SelectToolOffsets();
}
