// The planner parameter record and its rebuild (see plan_para.h).
#include "core/machine/plan_para.h"

#include <deque>
#include <mutex>

#include "core/motion/motion_device.h"
#include "core/machine/param_table.h"
#include "planner/rtcp_state.h"
#include "platform/convert.h"

std::array<double, AXIS_MAX> gPlanResidual{};
std::array<std::atomic<int32_t>, AXIS_MAX> gPlanRotary{};

namespace {

constexpr int32_t QUEUE_CAPACITY = 3000;  // nodes of the segment queue

const PlanPara kZeroRecord{};
std::atomic<const PlanPara*> gCurrent{&kZeroRecord};

// Every published record is kept, so that a reference handed out by
// PlanPara_Current() never dangles. A deque never moves its elements.
std::mutex gStoreMutex;
std::deque<PlanPara> gStore;

int AxesPresent() {
  int n = gAxisCount.load();
  return n < 0 ? 0 : (n > AXIS_MAX ? AXIS_MAX : n);
}

PlanPara Build(const PlanPara& previous) {
  PlanPara p = previous;
  p.polylineacc = Plan_DefaultAccel(Param_Get(PARAM_NODE_ACCEL));
  p.jerk = Plan_DefaultJerk(Param_Get(PARAM_NODE_ACCEL));
  // A value below 1 counts as unset: 0.5 keeps the default.
  if (Param_Int(PARAM_POLYLINE_ACCEL) != 0) p.polylineacc = Param_Get(PARAM_POLYLINE_ACCEL);
  if (Param_Int(PARAM_JERK) != 0) p.jerk = Param_Get(PARAM_JERK);
  for (int a = 0; a < AxesPresent(); ++a) p.pulsesPerUnit[static_cast<size_t>(a)] = Param_Get(PARAM_PULSES_PER_UNIT + a);
  p.startSpeed = Param_Get(PARAM_START_SPEED);
  p.minSpeed = PLAN_MIN_SPEED;
  p.nodeAccel = Param_Get(PARAM_NODE_ACCEL);
  p.arcAccel = Param_Get(PARAM_ARC_ACCEL);
  p.period = Param_Get(PARAM_PERIOD);
  p.pathTolerance = Param_Get(PARAM_PATH_TOLERANCE);
  p.windowLength = Param_Int(PARAM_WINDOW_LENGTH);
  p.queueCapacity = QUEUE_CAPACITY;
  p.recordFeed = Param_Get(PARAM_RECORD_FEED);
  p.forceStop = 0;
  p.rapidDirect = Param_Int(PARAM_DIRECT_RAPID);
  p.rapidZSplit = Param_Int(PARAM_RAPID_Z_SPLIT);
  p.resumeMode = Param_Int(PARAM_RESUME_MODE);
  p.startProg = Param_Int(PARAM_START_PROGRAM);
  p.arcSpeedFactor = Param_Int(PARAM_ARC_SPEED_FACTOR);
  p.rtcp = Rtcp_GeometryFromParams(Param_Get);
  return p;
}

void Publish(const PlanPara& p) {
  std::lock_guard<std::mutex> lock(gStoreMutex);
  gStore.push_back(p);
  gCurrent.store(&gStore.back(), std::memory_order_release);
}

}  // namespace

const PlanPara& PlanPara_Current() { return *gCurrent.load(std::memory_order_acquire); }

double Plan_DefaultAccel(double nodeAccel) { return nodeAccel > 0 ? nodeAccel : PLAN_FALLBACK_ACCEL; }

double Plan_DefaultJerk(double nodeAccel) { return Plan_DefaultAccel(nodeAccel) / PLAN_DEFAULT_JERK_RISE; }

void Param_BuildPlanPara() {
  Card_ReadBoardInfo();
  Publish(Build(PlanPara_Current()));

  // Parameter 80 comes from a file: an axis number outside 0..4 marks nothing.
  int spindle = gSpindleAxis.load();
  if (Param_Int(PARAM_SPINDLE_MODE) == 1 && spindle >= 0 && spindle < AXIS_MAX) gAxisEnabled[static_cast<size_t>(spindle)] = 1;

  for (int a = 0; a < AxesPresent(); ++a) gPlanRotary[static_cast<size_t>(a)] = Param_Int(PARAM_ROTARY + a);

  gRtcp.pose.active.store(Conv_TruncI32(SysVar_Get(SYSVAR_RTCP_MODE)));
}
