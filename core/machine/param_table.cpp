// The parameter table, its setting and coordinate files and the fix-ups that
// run after every load and commit (see param_table.h).
#include "core/machine/param_table.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/plan_para.h"
#include "interp/exec/offsets.h"
#include "platform/convert.h"
#include "platform/files.h"

std::array<ParamRecord, PARAM_COUNT> gParamTable{};
ParamFileReport gSettingReport;
ParamFileReport gCoordinateReport;

namespace {

constexpr int LANGUAGE_CHOICES = 3;  // English, Chinese, none

bool InTable(int n) { return n >= 0 && n < PARAM_COUNT; }

// Entry i of a file of 8-byte values; false when the file lacks it (a torn
// last entry included) or it is not finite.
bool FiniteEntry(const std::vector<uint8_t>& bytes, int i, double& v) {
  if (i < 0 || static_cast<size_t>(i + 1) * 8 > bytes.size()) return false;
  std::memcpy(&v, bytes.data() + static_cast<size_t>(i) * 8, sizeof v);
  return std::isfinite(v);
}

bool Acceptable(int n, double v) {
  if (n != PARAM_LANGUAGE) return true;
  const int32_t choice = Conv_TruncI32(v);
  return choice >= 0 && choice < LANGUAGE_CHOICES;
}

// Takes count entries of a file into first.. . An entry the file lacks or
// holds damaged goes to the report and takes fallback(n) where that gives a
// value (else stays as it was).
template <class Fallback>
void TakeValues(const std::vector<uint8_t>& bytes, int first, int count, ParamFileReport& report,
                Fallback fallback) {
  report.wrongSize = bytes.size() != static_cast<size_t>(count) * 8;
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    double v;
    if (FiniteEntry(bytes, i, v) && Acceptable(n, v)) {
      Param_Set(n, v);
      continue;
    }
    // Entries beyond a short file are reported through its size.
    if (static_cast<size_t>(i + 1) * 8 <= bytes.size()) report.replaced.push_back(n);
    if (fallback(n, v)) Param_Set(n, v);
  }
}

std::vector<uint8_t> PackValues(int first, int count) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * 8);
  for (int i = 0; i < count; ++i) {
    double v = gParamTable[static_cast<size_t>(first + i)].value;
    std::memcpy(out.data() + static_cast<size_t>(i) * 8, &v, sizeof v);
  }
  return out;
}

void SetIfNotAbove(int n, double floorValue) {
  // "not above 1e-9" on purpose: zero, negative and NaN all take the floor.
  if (!(Param_Get(n) > 1e-9)) Param_Set(n, floorValue);
}

// The fourth and fifth axis name a program letter (3 A, 4 B, 5 C); a 4-axis
// machine without a valid pair gets A/B.
void FixAxisLetters4() {
  if (Param_Int(PARAM_AXIS4_LETTER) <= 2) {
    Param_Set(PARAM_AXIS4_LETTER, 3);
    Param_Set(PARAM_AXIS5_LETTER, 4);
  }
  if (Param_Int(PARAM_AXIS5_LETTER) <= 2) {
    Param_Set(PARAM_AXIS4_LETTER, 3);
    Param_Set(PARAM_AXIS5_LETTER, 4);
  }
  switch (Param_Int(PARAM_AXIS4_LETTER)) {
    case 3: Param_Set(PARAM_AXIS5_LETTER, 4); break;
    case 4: Param_Set(PARAM_AXIS5_LETTER, 5); break;
    case 5: Param_Set(PARAM_AXIS5_LETTER, 3); break;
    default: break;
  }
  Param_Set(PARAM_AXIS45_OPTION, 0);
  Param_Set(PARAM_LIMIT_AXIS5, 99999);
}

}  // namespace

double Param_Get(int n) { return InTable(n) ? gParamTable[static_cast<size_t>(n)].value.load() : 0.0; }

int32_t Param_Int(int n) { return Conv_TruncI32(Param_Get(n)); }

void Param_Set(int n, double v) {
  if (InTable(n)) gParamTable[static_cast<size_t>(n)].value = v;
}

