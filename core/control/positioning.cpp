// Positioning moves on the card's independent axes: direct rapids that start
// every axis at once, the approach and resume move with the Z rule, and the
// input-stop (probing) move with its stop channels and results (see
// positioning.h).
#include "core/control/positioning.h"

#include <cmath>
#include <cstdlib>

#include "core/control/axis_moves.h"
#include "core/machine/error_codes.h"
#include "core/motion/axis_regs.h"
#include "core/control/jog.h"
#include "core/machine/param_table.h"
#include "core/control/status_poll.h"
#include "platform/clock.h"

namespace {

constexpr int AXIS_Z = 2;
constexpr int64_t IDLE_POLL_MS = 20;
constexpr int32_t MOVE_ENDED = -1;
constexpr int32_t PAUSED = -2;
constexpr int SYSVAR_SPEED = 1895;     // + a, and the rest of the move's words:
constexpr int SYSVAR_INPUT = 1900;
constexpr int SYSVAR_OPTION = 1905;
constexpr int SYSVAR_LEVEL = 1910;
constexpr int SYSVAR_MODE = 1915;
constexpr int SYSVAR_RESULT = 1920;
constexpr int SYSVAR_STOP_POS = 1925;
constexpr int RESULT_MOVED = 1;
constexpr int RESULT_OWN_INPUT = 2;     // stop channel 2
constexpr int RESULT_TRIPLE2 = 3;       // channel 0
constexpr int RESULT_TRIPLE3 = 4;       // channel 1
constexpr int STOP_CHANNELS = 3;

size_t Ix(int a) { return static_cast<size_t>(a); }

uint32_t Bit(int a) { return 1u << a; }

bool Enabled(int a) { return Axis_Valid(a) && gAxisEnabled[Ix(a)].load() != 0; }

// Extra stop channel k (0: axis triple 2, 1: axis triple 3) from its triple.
void ArmTripleChannel(int a, int k, int firstParam) {
  const int p = firstParam + 3 * a;
  if (Param_Int(p + 1) == 0) return;  // the triple is not enabled
  Card_SetAxisInputSel(a, k, Param_Int(p));
  Card_SetCfgAStopMask(a, k, Param_Int(p + 2), 1);
}

void RestoreAxis(int a) {
  for (int k = 0; k < STOP_CHANNELS; ++k) Card_ClearCfgAStopMask(a, k);
  Card_SetCfgALimitEnable(a, 1);
  Card_SetCfgBSoftLimit(a, 1);
}

int ResultOf(int a) {
  const uint16_t st = gAxisStatusA[Ix(a)].load();
  if (st & (1u << 2)) return RESULT_OWN_INPUT;
  if (st & (1u << 0)) return RESULT_TRIPLE2;
  if (st & (1u << 1)) return RESULT_TRIPLE3;
  return RESULT_MOVED;
}

bool AxesIdle(uint32_t mask) {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if ((mask & Bit(a)) && Card_AxisBusy(a)) return false;
  }
  return true;
}

int32_t FinishEnded(uint32_t moved) {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!(moved & Bit(a))) continue;
    SysVar_Set(SYSVAR_RESULT + a, ResultOf(a));
    RestoreAxis(a);
    Card_SetCfgBStopEnable(a, 0);
  }
  Card_PulseClear();
  Jog_WaitControlTick();
  for (int a = 0; a < AXIS_MAX; ++a) SysVar_Set(SYSVAR_STOP_POS + a, Param_Get(PARAM_MACHINE_POS + a));
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!(moved & Bit(a))) continue;
    Card_WriteAxisSpeeds(a);
    Card_SetAxisIndependent(a, 0);
  }
  return MOVE_ENDED;
}

int32_t FinishPaused(uint32_t moved) {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (moved & Bit(a)) Card_DecelStopAxis(a);
  }
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!(moved & Bit(a))) continue;
    gControlTick = 0;
    // A stop request ends this wait as well: the axis has been told to stop.
    while (gStopRequest.load() != 1 && !(gControlTick.load() != 0 && !Card_AxisBusy(a))) Clock_SleepMs(IDLE_POLL_MS);
    RestoreAxis(a);
    Card_SetCfgBStopEnable(a, 0);
  }
  Card_PulseClear();
  Jog_WaitControlTick();
  return PAUSED;
}

// A limit stop: status word D bits 0/1, or an event of kind 1 or 2 in words
// A, B or C; an input stop: a stop channel bit of word A (as the poll that
// saw the axes stand read them).
constexpr uint16_t STATUS_D_LIMITS = 0x0003;
constexpr uint16_t STATUS_EVENTS = 0x00F0;
constexpr uint16_t STATUS_A_INPUT_STOPS = 0x0007;

