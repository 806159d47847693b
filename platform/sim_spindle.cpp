// SimCard rotation-mode model (see sim_spindle.h). State is touched only
// under the sim's lock.
#include "platform/sim_spindle.h"

#include <array>
#include <cmath>

#include "platform/sim_card.h"

namespace {

// Simulates axes that turn continuously in rotation mode. A write to the command register starts
// or stops an axis in AfterWrite, Advance turns its speed into position pulses for each time
// slice, and BeforeRead adds the busy bits to the status word. The state lives in gAxes, one entry
// per axis, and Reset clears it.
constexpr uint32_t REG_CFG_B = 3;
constexpr uint32_t REG_FEED_PERIOD = 12;
constexpr uint32_t REG_SPEED = 16;
constexpr uint32_t REG_ACCEL = 18;
constexpr uint32_t REG_COMMAND = 23;
constexpr uint32_t REG_STATUS = 0;
constexpr uint16_t MODE_MASK = 3;
constexpr uint16_t MODE_ROTATE = 1;
constexpr uint16_t CMD_RUN = 1u << 0;
constexpr uint16_t CMD_POSITIVE = 1u << 1;
constexpr uint16_t CMD_DECEL_STOP = 1u << 2;
constexpr double FULL_PERIOD = 25000000.0;
constexpr uint32_t HOLD_PERIOD = 0xFFFFFFFFu;

struct Axis {
  SimSpindleAxis pub;
  double decel = 0;  // pulses/s^2 of the stop under way
  double carry = 0;  // pulses not yet moved
};

std::array<Axis, SIM_AXES> gAxes;

bool Rotating(SimCardState& s, int a) { return (Sim_WriteWord(s, a, REG_CFG_B) & MODE_MASK) == MODE_ROTATE; }

// Example: speed word 1000 with feed period 50000000 gives 2 * 1000 * 0.5 = 1000 pulses per
// second. Under a hold the speed is 0, but the axis still counts as turning.
double FullSpeed(SimCardState& s, int a) {
  const double word = Sim_Written32(s, a, REG_SPEED);
  const uint32_t period = Sim_Written32(s, a, REG_FEED_PERIOD);
  if (period == HOLD_PERIOD) return 0;
  const double scale = period == 0 ? 1.0 : FULL_PERIOD / period;
  return 2.0 * word * scale;
}

// The carried pulse fraction and the direction are left as they are.
void Stop(Axis& ax) {
  ax.pub.turning = ax.pub.stopping = false;
  ax.pub.speed = 0;
}

void Move(SimCardState& s, int a, Axis& ax, double pulses) {
  ax.carry += pulses * ax.pub.direction;
  // Truncating toward zero works for both directions: a carry of 0.75 plus 1.5 pulses moves 2 and
  // keeps 0.25.
  const double whole = std::trunc(ax.carry);
  ax.carry -= whole;
  if (whole != 0) Sim_SetPosition(s, a, Sim_Position(s, a) + static_cast<int32_t>(whole));
}

void Advance(SimCardState& s, int64_t fromUs, int64_t toUs, void*) {
  const double dt = static_cast<double>(toUs - fromUs) / 1e6;
  for (int a = 0; a < SIM_AXES; ++a) {
    Axis& ax = gAxes[static_cast<size_t>(a)];
    if (!ax.pub.turning) continue;
    if (!Rotating(s, a)) {
      Stop(ax);
      continue;
    }
    if (!ax.pub.stopping) {
      ax.pub.speed = FullSpeed(s, a);
      Move(s, a, ax, ax.pub.speed * dt);
      continue;
    }
    const double v0 = ax.pub.speed;
    const double tStop = ax.decel > 0 ? v0 / ax.decel : 0;
    // From 1000 pulses/s at 4000 pulses/s^2 the stop takes 0.25 s. A 0.1 s slice ends at 600 and
    // moves 80 pulses, the mean speed times the time; the slice in which the axis halts counts
    // only the time up to standstill.
    if (tStop <= dt) {
      Move(s, a, ax, v0 * tStop / 2);
      Stop(ax);
    } else {
      const double v1 = v0 - ax.decel * dt;
      Move(s, a, ax, (v0 + v1) / 2 * dt);
      ax.pub.speed = v1;
    }
  }
}

void AfterWrite(SimCardState& s, int axis, uint32_t reg, uint16_t value, void*) {
  if (reg != REG_COMMAND || axis < 0 || axis >= SIM_AXES || !Rotating(s, axis)) return;
  Axis& ax = gAxes[static_cast<size_t>(axis)];
  if (value & CMD_DECEL_STOP) {
    // A repeated stop command must not recompute the deceleration from the already reduced speed
    // or count twice.
    if (!ax.pub.turning || ax.pub.stopping) return;
    ++ax.pub.stops;
    ax.pub.stopping = true;
    const double accel = 4.0 * Sim_Written32(s, axis, REG_ACCEL);
    ax.decel = accel > 0 ? accel : ax.pub.speed / (static_cast<double>(SIM_SPINDLE_DEFAULT_STOP_US) / 1e6);
    // Reached when the acceleration word and the current speed are both 0, as under a feed hold:
    // there is nothing to slow down.
    if (!(ax.decel > 0)) Stop(ax);
  } else if (value & CMD_RUN) {
    ++ax.pub.starts;
    ax.pub.turning = true;
    ax.pub.stopping = false;
    ax.pub.direction = (value & CMD_POSITIVE) ? 1 : -1;
    ax.pub.speed = FullSpeed(s, axis);
  }
}

void BeforeRead(SimCardState&, int axis, uint32_t reg, uint16_t& value, void*) {
  if (axis != -1 || reg != REG_STATUS) return;
  for (int a = 0; a < SIM_AXES; ++a) {
    if (gAxes[static_cast<size_t>(a)].pub.turning) value = static_cast<uint16_t>(value | (1u << (a + 1)));
  }
}

void Reset(SimCardState&, void*) { gAxes = {}; }

}  // namespace

int SimSpindle_Install() {
  SimModel model;
  model.name = "spindle";
  model.reset = Reset;
  model.advance = Advance;
  model.afterWrite = AfterWrite;
  model.beforeRead = BeforeRead;
  return SimCard_AddModel(model);
}

SimSpindleAxis SimSpindle_State(int axis) {
  SimSpindleAxis out;
  if (axis < 0 || axis >= SIM_AXES) return out;
  SimCard_Update([&](SimCardState&) { out = gAxes[static_cast<size_t>(axis)].pub; });
  return out;
}
