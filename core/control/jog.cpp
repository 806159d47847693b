// Axis coupling, the control-tick wait, handwheel-guided running switches and
// the busy test (see jog.h). The handwheel follow and the jog moves live in
// their own file.
#include "core/control/jog.h"

#include "core/motion/axis_regs.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "platform/clock.h"
#include "platform/convert.h"

// Couples axes to the interpolated path or frees them, waits for the control loop's tick, switches
// handwheel-guided running and tells whether the machine is busy. Threads share this state through
// atomics. The tick waits clear a flag that the control loop sets, so the unbounded one would
// never return if called on that loop's own thread.
OwnerMutex gJogMutex{OWNER_MUTEX_JOG, "gJogMutex"};
std::atomic<int> gJogSpeedSelect{0};
std::atomic<int> gHandwheelStep{0};
std::atomic<int> gHandwheelAxis{-1};
std::atomic<int> gHandwheelReset{0};
std::atomic<int> gHandwheelRun{0};
std::atomic<int> gHandwheelFeedOn{0};
std::atomic<int> gHandwheelFeedCount{0};
std::atomic<uint32_t> gHandwheelFeedPeriod{CARD_FULL_PERIOD};

namespace {

constexpr uint32_t STATUS_BUSY_MASK = 0x3F;  // bit 0 interpolator, bits 1-5 axes
constexpr int64_t HANDWHEEL_STOP_SETTLE_US = 300;

bool AxisEnabled(int a) { return gAxisEnabled[static_cast<size_t>(a)].load() != 0; }

}  // namespace

void Jog_CoupleAxes() {
  for (int a = 0; a < AXIS_MAX; ++a) {
    // The spindle axis is left alone, as the spindle commands decide when it follows the path.
    if (AxisEnabled(a) && !Card_IsSpindleAxis(a)) Card_SetAxisIndependent(a, 0);
  }
}

void Jog_DecoupleAxes() {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!AxisEnabled(a)) continue;
    Card_SetAxisIndependent(a, 1);
    Card_WriteAxisSpeeds(a);
  }
}

void Jog_SetAxisCoupling(int axis) {
  if (axis < 0 || axis >= AXIS_MAX || Card_IsSpindleAxis(axis)) return;
  if (AxisEnabled(axis)) {
    Card_SetAxisIndependent(axis, 0);
  } else {
    Card_SetAxisIndependent(axis, 1);
    Card_WriteAxisSpeeds(axis);
  }
}

// Busy-waits in 1 us sleeps: the control loop's 10 ms tick sets the flag.
void Jog_WaitControlTick() {
  gControlTick = 0;
  Clock_WaitWhile(gControlTick, 0);
}

int Jog_WaitControlTickBounded() {
  gControlTick = 0;
  return Clock_WaitWhileFor(gControlTick, 0, JOG_TICK_WAIT_BOUND_US) ? 1 : 0;
}

void Jog_StartHandwheelRun() {
  // Bit 0 is the interpolator; when it is idle there is no feed to ramp down and only the flag is
  // set.
  if (gCardStatus.load() & 1u) {
    Card_SetReg54();
    Card_RampOverride(gFeedOverride.load(), 0, gRapidOverride.load(), 0, 2, 0);
  }
  gHandwheelRun = 1;
}

void Jog_StopHandwheelRun() {
  Clock_SleepUs(HANDWHEEL_STOP_SETTLE_US);
  if (gProgramRunning.load() != 0) {
    // The flag falls before the ramp, the reverse of the start, so guided running is over while
    // the overrides climb.
    gHandwheelRun = 0;
    Card_RampOverride(1, gFeedOverride.load(), 1, gRapidOverride.load(), 2, 0);
  }
  gHandwheelRun = 0;
}

void Jog_SetHandwheelRun(int on) { gHandwheelRun = on; }

int Jog_HandwheelRunActive() { return gHandwheelRun.load(); }

int Machine_IsBusy() {
  const int mode = gMachineMode.load();
  if (mode == MODE_RUN || mode == MODE_PREVIEW || gProgramRunning.load() != 0 || Run_StateInt(-1) == Run_Value(RunState::Running)) return 1;
  uint32_t bits = gCardStatus.load() & STATUS_BUSY_MASK;
  if (Param_Int(PARAM_SPINDLE_MODE) == 1) {
    const int s = gSpindleAxis.load();
    // Axis s reports in bit s + 1. With spindle axis 4, status 0x21 loses 0x20 and leaves 0x01, so
    // a turning spindle alone does not count as busy. The range test keeps the shift valid.
    if (s >= 0 && s < AXIS_MAX) bits &= ~(1u << (s + 1));
  }
  return static_cast<int>(bits);
}
