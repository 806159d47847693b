// Building blocks of the positioning moves: which axes take part, vector
// speeds and caps, pulses, the slaved-axis copy, starting one axis as a
// distance move, the idle wait on control ticks, and the Z rule (see
// positioning.h).
#include "core/control/axis_moves.h"

#include <cmath>
#include <cstring>

#include "core/machine/error_codes.h"
#include "core/motion/axis_regs.h"
#include "core/control/control_loop.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/control/positioning.h"
#include "platform/clock.h"
#include "platform/convert.h"

namespace {

constexpr int AXIS_Z = 2;
constexpr int64_t IDLE_POLL_MS = 20;

size_t Ix(int a) { return static_cast<size_t>(a); }

bool AuxRunOutsidePause() {
  if (gAuxRun.load() == 0) return false;
  return std::strncmp(gAuxProgramPath, PAUSE_PROGRAM_PATH, PATH_TEXT_SIZE) != 0;
}

uint32_t Bit(int a) { return 1u << a; }

}  // namespace

// Any thread; lock-free; no allocation.
bool Jog_AxisTakesPart(int a) { return Axis_Valid(a) && gAxisEnabled[Ix(a)].load() != 0 && !Card_IsSpindleAxis(a); }

double Jog_AxisSpeedCap(int a, bool up) {
  switch (a) {
    case 0: return Param_Get(PARAM_LIMIT_X);
    case 1: return Param_Get(PARAM_LIMIT_Y);
    case 2: return Param_Get(up ? PARAM_LIMIT_Z_UP : PARAM_LIMIT_Z_DOWN);
    case 3: return Param_Get(PARAM_LIMIT_AXIS4);
    case 4: return Param_Get(PARAM_LIMIT_AXIS5);
    default: return 0.0;
  }
}

std::array<double, AXIS_MAX> Jog_VectorSpeeds(const std::array<double, AXIS_MAX>& distances, double base,
                                              bool skipZ) {
  double sum = 0;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (skipZ && a == AXIS_Z) continue;
    sum += distances[Ix(a)] * distances[Ix(a)];
  }
  const double length = std::sqrt(sum);
  std::array<double, AXIS_MAX> speeds{};
  // A zero vector (or a Z-only move under the Z rule) has no direction to
  // share the speed by: every axis gets the base.
  const bool share = Param_Int(PARAM_DIRECT_RAPID) == 0 && length > 0 && std::isfinite(length);
  for (int a = 0; a < AXIS_MAX; ++a) speeds[Ix(a)] = share ? base * std::fabs(distances[Ix(a)]) / length : base;
  return speeds;
}

std::array<int32_t, AXIS_MAX> Jog_DistancePulses(const std::array<double, AXIS_MAX>& distances) {
  std::array<int32_t, AXIS_MAX> pulses{};
  const PlanPara& pp = PlanPara_Current();
  for (int a = 0; a < AXIS_MAX; ++a) pulses[Ix(a)] = RoundHalfAwayI32(distances[Ix(a)] * pp.pulsesPerUnit[Ix(a)]);
  return pulses;
}

void Jog_CopyAxisSlot(std::array<double, AXIS_MAX>& speeds, std::array<int32_t, AXIS_MAX>& pulses) {
  if (Param_Int(PARAM_SLOT_COPY) != 1 || AuxRunOutsidePause()) return;
  const int from = Param_Int(PARAM_SLOT_SOURCE);
  const int to = Param_Int(PARAM_SLOT_TARGET);
  if (from < 0 || from >= AXIS_MAX || to < 0 || to >= AXIS_MAX) return;
  speeds[Ix(to)] = speeds[Ix(from)];
  pulses[Ix(to)] = pulses[Ix(from)];
}

// Program-run, streaming and worker threads; blocks on gMotionMutex only; no
// allocation.
void Jog_StartAxisMove(int a, double speed, int32_t pulses) {
  Card_SetAxisMoveSpeed(a, speed);
  Card_SetAxisMode(a, AXIS_MODE_DISTANCE);
  if (pulses == 0) return;
  // |INT32_MIN| does not fit: such a distance is clipped by one pulse.
  Card_SetAxisDistance(a, pulses < 0 ? (pulses == INT32_MIN ? INT32_MAX : -pulses) : pulses);
  Card_StartAxis(a, pulses >= 0 ? 1 : 0);
  Card_StopAxis(a);
}

// Program-run, streaming and worker threads; blocks until the axes stand or a
// stop; no allocation.
int32_t Jog_WaitAxesIdle(uint32_t axisMask) {
  gControlTick = 0;
  for (;;) {
    if (gStopRequest.load() == 1) return ALARM_STOPPED;
    if (gControlTick.load() != 0) {
      bool idle = true;
      for (int a = 0; a < AXIS_MAX; ++a) idle = idle && (!(axisMask & Bit(a)) || !Card_AxisBusy(a));
      if (idle) return 0;
    }
    Clock_SleepMs(IDLE_POLL_MS);
  }
}

// Program-run, streaming and worker threads; blocks for the move; no
// allocation.
int32_t Jog_MoveWithZRule(const std::array<double, AXIS_MAX>& distances, bool resume) {
  std::array<int32_t, AXIS_MAX> pulses = Jog_DistancePulses(distances);
  const double base = Param_Get(PARAM_RAPID_FEED);
  std::array<double, AXIS_MAX> speeds = Jog_VectorSpeeds(distances, base, true);
  speeds[Ix(AXIS_Z)] = base;
  if (resume) Jog_CopyAxisSlot(speeds, pulses);

  uint32_t others = 0;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (a != AXIS_Z && Jog_AxisTakesPart(a)) others |= Bit(a);
  }
  // Each axis starts at its speed capped by its own limit.
  auto start = [resume, &speeds, &pulses](int a, bool up) {
    if (resume) Card_SetAxisIndependent(a, 1);
    Jog_StartAxisMove(a, std::fmin(speeds[Ix(a)], Jog_AxisSpeedCap(a, up)), pulses[Ix(a)]);
  };
  auto startOthers = [&] {
    for (int a = 0; a < AXIS_MAX; ++a) {
      if (others & Bit(a)) start(a, true);
    }
  };
  const bool zTakesPart = Jog_AxisTakesPart(AXIS_Z);
  if (pulses[Ix(AXIS_Z)] < 1) {
    startOthers();
    if (const int32_t r = Jog_WaitAxesIdle(others); r != 0) return r;
    if (!zTakesPart) return 0;
    start(AXIS_Z, false);
    return Jog_WaitAxesIdle(Bit(AXIS_Z));
  }
  if (zTakesPart) {
    start(AXIS_Z, resume);  // the worker caps a rising Z by parameter 66 as well
    if (const int32_t r = Jog_WaitAxesIdle(Bit(AXIS_Z)); r != 0) return r;
  }
  startOthers();
  return Jog_WaitAxesIdle(others);
}
