// The handwheel follow: each control tick turns the handwheel count into a
// distance move of the selected axis, extends a running move while the wheel
// turns on, and stops an axis that runs on without the wheel (see jog.h).
#include "core/control/jog_follow.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/control/jog_moves.h"
#include "core/motion/axis_regs.h"
#include "core/control/jog.h"
#include "core/machine/param_table.h"
#include "core/control/status_poll.h"
#include "platform/convert.h"

namespace {

constexpr int RUNAWAY_TICKS = 4;       // a fifth tick without the wheel stops the axis
constexpr double JUMP_COUNTS = 100.0;  // a jump this large loads no distance

// Kept between ticks; touched only under gJogMutex.
struct FollowState {
  int lastCount = 0;
  int baseCount = 0;  // 0 after every reset
  int32_t target = 0;  // pulses
  bool positive = false;
  bool speedsRaised = true;  // the first idle tick puts the jog speeds back
  bool runaway = false;
  int runawayCount = 0;
  int runawayAxis = -1;
};

FollowState gFollow;

size_t Ix(int a) { return static_cast<size_t>(a); }

int32_t TargetOf(int count, double scale) {
  return RoundHalfAwayI32(static_cast<double>(count - gFollow.baseCount) * scale);
}

// Loads |to - from| unless it is a jump of JUMP_COUNTS handwheel counts or
// more (then the card reuses the last distance), and starts the axis.
void StartToward(int axis, int32_t from, int32_t to, bool positive, double scale) {
  const int64_t d = std::llabs(static_cast<int64_t>(to) - from);
  if (static_cast<double>(d) / scale < JUMP_COUNTS) Card_SetAxisDistance(axis, static_cast<int32_t>(d));
  Card_StartAxis(axis, positive ? 1 : 0);
  Card_StopAxis(axis);
}

void Reset() {
  gHandwheelReset = 0;
  gFollow.lastCount = gFollow.baseCount = 0;
  gFollow.target = 0;
  Card_LoadEncoderCount(0);
  if (gFollow.runaway && !Card_AxisBusy(gFollow.runawayAxis)) {
    Card_PulseClear();
    gFollow.runaway = false;
    gFollow.runawayCount = 0;
  }
}

void FollowIdle(int axis, double scale) {
  gFollow.lastCount = gHandwheelPulses.load();
  const int32_t next = TargetOf(gFollow.lastCount, scale);
  if (next == gFollow.target) {
    if (gFollow.speedsRaised) {
      Card_ApplyAxisAccel(-1);  // jog speeds and accelerations back
      gFollow.speedsRaised = false;
    }
    gAxisJogState[Ix(axis)] = JOG_STATE_NONE;
    return;
  }
  gFollow.speedsRaised = true;
  Card_ApplyJogSpeeds(gJogSpeedSelect.load());
  Card_ApplyAxisAccel(gHandwheelStep.load());
  Card_SetAxisMode(axis, AXIS_MODE_DISTANCE);
  gFollow.positive = gFollow.target < next;
  StartToward(axis, gFollow.target, next, gFollow.positive, scale);
  gFollow.target = next;
  gAxisJogState[Ix(axis)] = JOG_STATE_HANDWHEEL;
}

void FollowMoving(int axis, double scale) {
  const int previous = gFollow.lastCount;
  gFollow.lastCount = gHandwheelPulses.load();
  const int moved = gFollow.lastCount - previous;
  if (Param_Int(PARAM_RUNAWAY_GUARD) == 1) {
    const bool onward = gFollow.positive ? moved > 0 : moved < 0;
    gFollow.runawayCount = onward ? 0 : gFollow.runawayCount + 1;
    if (gFollow.runawayCount > RUNAWAY_TICKS) gFollow.runaway = true;
  }
  if (gFollow.runaway) {
    Card_DecelStopAxis(axis);
    gFollow.runawayAxis = axis;
    return;
  }
  // Only a target further along the running move extends it: after a turn
  // back and a smaller turn on, the target lies behind the move, which the
  // idle step corrects once the axis stands.
  const int32_t next = TargetOf(gFollow.lastCount, scale);
  const bool further = gFollow.positive ? next > gFollow.target : next < gFollow.target;
  if (!further) return;
  StartToward(axis, gFollow.target, next, gFollow.positive, scale);
  gFollow.target = next;
}

}  // namespace

// Control-loop thread every tick in handwheel mode; takes gJogMutex; may
// block 20 ms in a decelerating stop; no allocation.
void Jog_HandwheelFollow(int axis, double scale) {
  const int axes = gAxisCount.load();
  if (axis >= axes) return;
  std::lock_guard lock(gJogMutex);
  for (int a = 0; a < axes && a < AXIS_MAX; ++a) {
    if (a != axis && !Card_AxisBusy(a)) gAxisJogState[Ix(a)] = JOG_STATE_NONE;
  }
  if (axis < 0 || Card_IsSpindleAxis(axis)) return;
  if (gHandwheelReset.load() != 0 || gFollow.runaway) {
    Reset();
    return;
  }
  // A scale of 0 (parameter 172 or the pulses per unit not set), negative or
  // not finite has no distance to give.
  if (!(std::isfinite(scale) && scale > 0)) return;
  if (!Card_AxisBusy(axis)) {
    FollowIdle(axis, scale);
  } else if (gAxisJogState[Ix(axis)].load() == JOG_STATE_HANDWHEEL) {
    FollowMoving(axis, scale);
  }
}
