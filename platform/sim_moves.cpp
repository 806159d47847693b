// SimCard distance-move model (see sim_moves.h). State is touched only under
// the sim's lock: in the hooks, and through SimCard_Update from the
// test-facing calls.
#include "platform/sim_moves.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/sim_card.h"

namespace {

// Plays distance moves in simulated time from the card's registers. A command write enters at
// AfterWrite and goes to Start or DecelStop; Advance then cuts elapsed time into substeps, where
// Step picks a speed and MovePulses shifts the position until some condition calls Stop. Speed,
// ramp, mode and channel words are read afresh as the move runs, so changes to them take effect at
// once, while the distance is copied when a start is taken. BeforeRead lays busy bits and probe
// levels over what the card reports. All of this shares gModel, which is valid only under the
// sim's lock.
constexpr uint32_t REG_STATUS = 0;
constexpr uint32_t REG_CONTROL = 0;  // write
constexpr uint16_t CONTROL_STOP = 1u << 2;
constexpr uint32_t REG_SELECT = 1;
constexpr uint32_t REG_CFG_A = 2;
constexpr uint32_t REG_CFG_B = 3;
constexpr uint32_t REG_DISTANCE = 8;
constexpr uint32_t REG_FEED_PERIOD = 12;
constexpr uint32_t REG_STATUS_A = 12;
constexpr uint32_t REG_START_SPEED = 14;
constexpr uint32_t REG_SPEED = 16;
constexpr uint32_t REG_ACCEL = 18;
constexpr uint32_t REG_COMMAND = 23;
constexpr uint32_t REG_INPUTS = 23;  // read 23/24
constexpr uint32_t REG_INPUT_SEL_2 = 65;
constexpr uint32_t REG_INPUT_SEL_3 = 66;
constexpr uint16_t MODE_MASK = 3;
constexpr uint16_t MODE_DISTANCE = 2;
constexpr uint16_t CFGB_LEVEL_STOPS = 1u << 7;
constexpr int CFGA_MASK_SHIFT = 4;
constexpr int CFGA_LEVEL_SHIFT = 12;
constexpr uint16_t CMD_RUN = 1u << 0;
constexpr uint16_t CMD_POSITIVE = 1u << 1;
constexpr uint16_t CMD_DECEL_STOP = 1u << 2;
constexpr uint16_t STATUS_A_CHANNELS = 7;
constexpr int CHANNELS = 3;
constexpr double FULL_PERIOD = 25000000.0;
constexpr uint32_t HOLD_PERIOD = 0xFFFFFFFFu;
constexpr int64_t SUBSTEP_US = 250;

struct Surface {
  bool used = false;
  int input = 0;
  int axis = 0;
  int32_t atOrBelow = 0;
  int levelBelow = 0;
};

struct Axis {
  SimMoveAxis pub;
  // Last word written to the command register, kept so that a start is taken only when the run bit
  // rises.
  uint16_t lastCommand = 0;
  bool stopBit = false;  // the decelerating stop under way was the stop bit's
  double carry = 0;  // fraction of a pulse not yet moved
  // Edge mode: the channel's input has been off its level during this move.
  std::array<bool, CHANNELS> armed{};
};

struct Model {
  std::array<Axis, SIM_AXES> axes{};
  std::array<Surface, SIM_MOVES_SURFACES> surfaces{};
  std::array<SimMoveLogEntry, SIM_MOVES_LOG_CAPACITY> log{};
  // Slot of the oldest entry; logCount entries are valid from here on, wrapping at the capacity.
  int logHead = 0;
  int logCount = 0;
};

Model gModel;

size_t Ix(int a) { return static_cast<size_t>(a); }

void Log(SimCardState& s, int a, SimMoveEvent event, SimStopCause cause, uint32_t distance) {
  SimMoveLogEntry e;
  e.timeUs = s.nowUs;
  e.axis = a;
  e.event = event;
  e.cause = cause;
  e.direction = gModel.axes[Ix(a)].pub.direction;
  e.position = Sim_Position(s, a);
  e.distance = distance;
  Model& m = gModel;
  // When the ring is full the head slot holds the oldest entry, so it is overwritten and the head
  // moves on: with head 0, entry 8193 lands in slot 0 and slot 1 becomes the oldest.
  if (m.logCount == SIM_MOVES_LOG_CAPACITY) {
    m.log[Ix(m.logHead)] = e;
    m.logHead = (m.logHead + 1) % SIM_MOVES_LOG_CAPACITY;
    return;
  }
  m.log[Ix((m.logHead + m.logCount) % SIM_MOVES_LOG_CAPACITY)] = e;
  ++m.logCount;
}

bool DistanceMode(SimCardState& s, int a) { return (Sim_WriteWord(s, a, REG_CFG_B) & MODE_MASK) == MODE_DISTANCE; }

double FeedScale(SimCardState& s, int a) {
  const uint32_t period = Sim_Written32(s, a, REG_FEED_PERIOD);
  // Exactly 0 is what NextSpeed recognises as a hold. The zero period is handled apart because it
  // would divide by zero; a period of 50000000 gives a scale of 0.5.
  if (period == HOLD_PERIOD) return 0;
  return period == 0 ? 1.0 : FULL_PERIOD / period;
}

double TargetSpeed(SimCardState& s, int a) { return 2.0 * Sim_Written32(s, a, REG_SPEED) * FeedScale(s, a); }

// The speed a move may start and end at without a ramp.
double EdgeSpeed(SimCardState& s, int a) {
  // Capped at the target so that a move never starts faster than it may run: at full feed a start
  // word of 1500 and a speed word of 1000 give 3000 and 2000, so the result is 2000.
  return std::min(2.0 * Sim_Written32(s, a, REG_START_SPEED) * FeedScale(s, a), TargetSpeed(s, a));
}

double Accel(SimCardState& s, int a) { return 4.0 * Sim_Written32(s, a, REG_ACCEL); }

int InputBit(SimCardState& s, int input) {
  // Channel input numbers come from a byte and can reach 255; a shift by 32 or more would be
  // undefined, so such an input reads 0.
  if (input < 0 || input >= 32) return 0;
  // A probe surface overrides the stored input word, and the first used surface for an input
  // decides. The position is taken at the moment of the call, which lets a stop channel see the
  // edge on the exact pulse.
  for (const Surface& f : gModel.surfaces) {
    if (!f.used || f.input != input) continue;
    const bool below = Sim_Position(s, f.axis) <= f.atOrBelow;
    return below ? f.levelBelow : 1 - f.levelBelow;
  }
  const uint32_t word = (static_cast<uint32_t>(Sim_ReadWord(s, -1, REG_INPUTS + 1)) << 16) |
                        Sim_ReadWord(s, -1, REG_INPUTS);
  return static_cast<int>((word >> input) & 1u);
}

int ChannelInput(SimCardState& s, int a, int k) {
  switch (k) {
    case 0: return Sim_WriteWord(s, a, REG_INPUT_SEL_2) & 0xFF;
    case 1: return Sim_WriteWord(s, a, REG_INPUT_SEL_2) >> 8;
    default: return Sim_WriteWord(s, a, REG_INPUT_SEL_3) & 0xFF;
  }
}

bool ChannelEnabled(SimCardState& s, int a, int k) {
  return (Sim_WriteWord(s, a, REG_CFG_A) >> (CFGA_MASK_SHIFT + k)) & 1u;
}

bool ChannelAtLevel(SimCardState& s, int a, int k) {
  // Enable and level bits sit in the same word: 0x1010 enables channel 0 (bit 4) with active level
  // 1 (bit 12).
  const int level = (Sim_WriteWord(s, a, REG_CFG_A) >> (CFGA_LEVEL_SHIFT + k)) & 1;
  return InputBit(s, ChannelInput(s, a, k)) == level;
}

bool AnyChannel(SimCardState& s, int a) {
  for (int k = 0; k < CHANNELS; ++k) {
    if (ChannelEnabled(s, a, k)) return true;
  }
  return false;
}

// The channel that stops the axis at its present pulse, -1 none.
int FiringChannel(SimCardState& s, int a, Axis& ax) {
  // Has a side effect: it arms channels seen off their level, so it must run after each single
  // pulse. In edge mode with level 1, an input that starts at 1 is passed over, arms its channel
  // on falling to 0 and fires on returning to 1. The lowest firing channel wins.
  const bool levelStops = (Sim_WriteWord(s, a, REG_CFG_B) & CFGB_LEVEL_STOPS) != 0;
  for (int k = 0; k < CHANNELS; ++k) {
    if (!ChannelEnabled(s, a, k)) continue;
    if (!ChannelAtLevel(s, a, k)) {
      ax.armed[Ix(k)] = true;
    } else if (levelStops || ax.armed[Ix(k)]) {
      return k;
    }
  }
  return -1;
}

// The common end of every move, whatever the cause. It drops the remaining distance and the pulse
// fraction so that neither leaks into the next move; direction and the start count stay readable.
void Stop(SimCardState& s, int a, SimStopCause cause) {
  Axis& ax = gModel.axes[Ix(a)];
  Log(s, a, SimMoveEvent::Stop, cause, 0);
  ax.pub.moving = ax.pub.stopping = false;
  ax.stopBit = false;
  ax.pub.speed = 0;
  ax.pub.remaining = 0;
  ax.carry = 0;
  ++ax.pub.stops;
}

void LimitStop(SimCardState& s, int a, int dir) {
  Sim_LimitEvent(s, a, dir);
  Stop(s, a, SimStopCause::SoftLimit);
}

void Shift(SimCardState& s, int a, int64_t pulses) {
  Sim_SetPosition(s, a, static_cast<int32_t>(Sim_Position(s, a) + pulses));
}

// Moves n pulses of the running move: at once without stop channels, pulse by
// pulse with them; stops at the limit, at a firing channel or at the end.
void MovePulses(SimCardState& s, int a, int64_t n) {
  Axis& ax = gModel.axes[Ix(a)];
  const int dir = ax.pub.direction;
  // Fast feed can yield more pulses in a substep than the distance has left; without this cap the
  // move would overshoot.
  n = std::min(n, ax.pub.remaining);
  const int64_t room = Sim_LimitRoom(s, a, dir);
  if (!AnyChannel(s, a)) {
    // Room is negative for an axis already beyond its limit; clamping to 0 keeps it from being
    // pushed backwards.
    const int64_t go = std::min(n, std::max<int64_t>(room, 0));
    Shift(s, a, dir * go);
    ax.pub.remaining -= go;
    // A limit stop needs a pulse that was wanted but had no room. With room 5, n = 8 moves 5 and
    // stops on the limit, while n = 5 moves 5 without an event.
    if (go < n) {
      LimitStop(s, a, dir);
      return;
    }
  } else {
    for (int64_t i = 0; i < n; ++i) {
      // Room was read once before the loop, so i pulses are taken off it here. The test comes
      // before the shift to keep the axis from passing the limit.
      if (room - i <= 0) {
        LimitStop(s, a, dir);
        return;
      }
      Shift(s, a, dir);
      --ax.pub.remaining;
      const int k = FiringChannel(s, a, ax);
      if (k >= 0) {
        uint16_t& st = Sim_ReadWord(s, a, REG_STATUS_A);
        st = static_cast<uint16_t>(st | (1u << k));
        Stop(s, a, SimStopCause::Input);
        return;
      }
    }
  }
  // The early stops above have returned, so a move is not stopped twice. An input that fires on
  // the last pulse is therefore logged as Input, not End.
  if (ax.pub.remaining <= 0) Stop(s, a, SimStopCause::End);
}

// Speed of the next dt seconds of a running axis.
double NextSpeed(SimCardState& s, int a, const Axis& ax, double dt) {
  const double vt = TargetSpeed(s, a);
  if (vt <= 0) return 0;  // held
  const double acc = Accel(s, a);
  if (acc <= 0) return vt;
  const double ve = EdgeSpeed(s, a);
  double v = ax.pub.speed;
  // Distance needed to slow from v to the edge speed, from v² - ve² = 2·a·d. With v = 2000, ve =
  // 1000 and acc = 10000 it is 3000000 / 20000 = 150 pulses, so braking begins once 150 or fewer
  // remain.
  const double brake = (v * v - ve * ve) / (2.0 * acc);
  if (static_cast<double>(ax.pub.remaining) <= brake) {
    // Braking towards the last pulse: never so slow that it is not reached.
    return std::max(v - acc * dt, std::max(ve, std::min(vt, SIM_MOVES_CREEP)));
  }
  if (v < vt) return std::min(v + acc * dt, vt);
  // Reached when the speed is at or above the target, for instance after the feed was turned down
  // during the move; the excess is ramped off, not cut.
  return std::max(v - acc * dt, vt);
}

void Step(SimCardState& s, int a, double dt) {
  Axis& ax = gModel.axes[Ix(a)];
  if (!DistanceMode(s, a)) {
    Stop(s, a, SimStopCause::Mode);
    return;
  }
  double v;
  if (ax.pub.stopping) {
    const double acc = Accel(s, a);
    // A decelerating stop follows its own ramp and ignores the target speed. The move ends as soon
    // as the next speed would be at or below the edge speed, without moving pulses in that
    // substep.
    v = ax.pub.speed - acc * dt;
    if (acc <= 0 || v <= EdgeSpeed(s, a) || v <= 0) {
      Stop(s, a, ax.stopBit ? SimStopCause::StopBit : SimStopCause::Decel);
      return;
    }
  } else {
    v = NextSpeed(s, a, ax, dt);
  }
  ax.pub.speed = v;
  ax.carry += v * dt;
  const double whole = std::floor(ax.carry);
  // The whole pulses are taken off before MovePulses, because a stop in there clears the carry. At
  // 1500 pulses/s each 250 us adds 0.375: the third substep reaches 1.125, moves one pulse and
  // keeps 0.125.
  ax.carry -= whole;
  if (whole >= 1) MovePulses(s, a, static_cast<int64_t>(whole));
}

bool StopBitHeld(SimCardState& s) { return (Sim_WriteWord(s, -1, REG_CONTROL) & CONTROL_STOP) != 0; }

void Start(SimCardState& s, int a, int dir) {
  Axis& ax = gModel.axes[Ix(a)];
  // The order of the checks decides what is logged: wrong mode and zero distance return silently,
  // while a held stop bit leaves a Refused entry.
  if (!DistanceMode(s, a)) return;
  const uint32_t distance = Sim_Written32(s, a, REG_DISTANCE);
  if (distance == 0) return;
  if (StopBitHeld(s)) {
    Log(s, a, SimMoveEvent::Refused, SimStopCause::None, distance);
    return;
  }
  if (ax.pub.moving) {
    if (ax.pub.stopping || dir != ax.pub.direction) {
      Log(s, a, SimMoveEvent::Refused, SimStopCause::None, distance);
      return;
    }
    // The sum is 64 bits wide, so repeated extensions by 32-bit distances have ample room. Speed
    // and arming are left alone, since the move simply goes on.
    ax.pub.remaining += distance;
    Log(s, a, SimMoveEvent::Extend, SimStopCause::None, distance);
    return;
  }
  ax.pub.moving = true;
  ax.pub.stopping = false;
  ax.pub.direction = dir;
  ax.pub.remaining = distance;
  ax.pub.speed = EdgeSpeed(s, a);
  ax.carry = 0;
  ++ax.pub.starts;
  // Records which inputs are off their level before the first pulse; edge mode relies on this to
  // tell a new contact from one that was already there.
  for (int k = 0; k < CHANNELS; ++k) ax.armed[Ix(k)] = !ChannelAtLevel(s, a, k);
  Log(s, a, SimMoveEvent::Start, SimStopCause::None, distance);
  // Checked after the start is logged and counted, so a move blocked at its limit shows as a Start
  // followed by a SoftLimit stop.
  if (Sim_LimitRoom(s, a, dir) <= 0) LimitStop(s, a, dir);
}

void DecelStop(SimCardState& s, int a, bool stopBit) {
  Axis& ax = gModel.axes[Ix(a)];
  // An axis already ramping down keeps its first cause, so a later stop bit does not relabel the
  // stop.
  if (!ax.pub.moving || ax.pub.stopping) return;
  // With no ramp, or at zero speed as during a hold, there is nothing to slow down and the move
  // ends here.
  if (Accel(s, a) <= 0 || ax.pub.speed <= 0) {
    Stop(s, a, stopBit ? SimStopCause::StopBit : SimStopCause::Decel);
    return;
  }
  ax.pub.stopping = true;
  ax.stopBit = stopBit;
}

void Advance(SimCardState& s, int64_t fromUs, int64_t toUs, void*) {
  for (int64_t t = fromUs; t < toUs;) {
    bool any = false;
    for (const Axis& ax : gModel.axes) any = any || ax.pub.moving;
    if (!any) return;
    // The last substep takes the remainder: 1100 us runs as four of 250 and one of 100. Axes
    // advance together within each substep, so a probe surface tied to another axis sees a nearly
    // simultaneous position.
    const int64_t dt = std::min(SUBSTEP_US, toUs - t);
    for (int a = 0; a < SIM_AXES; ++a) {
      if (gModel.axes[Ix(a)].pub.moving) Step(s, a, static_cast<double>(dt) / 1e6);
    }
    t += dt;
  }
}

void AfterWrite(SimCardState& s, int axis, uint32_t reg, uint16_t value, void*) {
  if (axis == -1) {
    if (reg == REG_CONTROL && (value & CONTROL_STOP)) {
      for (int a = 0; a < SIM_AXES; ++a) DecelStop(s, a, true);
      return;
    }
    if (reg == REG_SELECT && (value & SIM_STROBE_CLEAR)) {
      for (int a = 0; a < SIM_AXES; ++a) {
        Sim_ReadWord(s, a, REG_STATUS_A) &= static_cast<uint16_t>(~STATUS_A_CHANNELS);
      }
    }
    return;
  }
  if (axis < 0 || axis >= SIM_AXES) return;
  Axis& ax = gModel.axes[Ix(axis)];
  if (reg == REG_CFG_B) {
    if (ax.pub.moving && !DistanceMode(s, axis)) Stop(s, axis, SimStopCause::Mode);
    return;
  }
  if (reg != REG_COMMAND) return;
  const uint16_t prev = ax.lastCommand;
  // Stored even when the write asks for a stop. Writing 5 and then 1 starts nothing, because the
  // run bit never fell; a write without bit 0 is needed in between.
  ax.lastCommand = value;
  if (value & CMD_DECEL_STOP) {
    DecelStop(s, axis, false);
  } else if ((value & CMD_RUN) && !(prev & CMD_RUN)) {
    Start(s, axis, (value & CMD_POSITIVE) ? 1 : -1);
  }
}

void BeforeRead(SimCardState& s, int axis, uint32_t reg, uint16_t& value, void*) {
  if (axis != -1) return;
  if (reg == REG_STATUS) {
    for (int a = 0; a < SIM_AXES; ++a) {
      // Busy bits are only added, so bits other models have set survive; axis 0 shows in bit 1.
      if (gModel.axes[Ix(a)].pub.moving) value = static_cast<uint16_t>(value | (1u << (a + 1)));
    }
  } else if (reg == REG_INPUTS || reg == REG_INPUTS + 1) {
    const int first = reg == REG_INPUTS ? 0 : 16;
    for (const Surface& f : gModel.surfaces) {
      if (!f.used || f.input < first || f.input >= first + 16) continue;
      const auto bit = static_cast<uint16_t>(1u << (f.input - first));
      // Uses the same InputBit as the stop channels, so the program reads the level that would
      // stop the axis. Input 20 is bit 4 of the second word.
      value = InputBit(s, f.input) ? static_cast<uint16_t>(value | bit) : static_cast<uint16_t>(value & ~bit);
    }
  }
}

void Reset(SimCardState&, void*) {
  gModel.axes = {};
  gModel.surfaces = {};
  // Zeroing the count is enough to hide old log entries, which stay in the array until
  // overwritten.
  gModel.logHead = gModel.logCount = 0;
}

}  // namespace

