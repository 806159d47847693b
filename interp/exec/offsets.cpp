// Work and tool offsets: loading the live tables from the parameters and
// selecting the current tool's offsets from the parameter tool tables.
#include "interp/exec/offsets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "interp/exec/motion_prep.h"
#include "platform/convert.h"

std::array<AxisTable, WORK_SET_COUNT> gWorkOffsets{};
AxisTable gWorkOffset{};
AxisTable gLocalShift{};
AxisTable gToolOffset{};
AxisTable gToolLenOffset{};
std::array<double, TOOL_TABLE_SIZE> gToolLengths{};
std::array<double, TOOL_TABLE_SIZE> gToolRadii{};

namespace {

// Serialises the two loaders when the GUI thread calls one while a run is
// just being requested; the run thread otherwise owns the tables.
std::mutex sOffsetsMutex;
std::atomic<int> sDeferredSelect{0};
std::atomic<std::thread::id> sRunThread{};

int AxisLimit() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

// Where the offsets of tool t come from. Table 1 (890/910/930 + row) serves
// 1 <= t <= min(n, 20); table 2 (Z at 973 + row, X and Y shared with table
// 1's row) serves n < t <= n + 20. Anything else has no entry: reading past
// a table's 20 rows would land in the next table.
struct ToolRow {
  bool valid = false;
  bool secondZ = false;
  int row = 0;  // 0..19
};

ToolRow FindToolRow(int64_t t, int64_t n) {  // int32 values: no overflow below
  if (t >= 1 && t <= std::min<int64_t>(n, TOOL_TABLE_ROWS)) return {true, false, static_cast<int>(t - 1)};
  if (t > n && t - n <= TOOL_TABLE_ROWS) return {true, true, static_cast<int>(t - n - 1)};
  return {};
}

double ToolTableValue(const ToolRow& r, int axis) {
  switch (axis) {
    case 0: return Param_Get(PARAM_TOOL_TABLE_X + r.row);
    case 1: return Param_Get(PARAM_TOOL_TABLE_Y + r.row);
    case 2: return Param_Get((r.secondZ ? PARAM_TOOL_TABLE_Z2 : PARAM_TOOL_TABLE_Z) + r.row);
    default: return 0.0;  // the tables carry no fourth or fifth axis
  }
}

bool OnRunSide() {
  if (gRunRequest.load(std::memory_order_acquire) == 0) return true;
  return sRunThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void SelectNow() {
  int32_t mode = -1;
  if (!Conv_TryTrunc(Param_Get(PARAM_TOOL_MODE), mode)) return;
  // A NaN tool number or tool count selects no row, like a tool below 1.
  const double t = Param_Get(PARAM_TOOL);
  const double n = Param_Get(PARAM_TOOL_COUNT);
  const ToolRow row = std::isnan(t) || std::isnan(n) ? ToolRow{} : FindToolRow(Conv_TruncI32(t), Conv_TruncI32(n));

  if (mode == 0) {
    for (int a = 0; a < AXIS_MAX; ++a) {
      if (!Interp_AxisTakesPart(a)) continue;
      if (row.valid) Param_Set(PARAM_TOOL_OFFSET + a, ToolTableValue(row, a));
      gToolOffset[a] = Param_Get(PARAM_TOOL_OFFSET + a);
    }
  } else if (mode == 1) {
    // The offsets go into G54 instead; gToolOffset follows at the next load.
    const bool firstTable = row.valid && !row.secondZ;
    for (int a = 0; a < AxisLimit(); ++a) {
      Param_Set(PARAM_TOOL_OFFSET + a, 0.0);
      Param_Set(PARAM_WORK_SETS + 5 + a, firstTable ? ToolTableValue(row, a) : 0.0);
      gWorkOffsets[1][a] = Param_Get(PARAM_WORK_SETS + 5 + a);
    }
  }
}

}  // namespace

// Any thread; does not block, no allocation.
bool Interp_AxisTakesPart(int32_t a) {
  if (!Axis_Valid(a)) return false;
  if (gAxisEnabled[a].load(std::memory_order_relaxed) == 0) return false;
  // The spindle axis first: the parameter is read only for it (a block asks
  // nine times).
  return !(a == gSpindleAxis.load(std::memory_order_relaxed) && Param_Int(PARAM_SPINDLE_MODE) == 1);
}

// Any thread; does not block, no allocation.
uint32_t Interp_AxesTakingPart() {
  uint32_t mask = 0;
  const int n = AxisLimit();
  for (int a = 0; a < n; ++a) {
    if (gAxisEnabled[a].load(std::memory_order_relaxed) != 0) mask |= 1u << a;
  }
  const int spindle = gSpindleAxis.load(std::memory_order_relaxed);
  if (spindle >= 0 && spindle < n && (mask & (1u << spindle)) != 0 && Param_Int(PARAM_SPINDLE_MODE) == 1) {
    mask &= ~(1u << spindle);
  }
  return mask;
}

// Program-run thread (run start, G31, #79, #1994); takes the offsets mutex, no allocation.
void Offsets_LoadFromParams(int32_t selectSet1) {
  std::lock_guard lock(sOffsetsMutex);
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Interp_AxisTakesPart(a)) continue;
    gMachinePos[a] = Param_Get(PARAM_MACHINE_POS + a);
    for (int k = 0; k < WORK_SET_COUNT; ++k) gWorkOffsets[k][a] = Param_Get(PARAM_WORK_SETS + 5 * k + a);
    if (selectSet1 != 0) gWorkOffset[a] = gWorkOffsets[1][a];
    gLocalShift[a] = Param_Get(PARAM_LOCAL_SHIFT + a);
    gToolOffset[a] = Param_Get(PARAM_TOOL_OFFSET + a);
  }
  for (int j = 0; j < TOOL_TABLE_SIZE; ++j) {
    gToolLengths[j] = Param_Get(PARAM_TOOL_LENGTHS + j);
    gToolRadii[j] = Param_Get(PARAM_TOOL_RADII + j);
  }
}

// Program-run thread or GUI thread; may wait briefly on the offsets mutex; no allocation.
int32_t Offsets_SelectToolOffsets() {
  // The request is looked at under the lock: a run that starts meanwhile
  // passes the lock after its request (the fresh run's load, the resume's
  // restore), so this call either ends before it or sees the request.
  std::lock_guard lock(sOffsetsMutex);
  if (!OnRunSide()) {
    // The GUI committed parameters while a program is parsed: the run
    // thread's tables change between its blocks, never under them.
    sDeferredSelect.store(1, std::memory_order_release);
    return 1;
  }
  sDeferredSelect.store(0, std::memory_order_relaxed);
  SelectNow();
  return 0;
}

std::unique_lock<std::mutex> Offsets_LockTables() { return std::unique_lock(sOffsetsMutex); }

// Program-run thread, at every captured block; takes the offsets mutex only
// when a reselection is pending; no allocation.
void Offsets_ApplyDeferred() {
  const std::thread::id me = std::this_thread::get_id();
  if (sRunThread.load(std::memory_order_relaxed) != me) sRunThread.store(me, std::memory_order_release);
  // A plain load first: the locked exchange is paid only when a selection
  // is pending, not at every statement.
  if (sDeferredSelect.load(std::memory_order_acquire) == 0) return;
  if (sDeferredSelect.exchange(0, std::memory_order_acq_rel) == 0) return;
  std::lock_guard lock(sOffsetsMutex);
  SelectNow();
}