void Param_PostLoadFixups() {
  // Fourth/fifth axis pulses per unit, given per revolution when 7/9 is 1:
  // 720 pulses per turn make 2 pulses per degree.
  Param_Set(PARAM_PULSES_PER_UNIT + 3, Param_Int(PARAM_A_PER_TURN) == 1 ? Param_Get(PARAM_A_PULSES_PER_TURN) / 360.0
                                                                    : Param_Get(PARAM_A_PULSES_PER_TURN));
  Param_Set(PARAM_PULSES_PER_UNIT + 4, Param_Int(PARAM_B_PER_TURN) == 1 ? Param_Get(PARAM_B_PULSES_PER_TURN) / 360.0
                                                                    : Param_Get(PARAM_B_PULSES_PER_TURN));

  if (Param_Get(PARAM_TOOLPATH_PROJECTION) == 2 && Param_Get(PARAM_ARC_CHORDS) == 0) Param_Set(PARAM_TOOLPATH_PROJECTION, 0);

  gSpindleAxis = Param_Int(PARAM_SPINDLE_AXIS);

  const int axes = gAxisCount.load();
  if (axes == 3) {
    Param_Set(PARAM_M19_ENABLED, 0);
    Param_Set(PARAM_AXIS45_OPTION, 0);
    Param_Set(PARAM_LIMIT_AXIS4, 99999);
    Param_Set(PARAM_LIMIT_AXIS5, 99999);
  }
  if (axes == 4) FixAxisLetters4();

  for (int n : {PARAM_LIMIT_X, PARAM_LIMIT_Y, PARAM_LIMIT_AXIS4, PARAM_LIMIT_AXIS5, PARAM_LIMIT_Z_UP, PARAM_LIMIT_Z_DOWN}) {
    SetIfNotAbove(n, 99999);
  }
  for (int a = 0; a < AXIS_MAX; ++a) SetIfNotAbove(PARAM_RAPID_AXIS_ACCEL + a, 1000);

  // X, Y and Z are never rotary.
  for (int a = 0; a < 3; ++a) Param_Set(PARAM_ROTARY + a, 0);

  // A rotary fourth/fifth axis has no work offset in any of the eight sets;
  // the live tool offsets 340..344 are left alone.
  for (int a = 3; a <= 4; ++a) {
    if (Param_Int(PARAM_ROTARY + a) != 1) continue;
    for (int k = 0; k < 8; ++k) Param_Set(PARAM_WORK_SETS + 5 * k + a, 0);
  }
}

bool Param_FactoryValue(const std::vector<uint8_t>& factory, int n, double& v) {
  return n >= 0 && n < PARAM_STORED_COUNT && FiniteEntry(factory, n, v) && Acceptable(n, v);
}

void Param_LoadSettingFile() {
  SysVar_Set(SYSVAR_RTCP_MODE, 0.0);
  gSettingReport = {};
  std::vector<uint8_t> bytes;
  // One byte more than the file holds tells a long file from a whole one
  // without reading all of it.
  if (File_ReadAll(SETTING_FILE_PATH, bytes, SETTING_FILE_SIZE + 1)) {
    std::vector<uint8_t> factory;
    File_ReadAll(FACTORY_SETTING_PATH, factory, SETTING_FILE_SIZE);
    TakeValues(bytes, 0, PARAM_STORED_COUNT, gSettingReport,
               [&](int n, double& v) { return Param_FactoryValue(factory, n, v); });
  }
  Param_PostLoadFixups();
  Param_BuildPlanPara();
  Offsets_SelectToolOffsets();
}

int Param_LoadCoordinateFile() {
  gCoordinateReport = {};
  std::vector<uint8_t> bytes;
  if (File_ReadAll(COORDINATE_FILE_PATH, bytes, COORDINATE_FILE_SIZE + 1)) {
    // The setting file's copy of the entry is the default.
    TakeValues(bytes, PARAM_COORD_FIRST, PARAM_COORD_COUNT, gCoordinateReport, [](int, double&) { return false; });
    return 0;
  }
  for (int i = 0; i < PARAM_COORD_COUNT; ++i) Param_Set(PARAM_COORD_FIRST + i, 0.0);
  return Param_SaveCoordinateFile() == 0 ? 1 : -1;
}

int Param_SaveSettingFile() {
  std::vector<uint8_t> bytes = PackValues(0, PARAM_STORED_COUNT);
  std::memset(bytes.data() + 8 * PARAM_SERVICE_CODE, 0, 8);  // never stored; set at every start
  return File_WriteWhole(SETTING_FILE_PATH, bytes.data(), bytes.size()) ? 0 : -1;
}

int Param_SaveCoordinateFile() {
  std::vector<uint8_t> bytes = PackValues(PARAM_COORD_FIRST, PARAM_COORD_COUNT);
  return File_WriteWhole(COORDINATE_FILE_PATH, bytes.data(), bytes.size()) ? 0 : -1;
}

int Param_SaveOne(int n) {
  if (n < 0 || n >= PARAM_STORED_COUNT) return -1;
  if (n == 201 || n == 202) return -1;  // kept in the EEPROM image
  double v = n == PARAM_SERVICE_CODE ? 0.0 : Param_Get(n);  // never stored
  bool coord = n >= PARAM_COORD_FIRST && n < PARAM_COORD_FIRST + PARAM_COORD_COUNT;
  const char* path = coord ? COORDINATE_FILE_PATH : SETTING_FILE_PATH;
  long at = 8L * (coord ? n - PARAM_COORD_FIRST : n);
  return File_PatchAt(path, at, &v, sizeof v) ? 0 : -1;
}