int SimMoves_Install() {
  SimModel model;
  model.name = "moves";
  model.reset = Reset;
  model.advance = Advance;
  model.afterWrite = AfterWrite;
  model.beforeRead = BeforeRead;
  return SimCard_AddModel(model);
}

std::vector<SimMoveLogEntry> SimMoves_Log() {
  std::vector<SimMoveLogEntry> out;
  SimCard_Update([&](SimCardState&) {
    out.reserve(static_cast<size_t>(gModel.logCount));
    for (int i = 0; i < gModel.logCount; ++i) {
      // Walking from the head unrolls the ring into time order, even after it has wrapped.
      out.push_back(gModel.log[Ix((gModel.logHead + i) % SIM_MOVES_LOG_CAPACITY)]);
    }
  });
  return out;
}

void SimMoves_ClearLog() {
  SimCard_Update([](SimCardState&) { gModel.logHead = gModel.logCount = 0; });
}

SimMoveAxis SimMoves_State(int axis) {
  SimMoveAxis out;
  if (axis < 0 || axis >= SIM_AXES) return out;
  SimCard_Update([&](SimCardState&) { out = gModel.axes[Ix(axis)].pub; });
  return out;
}

bool SimMoves_AddProbeSurface(int input, int axis, int32_t atOrBelow, int levelBelow) {
  if (input < 0 || input >= 32 || axis < 0 || axis >= SIM_AXES) return false;
  bool ok = false;
  SimCard_Update([&](SimCardState&) {
    for (Surface& f : gModel.surfaces) {
      if (f.used) continue;
      // Takes the first free slot. The level is reduced to 0 or 1 because InputBit derives the
      // other level as 1 - levelBelow; if no slot is free, ok stays false.
      f = Surface{true, input, axis, atOrBelow, levelBelow != 0 ? 1 : 0};
      ok = true;
      return;
    }
  });
  return ok;
}

void SimMoves_ClearProbeSurfaces() {
  SimCard_Update([](SimCardState&) { gModel.surfaces = {}; });
}
