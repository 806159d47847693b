// The numbered machine parameters: the table, its two stored files (the
// setting file for 0..999 and the coordinate file for 300..344), the start-up
// load, whole and single-value saves, the commit of the parameter screen's
// edits, USB export/import and the fix-ups that derive dependent values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/machine/param_numbers.h"

inline constexpr int PARAM_COUNT = 1500;         // 1000..1499 are never stored
inline constexpr int PARAM_STORED_COUNT = 1000;  // values in the setting file
inline constexpr int PARAM_COORD_FIRST = PARAM_WORK_SETS;  // 300..344 also in the coordinate file
inline constexpr int PARAM_COORD_COUNT = 45;
inline constexpr int PARAM_OPTION_COUNT = 8;
inline constexpr int PARAM_OPTION_SIZE = 20;
inline constexpr int PARAM_VALUE_TEXT_SIZE = 20;  // the parameter list's value column

inline constexpr int SETTING_FILE_SIZE = PARAM_STORED_COUNT * 8;    // 8000 bytes
inline constexpr int COORDINATE_FILE_SIZE = PARAM_COORD_COUNT * 8;  // 360 bytes

inline constexpr const char* SETTING_FILE_PATH = "/mnt/nand1-1/setting";
inline constexpr const char* COORDINATE_FILE_PATH = "/mnt/nand1-1/coordinate";
inline constexpr const char* FACTORY_SETTING_PATH = "/mnt/nand1-1/.setting";

enum ParamKind : int32_t { PARAM_KIND_INT = 0, PARAM_KIND_REAL = 1, PARAM_KIND_OPTION = 2 };

// One parameter. The texts are owned by the language loader, which also fills
// the limits, group, level and axis; this module never frees or writes them.
// value is shared by the GUI, program-run and control threads without a lock,
// hence atomic (plain assignment and reading work as for a double).
struct ParamRecord {
  std::atomic<double> value{0.0};
  char* name = nullptr;
  char* unit = nullptr;
  char* desc = nullptr;  // help text, lines separated by "/"
  char options[PARAM_OPTION_COUNT][PARAM_OPTION_SIZE] = {};
  int32_t group = 0;  // 1..15 listed, 0 not listed, 16 input and 17 output ports
  int32_t kind = PARAM_KIND_INT;
  double min = 0;
  double max = 0;
  int32_t level = 0;  // access level 0..2 needed to change it
  int32_t axis = 0;
};
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(sizeof(std::atomic<double>) == sizeof(double));
// 216 bytes on the 32-bit board; pointers make it wider here and it is never
// stored raw.
static_assert(sizeof(void*) != 4 || sizeof(ParamRecord) == 216);

extern std::array<ParamRecord, PARAM_COUNT> gParamTable;

// Bounds-checked access for parameter numbers that come from outside data
// (#500+n, screens): 0.0 / 0 outside 0..1499, writes there ignored.
// Any thread (also the real-time ones): lock-free, no allocation.
double Param_Get(int n);
int32_t Param_Int(int n);  // trunc(parameter n), saturating, NaN -> 0
void Param_Set(int n, double v);

// What a start-up load found wrong in one stored file; reported by
// Param_CheckLimits once the language texts exist. GUI thread only.
struct ParamFileReport {
  bool wrongSize = false;     // shorter or longer than its entries
  std::vector<int> replaced;  // parameters whose stored value was not taken
};
extern ParamFileReport gSettingReport;
extern ParamFileReport gCoordinateReport;

// Start-up load of the setting file (#1994 := 0 first), then fix-ups, the
// planner record and the tool offsets. A missing file changes no value. A
// damaged file never poisons the table: entries it lacks (short file) and
// entries that are not finite take their defaults, the values of the factory
// copy ".setting" (an entry the factory copy lacks too stays as it was), and
// go into gSettingReport. Parameter 240 picks the language files that carry
// all limits, so its range (0..2) is checked here already.
void Param_LoadSettingFile();

// Start-up load of the work coordinates into 300..344. A missing file sets
// them to 0 and creates it with 45 zeros. Entries a short file lacks and
// non-finite ones keep the value the setting file gave (gCoordinateReport).
// Returns 0 when read, 1 when created, -1 when it was missing and could not
// be created.
int Param_LoadCoordinateFile();


// The factory copy's finite value of parameter n (0..999) into v; false when
// the copy or its entry is missing or not finite.
bool Param_FactoryValue(const std::vector<uint8_t>& factory, int n, double& v);

// Whole rewrites of the two files from the table. 0, or -1 when not written.
// The service code (parameter 270) is never stored: its slot holds 0 in
// every setting file written, here, by Param_SaveOne and by the export.
int Param_SaveSettingFile();
int Param_SaveCoordinateFile();

// Persists one value in place: 300..344 in the coordinate file at 8(n-300),
// any other n in 0..999 in the setting file at 8n. 201 and 202 (kept in the
// EEPROM) and n outside 0..999 write nothing. 0, or -1 when nothing written.
int Param_SaveOne(int n);

// Derived values and floors; run by the load and the commit only.
void Param_PostLoadFixups();
