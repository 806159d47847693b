// Jog keys and work zeros: continuous and step jogs as distance moves up to
// the soft limits, the spindle axis's zero, and work-zero setting from the
// current position with the one coordinate-file entry written in place (see
// jog.h).
#include "core/control/jog_moves.h"

#include <cmath>
#include <mutex>

#include "core/motion/axis_regs.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "platform/convert.h"

std::array<std::atomic<int>, AXIS_MAX> gAxisJogState{};
std::atomic<int> gJogStepIndex{0};
std::atomic<float> gJogCustomStep{1.0f};

namespace {

constexpr int KEY_RELEASE = 0;
constexpr int KEY_PRESS = 1;
constexpr float NO_LIMIT_DISTANCE = 9999.999f;
constexpr std::array<float, 4> STEP_SIZES{0.001f, 0.01f, 0.1f, 1.0f};
constexpr int STEP_CUSTOM = 4;
constexpr int SET_MACHINE = 7;
constexpr int SETS_PER_AXIS = 5;

size_t Ix(int a) { return static_cast<size_t>(a); }

double Ppu(int a) { return PlanPara_Current().pulsesPerUnit[Ix(a)]; }

bool SoftLimitsOn() { return Param_Int(PARAM_SOFT_LIMITS) != 0; }

// Distance to the soft limit in the move's direction, signed: an axis at or
// beyond the limit gets 0 or less.
double RoomToLimit(int a, bool positive) {
  const double pos = Param_Get(PARAM_MACHINE_POS + a);
  return positive ? Param_Get(PARAM_LIMIT_PLUS + a) - pos : pos - Param_Get(PARAM_LIMIT_MINUS + a);
}

void StartDistanceMove(int a, int32_t pulses, bool positive) {
  Card_SetAxisDistance(a, pulses);
  Card_SetAxisMode(a, AXIS_MODE_DISTANCE);
  Card_StartAxis(a, positive ? 1 : 0);
  Card_StopAxis(a);
}

void PressContinuous(int a, bool positive) {
  float distance = NO_LIMIT_DISTANCE;
  if (SoftLimitsOn()) distance = static_cast<float>(RoomToLimit(a, positive));
  if (!(distance > 0)) return;
  const int32_t pulses = Conv_TruncI32(Ppu(a) * distance);
  if (pulses <= 0) return;
  StartDistanceMove(a, pulses, positive);
  gAxisJogState[Ix(a)] = JOG_STATE_CONTINUOUS;
}

void PressStep(int a, bool positive) {
  const int index = gJogStepIndex.load();
  if (index < 0 || index > STEP_CUSTOM) return;  // no such step size
  float step = index == STEP_CUSTOM ? gJogCustomStep.load() : STEP_SIZES[Ix(index)];
  if (SoftLimitsOn()) step = std::fmin(step, static_cast<float>(RoomToLimit(a, positive)));
  if (!(step > 0)) return;
  const int32_t pulses = RoundHalfAwayI32(Ppu(a) * step);
  if (pulses <= 0) return;
  StartDistanceMove(a, pulses, positive);
  gAxisJogState[Ix(a)] = JOG_STATE_STEP;
}

// Set k of parameter 78, -1 outside 0..7 (a damaged value must not reach
// other parameters or file offsets).
int CoordSet() {
  const int k = Param_Int(PARAM_WORK_SET);
  return k >= 0 && k <= SET_MACHINE ? k : -1;
}

int OffsetParam(int k, int a) { return PARAM_WORK_SETS + SETS_PER_AXIS * k + a; }

}  // namespace

// GUI thread; takes gJogMutex; a release blocks 20 ms per axis; no allocation.
int Jog_Move(int axis, int positive, int keyState) {
  if (!Axis_Valid(axis)) return 0;
  if (Card_IsSpindleAxis(axis) && gSpindleManualOn.load() == 0) return 1;
  std::lock_guard lock(gJogMutex);
  if (keyState == KEY_PRESS) {
    if (Card_AxisBusy(axis) && gAxisJogState[Ix(axis)].load() == JOG_STATE_NONE) return 0;  // a program moves it
    Card_ApplyJogSpeeds(gJogSpeedSelect.load());
    switch (gMachineMode.load()) {
      case MODE_JOG: PressContinuous(axis, positive != 0); break;
      case MODE_STEP: PressStep(axis, positive != 0); break;
      default: break;
    }
  } else if (keyState == KEY_RELEASE && gAxisJogState[Ix(axis)].load() == JOG_STATE_CONTINUOUS) {
    // A released step runs to its end; a continuous jog stops every axis.
    for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) Card_DecelStopAxis(a);
  }
  return 0;
}

// GUI thread; blocks on gMotionMutex only; no allocation.
void Jog_ZeroSpindleAxis() { Card_PresetAxisPosition(gSpindleAxis.load(), 0); }

// GUI thread; blocks for the coordinate-file patch, which maps (allocates)
// the path.
void Jog_SetAxisWorkZero(int axis, double value, int mode) {
  const int k = CoordSet();
  if (!Axis_Valid(axis) || k < 0) return;
  const int n = OffsetParam(k, axis);
  const double toolOffset = Param_Get(PARAM_TOOL_OFFSET + axis);
  if (mode == 0) {
    if (k == SET_MACHINE) return;
    Param_Set(n, value - toolOffset);
  } else if (mode == 1) {
    if (k == SET_MACHINE) {
      // Machine coordinates are set by presetting the counter; the sign is
      // kept so a negative position reads negative.
      Card_PresetAxisPosition(axis, RoundHalfAwayI32(value * Ppu(axis)));
      Position_Confirm(1u << axis);  // the operator said where the axis stands
      return;
    }
    if (Param_Int(PARAM_ROTARY + axis) == 1) {
      Param_Set(n, 0.0);
      Card_PresetAxisPosition(axis, Conv_TruncI32(value * Ppu(axis)));
      Position_Confirm(1u << axis);
    } else {
      Param_Set(n, Param_Get(PARAM_MACHINE_POS + axis) - value - toolOffset);
    }
  } else {
    return;
  }
  Param_SaveOne(n);  // a coordinate file that does not open is skipped
}

// GUI thread; as above.
void Jog_ShiftWorkZeroHalf(int axis) {
  const int k = CoordSet();
  if (!Axis_Valid(axis) || k < 0 || k == SET_MACHINE) return;
  const int n = OffsetParam(k, axis);
  Param_Set(n, Param_Get(n) + Param_Get(PARAM_CURRENT_POS + axis) / 2);
  Param_SaveOne(n);
}
