// The planner's motion constants (`planPara`): one record built from the
// parameter table at every load and commit, so the planner, the segment
// generator and the interpreter never read the table for them.
//
// A rebuild fills a fresh copy and publishes it whole with one pointer store;
// PlanPara_Current() therefore always gives a complete record, and a reference
// taken from it stays valid (every published record lives until exit: one
// record of under half a kilobyte per load or commit). Take it once per block or move and
// do not expect it to follow a commit made meanwhile.
//
// Run state that belongs with these constants lives beside the record, since it
// changes between rebuilds: the sub-pulse remainder gPlanResidual and the
// rotary-axis flags gPlanRotary.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/machine_state.h"
#include "planner/rtcp_state.h"

inline constexpr double PLAN_MIN_SPEED = 1.0;  // units per minute

struct PlanPara {
  std::array<double, AXIS_MAX> pulsesPerUnit{};  // parameters 1..5; absent axes keep theirs
  double startSpeed = 0;     // parameter 0: start/stop without a ramp, corner floor
  double minSpeed = 0;       // PLAN_MIN_SPEED
  double nodeAccel = 0;      // parameter 62
  double polylineacc = 0;    // parameter 280, or the default when it truncates to 0
  double arcAccel = 0;       // parameter 75
  double jerk = 0;           // parameter 281, or the default when it truncates to 0
  double period = 0;         // parameter 247, interpolation period in seconds
  double pathTolerance = 0;  // parameter 250
  int32_t windowLength = 0;  // trunc(parameter 246): look-ahead window in nodes
  int32_t queueCapacity = 0; // segment queue capacity (3000)
  double recordFeed = 0;     // parameter 64
  int32_t forceStop = 0;     // always 0
  int32_t rapidDirect = 0;   // trunc(parameter 72)
  int32_t rapidZSplit = 0;   // trunc(parameter 71)
  int32_t resumeMode = 0;    // trunc(parameter 76)
  int32_t startProg = 0;     // trunc(parameter 77)
  int32_t arcSpeedFactor = 0;  // trunc(parameter 221)
  RtcpGeometry rtcp;  // tool-centre-point structure, step and geometry (parameters 30, 31, 452..486)
};

// The published record (all zero before the first load). Lock-free; any
// thread; never blocks, never allocates.
const PlanPara& PlanPara_Current();

// Per-axis sub-pulse remainder (units) carried from move to move. Program-run
// thread only (move preparation, run start, breakpoint resume); a rebuild
// leaves it alone.
extern std::array<double, AXIS_MAX> gPlanResidual;

// Rotary-axis flags (1 = rotary). The rebuild sets axes below gAxisCount from
// parameters 446+a; #1618 and the stop key change entries between rebuilds.
extern std::array<std::atomic<int32_t>, AXIS_MAX> gPlanRotary;

// Defaults used when parameters 280/281 truncate to 0: the node acceleration
// (parameter 62) or PLAN_FALLBACK_ACCEL when that is not positive, and a jerk
// that reaches that acceleration in PLAN_DEFAULT_JERK_RISE seconds.
inline constexpr double PLAN_FALLBACK_ACCEL = 500.0;   // units/s^2
inline constexpr double PLAN_DEFAULT_JERK_RISE = 0.1;  // s
double Plan_DefaultAccel(double nodeAccel);
double Plan_DefaultJerk(double nodeAccel);

// Rebuilds and publishes the record from the table (after the fix-ups), reads
// the board information first, marks the spindle axis as taking part in
// program motion when parameter 79 is 1, carries the tool-centre-point
// geometry in the record (the run copies it into gRtcp once per line) and
// sets the mode's active flag from #1994. GUI thread (start-up load and commit).
void Param_BuildPlanPara();