int32_t ArrivalResult(const std::array<int32_t, AXIS_MAX>& start, const std::array<int32_t, AXIS_MAX>& expected) {
  bool limit = false, input = false, off = false;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Jog_AxisTakesPart(a)) continue;
    const uint16_t events = gAxisStatusA[Ix(a)].load() | gAxisStatusB[Ix(a)].load() | gAxisStatusC[Ix(a)].load();
    limit = limit || (gAxisStatusD[Ix(a)].load() & STATUS_D_LIMITS) != 0 || (events & STATUS_EVENTS) != 0;
    input = input || (gAxisStatusA[Ix(a)].load() & STATUS_A_INPUT_STOPS) != 0;
    const int64_t moved = int64_t{Card_ReadAxisPosition(a)} - start[Ix(a)];
    off = off || std::llabs(moved - expected[Ix(a)]) > JOG_ARRIVAL_TOLERANCE_PULSES;
  }
  if (limit) return ERR_APPROACH_LIMIT;
  if (input) return ERR_APPROACH_INPUT;
  return off ? ERR_APPROACH_SHORT : 0;
}

}  // namespace

// Program-run and streaming threads; does not wait; no allocation.
int32_t Jog_MoveToPositions(const std::array<double, AXIS_MAX>& distances, double speed) {
  std::array<int32_t, AXIS_MAX> pulses = Jog_DistancePulses(distances);
  std::array<double, AXIS_MAX> speeds = Jog_VectorSpeeds(distances, speed, false);
  Jog_CopyAxisSlot(speeds, pulses);
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Jog_AxisTakesPart(a)) continue;
    Card_SetAxisIndependent(a, 1);
    Jog_StartAxisMove(a, std::fmin(speeds[Ix(a)], Jog_AxisSpeedCap(a, pulses[Ix(a)] >= 1)), pulses[Ix(a)]);
  }
  return 0;
}

// Program-run and streaming threads; blocks for the move; no allocation.
int32_t Jog_MoveResume(const std::array<double, AXIS_MAX>& distances) {
  const int32_t r = Jog_MoveWithZRule(distances, true);
  Jog_CoupleAxes();  // also after a stop request
  return r;
}

// Program-run and streaming threads; blocks for the move; no allocation.
int32_t Jog_MoveResumeChecked(const std::array<double, AXIS_MAX>& distances) {
  std::array<int32_t, AXIS_MAX> expected = Jog_DistancePulses(distances);
  std::array<double, AXIS_MAX> speeds{};
  Jog_CopyAxisSlot(speeds, expected);
  std::array<int32_t, AXIS_MAX> start{};
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (Jog_AxisTakesPart(a)) start[Ix(a)] = Card_ReadAxisPosition(a);
  }
  Card_PulseClear();  // a stop latched by an earlier move is not this move's
  if (const int32_t r = Jog_MoveResume(distances); r != 0) return r;
  return ArrivalResult(start, expected);
}

// Program-run thread; blocks for the move; no allocation.
int32_t Jog_InputStopMove(const std::array<double, AXIS_MAX>& distances, float speed, int32_t input,
                          int32_t level, int32_t mode, int32_t option) {
  const std::array<int32_t, AXIS_MAX> pulses = Jog_DistancePulses(distances);
  double sum = 0;
  for (double d : distances) sum += d * d;
  const double length = std::sqrt(sum);
  for (int a = 0; a < AXIS_MAX; ++a) SysVar_Set(SYSVAR_RESULT + a, 0.0);

  uint32_t moved = 0;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Enabled(a) || pulses[Ix(a)] == 0) continue;
    const auto axisSpeed = static_cast<float>(speed * std::fabs(distances[Ix(a)]) / length);
    SysVar_Set(SYSVAR_SPEED + a, axisSpeed);
    SysVar_Set(SYSVAR_INPUT + a, input);
    SysVar_Set(SYSVAR_LEVEL + a, level);
    SysVar_Set(SYSVAR_MODE + a, mode);
    SysVar_Set(SYSVAR_OPTION + a, option);
    if (input == 0) continue;
    moved |= Bit(a);
    SysVar_Set(SYSVAR_RESULT + a, RESULT_MOVED);
    Card_SetCfgALimitEnable(a, 0);  // limit inputs and soft limits off for the move
    Card_SetCfgBSoftLimit(a, 0);
    if (mode == 1 || mode == 3) ArmTripleChannel(a, 0, PARAM_AXIS_INPUT2);
    if (mode == 2 || mode == 3) ArmTripleChannel(a, 1, PARAM_AXIS_INPUT3);
    Card_SetAxisInputSel(a, 2, input);
    Card_SetCfgAStopMask(a, 2, level, option);
    Card_SetAxisIndependent(a, 1);
    Jog_StartAxisMove(a, axisSpeed, pulses[Ix(a)]);
  }

  // The enabled axes must stand; a spindle turning as an axis is left out
  // unless it is moved here (it would never stand).
  uint32_t enabled = moved;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (Enabled(a) && !Card_IsSpindleAxis(a)) enabled |= Bit(a);
  }
  gControlTick = 0;
  for (;;) {
    Clock_SleepMs(IDLE_POLL_MS);
    if (gStopRequest.load() == 1) {
      for (int a = 0; a < AXIS_MAX; ++a) {
        if (moved & Bit(a)) RestoreAxis(a);
      }
      return ALARM_STOPPED;
    }
    if (gControlTick.load() == 0) continue;
    if (AxesIdle(enabled)) return FinishEnded(moved);
    if (Run_StateIs(RunState::Paused) && gAuxRun.load() == 0) return FinishPaused(moved);
  }
}
