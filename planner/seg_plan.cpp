// Line and arc segment planning (see seg_plan.h). Every node is appended
// first and filled afterwards; it is not ready until Plan_Advance plans it,
// so the streaming side never reads a half-filled node. Every move is checked
// before anything of it is queued, so no node ever holds a NaN or a pulse
// count beyond 32 bits.
#include "planner/seg_plan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "interp/exec/block_pipeline.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"

namespace {

std::atomic<void (*)(const SegmentNode*)> sDrawSegmentHook{nullptr};  // Plan_SetScreenHooks

constexpr int SYSVAR_TAP_REVERSED = 1501;     // not 0: the spindle turns against Z while tapping
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kTiny = 1e-9;                // below this an arc acceleration or speed factor is unset

// Printed once per run (Plan_ResetRunNotes); program-run thread only.
bool gChordToleranceNoted = false;

constexpr size_t I(int a) { return static_cast<size_t>(a); }

using Pulses = std::array<int64_t, AXIS_MAX>;

template <size_t N>
bool AllFinite(const std::array<double, N>& v) {
  for (double x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// Whole pulses of a travel that Plan_PulsesFit accepted; 0 on an axis
// without a pulse rate.
int64_t ToPulses(double units, double ppu) { return ppu > 0 ? RoundHalfAway(units * ppu) : 0; }
double FromPulses(int64_t p, double ppu) { return p != 0 && ppu > 0 ? static_cast<double>(p) / ppu : 0.0; }

// Lowest index with the largest |p| and that count.
int Dominant(const Pulses& p, int64_t& count) {
  int dom = 0;
  count = 0;
  for (int a = 0; a < AXIS_MAX; ++a) {
    int64_t m = p[I(a)] < 0 ? -p[I(a)] : p[I(a)];
    if (m > count) {
      count = m;
      dom = a;
    }
  }
  return dom;
}

StepResult Refuse(const BlockState& block, const char* what) {
  std::printf("planner: line %d: %s; nothing queued\n", block.line, what);
  std::fflush(stdout);
  return StepError(ERR_NO_ROOM);
}

bool IsPreview() { return gMachineMode.load(std::memory_order_acquire) == MODE_PREVIEW; }
bool InAuxRun() { return gAuxRun.load(std::memory_order_acquire) != 0; }

void TakeExtent(int a, double v) {
  if (v > gProgExtentMax[I(a)].load(std::memory_order_relaxed)) gProgExtentMax[I(a)].store(v, std::memory_order_relaxed);
  if (v < gProgExtentMin[I(a)].load(std::memory_order_relaxed)) gProgExtentMin[I(a)].store(v, std::memory_order_relaxed);
}

// Direction of the node before (gLastAxisDir for the head).
int32_t SenseBefore(const SegmentNode* prev, int a) {
  return prev ? prev->axisSense[I(a)] : gLastAxisDir[I(a)].load(std::memory_order_relaxed);
}

double Length(const AxisTable& d) {
  double s = 0;
  for (double v : d) s += v * v;
  return std::sqrt(s);
}

// An axis without travel keeps its 0 (and its sign) without a division: a
// line moves two or three of the five axes.
AxisTable UnitOf(const AxisTable& d, double length) {
  AxisTable u{};
  if (length > 0) {
    for (int a = 0; a < AXIS_MAX; ++a) u[I(a)] = d[I(a)] == 0 ? d[I(a)] : d[I(a)] / length;
  }
  return u;
}

// Lowers speed to |limit / component| when the axis would exceed its limit.
double CapAxis(double speed, double limit, double component) {
  if (component != 0 && std::fabs(speed * component) > limit) return std::fabs(limit / component);
  return speed;
}

int LimitParamOf(int axis, double travel) {
  switch (axis) {
    case 0: return PARAM_LIMIT_X;
    case 1: return PARAM_LIMIT_Y;
    case 2: return travel > 0 ? PARAM_LIMIT_Z_UP : PARAM_LIMIT_Z_DOWN;
    case 3: return PARAM_LIMIT_AXIS4;
    default: return PARAM_LIMIT_AXIS5;
  }
}

// The per-axis speed limits of a line along dir, in the order Z, X, Y, 4th,
// 5th; only axes that the travel moves count. Written out axis by axis
// (LimitParamOf's choices): as a loop over an order table it cost a line a
// hundred instructions.
double LimitByAxes(double speed, const AxisTable& travel, const AxisTable& dir) {
  if (travel[2] != 0) speed = CapAxis(speed, Param_Get(travel[2] > 0 ? PARAM_LIMIT_Z_UP : PARAM_LIMIT_Z_DOWN), dir[2]);
  if (travel[0] != 0) speed = CapAxis(speed, Param_Get(PARAM_LIMIT_X), dir[0]);
  if (travel[1] != 0) speed = CapAxis(speed, Param_Get(PARAM_LIMIT_Y), dir[1]);
  if (travel[3] != 0) speed = CapAxis(speed, Param_Get(PARAM_LIMIT_AXIS4), dir[3]);
  if (travel[4] != 0) speed = CapAxis(speed, Param_Get(PARAM_LIMIT_AXIS5), dir[4]);
  return speed;
}

// Machine order from plane order over all five entries (absent axes hold 0).
AxisTable ToMachine(const std::array<double, AXIS_MAX>& planeOrder, int32_t plane) {
  AxisTable m{};
  for (int k = 0; k < AXIS_MAX; ++k) m[I(Geo_PlaneAxis(plane, k))] = planeOrder[I(k)];
  return m;
}

// ---- lines ------------------------------------------------------------------

// The take-up node in front of node when its direction differs from prev's
// on an axis with backlash on. 0, or 8 when no node is free.
StepResult InsertTakeUp(const PlanPara& pp, SegmentNode* node, const SegmentNode* prev, double targetBeforeLimits) {
  AxisTable travel{};
  Pulses p{};
  for (int a = 0; a < AXIS_MAX; ++a) {
    // The direction first: most nodes keep it on every axis, and the
    // parameter's conversion cost more than the rest of the loop.
    if (node->axisSense[I(a)] == SenseBefore(prev, a) || Param_Int(PARAM_BACKLASH_ON + a) != 1) continue;
    double amount = Param_Get(PARAM_BACKLASH + a);
    double t = node->axisSense[I(a)] == 1 ? amount : -amount;
    if (!Plan_PulsesFit(t, pp.pulsesPerUnit[I(a)])) continue;  // a nonsense amount takes up nothing
    p[I(a)] = ToPulses(t, pp.pulsesPerUnit[I(a)]);
    // The card moves whole pulses: 0.0204 at 1000 pulses per unit takes up 0.020.
    travel[I(a)] = FromPulses(p[I(a)], pp.pulsesPerUnit[I(a)]);
  }
  int64_t count = 0;
  int dom = Dominant(p, count);
  if (count == 0) return STEP_DONE;

  SegmentNode* bl = SegQueue_InsertBefore(node);
  if (!bl) return Refuse(node->block, "no free segment node for a backlash take-up");
  bl->backlash = 1;
  bl->block = node->block;
  bl->kindFlags = SegKind_WithAxis(SEG_KIND_LINE | SEG_KIND_FEED, dom);
  bl->feed = node->feed;
  bl->steps = static_cast<int32_t>(count);
  for (int a = 0; a < AXIS_MAX; ++a) {
    bl->delta[I(a)] = travel[I(a)];
    bl->start[I(a)] = node->start[I(a)];
    bl->axisSense[I(a)] = SenseBefore(prev, a);
  }
  double speed = Param_Get(PARAM_BACKLASH_SPEED);
  bl->targetSpeed = speed >= pp.minSpeed ? speed : targetBeforeLimits;
  bl->length = Length(travel);
  AxisTable dir = UnitOf(travel, bl->length);
  std::copy(dir.begin(), dir.end(), bl->dirStart.begin());
  std::copy(dir.begin(), dir.end(), bl->dirEnd.begin());
  bl->targetSpeed = LimitByAxes(bl->targetSpeed, travel, dir);
  // accel stays 0: the take-up runs at one speed without ramps.
  return STEP_DONE;
}

// A rapid's acceleration: parameter 282, lowered so that no moving axis
// exceeds its own limit along the line (parameter 285 + axis).
double RapidAccel(double accel, const Pulses& p, const AxisTable& dir) {
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (p[I(a)] != 0) accel = CapAxis(accel, Param_Get(PARAM_RAPID_AXIS_ACCEL + a), dir[I(a)]);
  }
  return accel;
}

// ---- arcs -------------------------------------------------------------------

struct ArcMove {
  int32_t plane = 0;
  int32_t dir = 0;
  int axis[AXIS_MAX]{};  // machine axis of plane-order position k
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double r0 = 0;  // hypot(x0, y0)
  std::array<double, 3> others{};
  double feed = 0;
  const BlockState* block = nullptr;
};

// The zero arc: the plane axes do not move; the other axes' whole pulses go
// as one feed line, everything else into the remainder.
StepResult ZeroArc(const PlanPara& pp, AxisTable& start, const ArcMove& m) {
  Pulses p{};
  AxisTable travel{};
  for (int k = 2; k < AXIS_MAX; ++k) {
    int a = m.axis[k];
    p[I(a)] = ToPulses(m.others[I(k - 2)], pp.pulsesPerUnit[I(a)]);
    travel[I(a)] = FromPulses(p[I(a)], pp.pulsesPerUnit[I(a)]);
  }
  // The lowest plane-order axis among those with the most pulses leads.
  int64_t count = 0;
  int lead = 0;
  for (int k = 2; k < AXIS_MAX; ++k) {
    int64_t c = std::llabs(p[I(m.axis[k])]);
    if (c > count) {
      count = c;
      lead = m.axis[k];
    }
  }
  const AxisTable queued = travel;
  if (count > 0) {
    if (StepResult r = Plan_EnqueueLine(1, start, travel, static_cast<int32_t>(count), lead, m.feed, m.feed, *m.block);
        r != STEP_DONE) {
      return r;
    }
  }
  gPlanResidual[I(m.axis[0])] += m.x1 - m.x0;
  gPlanResidual[I(m.axis[1])] += m.y1 - m.y0;
  for (int k = 2; k < AXIS_MAX; ++k) gPlanResidual[I(m.axis[k])] += m.others[I(k - 2)] - queued[I(m.axis[k])];
  return STEP_DONE;
}

// Chord tolerance: parameter 74, never below one pulse of the coarser plane
// axis (a tolerance of 0 would make the step angle 0 and the chord walk
// endless).
double ChordTolerance(const PlanPara& pp, const ArcMove& m) {
  double tol = Param_Get(PARAM_CHORD_TOLERANCE);
  double u = std::min(pp.pulsesPerUnit[I(m.axis[0])], pp.pulsesPerUnit[I(m.axis[1])]);
  double onePulse = u > 0 ? 1.0 / u : 1.0;
  if (!(tol > 0) && !gChordToleranceNoted) {
    gChordToleranceNoted = true;
    std::printf("planner: line %d: chord tolerance (parameter 74) %g is not positive; using one pulse (%g)\n",
                m.block->line, tol, onePulse);
    std::fflush(stdout);
  }
  return tol >= onePulse ? tol : onePulse;
}

StepResult ArcChords(const PlanPara& pp, AxisTable& start, const ArcMove& m) {
  const double r = m.r0;
  const double a0 = Geo_AngleDeg(m.x0, m.y0);
  const double sweep = Geo_SweepDeg(m.x0, m.y0, m.x1, m.y1, m.dir);

  double speed = m.feed;
  if (r > 0) {
    double A = pp.arcAccel > kTiny ? pp.arcAccel : pp.nodeAccel;
    if (A > 0) speed = std::min(speed, std::sqrt(A * r) * 60.0);
    if (pp.arcSpeedFactor > kTiny) speed = std::min(speed, pp.arcSpeedFactor * std::sqrt(r / 5.0));
  }

  // Angle of a chord whose sagitta is the tolerance: acos(1 - tol / r) * 2,
  // written with asin so that a tolerance far below the radius keeps its
  // digits (1 - 1e-12 would round the angle to nothing).
  const double tol = ChordTolerance(pp, m);
  const double step = tol > 2 * r ? sweep : 4.0 * std::asin(std::sqrt(tol / (2 * r))) * kRadToDeg;

  std::array<double, AXIS_MAX> P{m.x0, m.y0, 0, 0, 0};  // plane order, relative to the centre
  for (double t = step; t < sweep; t += step) {
    const double ang = (m.dir == ARC_CW ? a0 - t : a0 + t) * kDegToRad;
    std::array<double, AXIS_MAX> d{r * std::cos(ang) - P[0], r * std::sin(ang) - P[1], 0, 0, 0};
    for (int k = 2; k < AXIS_MAX; ++k) d[I(k)] = m.others[I(k - 2)] * t / sweep - P[I(k)];
    int64_t count = 0;
    int lead = 0;
    for (int k = 0; k < AXIS_MAX; ++k) {
      double ppu = pp.pulsesPerUnit[I(m.axis[k])];
      int64_t p = ToPulses(d[I(k)], ppu);
      d[I(k)] = FromPulses(p, ppu);
      if (std::llabs(p) > count) {
        count = std::llabs(p);
        lead = m.axis[k];
      }
    }
    if (count == 0) continue;
    AxisTable dm = ToMachine(d, m.plane);
    if (StepResult res = Plan_EnqueueLine(1, start, dm, static_cast<int32_t>(count), lead, speed, m.feed, *m.block);
        res != 0) {
      return res;
    }
    for (int a = 0; a < AXIS_MAX; ++a) start[I(a)] += dm[I(a)];
    for (int k = 0; k < AXIS_MAX; ++k) P[I(k)] += d[I(k)];
  }

  // The last chord ends exactly at the programmed end; its sub-pulse rest
  // is carried like a line's.
  std::array<double, AXIS_MAX> d{m.x1 - P[0], m.y1 - P[1], 0, 0, 0};
  for (int k = 2; k < AXIS_MAX; ++k) d[I(k)] = m.others[I(k - 2)] - P[I(k)];
  AxisTable dm = ToMachine(d, m.plane);
  Pulses p{};
  for (int a = 0; a < AXIS_MAX; ++a) {
    double ppu = pp.pulsesPerUnit[I(a)];
    p[I(a)] = ToPulses(dm[I(a)], ppu);
    double snapped = FromPulses(p[I(a)], ppu);
    gPlanResidual[I(a)] += dm[I(a)] - snapped;
    dm[I(a)] = snapped;
  }
  int64_t count = 0;
  int lead = Dominant(p, count);
  if (count == 0) return STEP_DONE;
  StepResult res = Plan_EnqueueLine(1, start, dm, static_cast<int32_t>(count), lead, speed, m.feed, *m.block);
  if (res == 0) {
    for (int a = 0; a < AXIS_MAX; ++a) start[I(a)] += dm[I(a)];
  }
  return res;
}

// The speed limits of a native arc, applied when the node is filled: the
// arc's acceleration and speed factor, then each axis's own limit along the
// largest tangent component the arc reaches. On the circle the tangent at
// (x, y) is (-y, x) / r, so the first plane axis moves fastest where |y| is
// largest and the second where |x| is; the bounding box gives both.
// The arc's bounding box relative to its start (Geo_ArcBoundingBox).
struct ArcBox {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

double NativeArcSpeed(const PlanPara& pp, const SegmentNode& n, const ArcMove& m, const ArcBox& box) {
  double speed = n.feed;
  const double A = pp.arcAccel > kTiny ? pp.arcAccel : pp.polylineacc;
  if (A > 0) speed = std::min(speed, std::sqrt(n.radius * A) * 60.0);
  if (pp.arcSpeedFactor > kTiny) speed = std::min(speed, pp.arcSpeedFactor * std::sqrt(n.radius / 5.0));
  if (!(n.radius > 0)) return speed;

  const double maxAbsX = std::max(std::fabs(n.delta[0] + box.minX), std::fabs(n.delta[0] + box.maxX));
  const double maxAbsY = std::max(std::fabs(n.delta[1] + box.minY), std::fabs(n.delta[1] + box.maxY));
  auto planeLimit = [](int axis) {
    // Z in the plane moves both ways along the arc.
    return axis == 2 ? std::min(Param_Get(PARAM_LIMIT_Z_UP), Param_Get(PARAM_LIMIT_Z_DOWN))
                     : Param_Get(LimitParamOf(axis, 1.0));
  };
  speed = CapAxis(speed, planeLimit(m.axis[0]), maxAbsY / n.radius);
  speed = CapAxis(speed, planeLimit(m.axis[1]), maxAbsX / n.radius);
  for (int k = 2; k < AXIS_MAX; ++k) {
    double travel = n.delta[I(k + 2)];
    if (travel != 0 && n.length > 0) {
      speed = CapAxis(speed, Param_Get(LimitParamOf(m.axis[k], travel)), travel / n.length);
    }
  }
  return speed;
}

// An arc's axisSense is the direction each axis last moved in, so that the
// backlash test of the next line judges against it. A plane axis follows the
// tangent at the end; where the end lies on that axis's extreme (tangent
// component 0) the axis was moving toward it: counter-clockwise from (0, -10)
// to (10, 0), X ends at its maximum, having moved +X. Other axes as a line's.
void ArcEndSense(SegmentNode& n, const ArcMove& m, const SegmentNode* prev) {
  const double x1 = n.delta[2], y1 = n.delta[3];
  const double vx = m.dir == ARC_CCW ? -y1 : y1;
  const double vy = m.dir == ARC_CCW ? x1 : -x1;
  for (int a = 0; a < AXIS_MAX; ++a) n.axisSense[I(a)] = SenseBefore(prev, a);
  n.axisSense[I(m.axis[0])] = vx != 0 ? (vx > 0 ? 1 : 0) : (x1 > 0 ? 1 : 0);
  n.axisSense[I(m.axis[1])] = vy != 0 ? (vy > 0 ? 1 : 0) : (y1 > 0 ? 1 : 0);
  for (int k = 2; k < AXIS_MAX; ++k) {
    double t = n.delta[I(k + 2)];
    if (t != 0) n.axisSense[I(m.axis[k])] = t > 0 ? 1 : 0;
  }
}

// The angle of the last native arc's end, kept for the next arc's start: a
// helix or a circle in parts goes on about the same centre from where the
// last arc ended, and the atan2 costs an arc about sixty instructions. The
// point is compared bit for bit (atan2 tells -0 from +0); per thread, as the
// planner may run on more than one.
struct EndAngleMemo {
  uint64_t x = 0, y = 0;
  double deg = 0;
  bool valid = false;
};
thread_local EndAngleMemo tEndAngle;

double StartAngleDeg(double x, double y) {
  const EndAngleMemo& e = tEndAngle;
  if (e.valid && e.x == std::bit_cast<uint64_t>(x) && e.y == std::bit_cast<uint64_t>(y)) return e.deg;
  return Geo_AngleDeg(x, y);
}

double EndAngleDeg(double x, double y) {
  const double deg = Geo_AngleDeg(x, y);
  tEndAngle = EndAngleMemo{std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(y), deg, true};
  return deg;
}

// The last native arc's end in pulses and its radius: the octant count of
// an arc that goes on from there (same pulse rate) needs no hypot of its own
// (hypot is the same whatever the order and signs of its arguments).
struct EndRadiusMemo {
  int32_t X = 0, Y = 0;
  double u = 0, r = 0;
  bool valid = false;
};
thread_local EndRadiusMemo tEndRadius;

StepResult ArcNative(const PlanPara& pp, AxisTable& start, const ArcMove& m) {
  const double u = pp.pulsesPerUnit[I(m.axis[0])];
  int32_t X0 = RoundHalfAwayI32(u * m.x0), Y0 = RoundHalfAwayI32(u * m.y0);
  int32_t X1 = RoundHalfAwayI32(u * m.x1), Y1 = RoundHalfAwayI32(u * m.y1);

  int32_t steps = 0;
  double radius = 0;  // of the pulse-snapped start, as the octant count measured it
  bool zero = X0 == X1 && Y0 == Y1 && Geo_SweepDeg(m.x0, m.y0, m.x1, m.y1, m.dir) < 180.0;
  if (!zero) {
    const EndRadiusMemo& e = tEndRadius;
    if (e.valid && e.X == X0 && e.Y == Y0 && e.u == u) {
      radius = e.r;
      Geo_ArcOctantStepsOfRadius(X0, Y0, X1, Y1, u, m.dir, radius, steps);
    } else {
      Geo_ArcOctantSteps(X0, Y0, X1, Y1, u, m.dir, steps, radius);
    }
    zero = steps == 0;
  }
  if (zero) return ZeroArc(pp, start, m);

  if (Plan_SkipBeforeStartLine()) return STEP_DONE;
  SegmentNode* n = nullptr;
  if (StepResult r = SegQueue_AppendWhenRoom(*m.block, n); r != STEP_DONE) return r;
  if (!n) return Refuse(*m.block, "no free segment node");

  n->steps = steps;
  n->accel = pp.nodeAccel;
  n->kindFlags = SegKind_WithAxis(m.dir == ARC_CCW ? SEG_KIND_ARC_CCW : 0, m.plane);
  n->feed = m.feed;
  n->start = start;
  n->delta[0] = X0 / u;
  n->delta[1] = Y0 / u;
  n->delta[2] = X1 / u;
  n->delta[3] = Y1 / u;
  for (int k = 2; k < AXIS_MAX; ++k) {
    double ppu = pp.pulsesPerUnit[I(m.axis[k])];
    n->delta[I(k + 2)] = FromPulses(ToPulses(m.others[I(k - 2)], ppu), ppu);
  }
  // What the card will not move: the pulse snap of both ends (and the move
  // of the end onto the start circle), and the other axes' sub-pulse rest.
  gPlanResidual[I(m.axis[0])] += (m.x1 - n->delta[2]) - (m.x0 - n->delta[0]);
  gPlanResidual[I(m.axis[1])] += (m.y1 - n->delta[3]) - (m.y0 - n->delta[1]);
  for (int k = 2; k < AXIS_MAX; ++k) gPlanResidual[I(m.axis[k])] += m.others[I(k - 2)] - n->delta[I(k + 2)];

  // The angles of both ends serve the sweep and the bounding box; the
  // radius is hypot(delta[0], delta[1]), which the octant count measured.
  const GeoArc arc{n->delta[0], n->delta[1], n->delta[2], n->delta[3], StartAngleDeg(n->delta[0], n->delta[1]),
                   EndAngleDeg(n->delta[2], n->delta[3])};
  n->sweep = Geo_ArcSweepDeg(arc, m.dir) * kDegToRad;
  n->radius = radius;
  n->arcLength = n->radius * n->sweep;
  double len2 = n->arcLength * n->arcLength;
  for (int k = 2; k < AXIS_MAX; ++k) len2 += n->delta[I(k + 2)] * n->delta[I(k + 2)];
  n->length = std::sqrt(len2);
  ArcBox box;
  Geo_ArcBoundingBoxOf(arc, n->radius, m.dir, box.minX, box.maxX, box.minY, box.maxY);
  n->targetSpeed = NativeArcSpeed(pp, *n, m, box);
  ArcEndSense(*n, m, n->prev.load(std::memory_order_acquire));

  if (!InAuxRun()) {
    const int p0 = m.axis[0], p1 = m.axis[1];
    TakeExtent(p0, start[I(p0)] + box.minX);
    TakeExtent(p0, start[I(p0)] + box.maxX);
    TakeExtent(p1, start[I(p1)] + box.minY);
    TakeExtent(p1, start[I(p1)] + box.maxY);
    for (int k = 2; k < AXIS_MAX; ++k) TakeExtent(m.axis[k], start[I(m.axis[k])] + m.others[I(k - 2)]);
  }

  // Tangents per unit angle: the plane part is the radius turned by 90
  // degrees times the radius, the other axes travel / sweep.
  auto tangent = [&](double x, double y, AxisTable& out) {
    out = {x * n->radius, y * n->radius, 0, 0, 0};
    for (int k = 2; k < AXIS_MAX; ++k) out[I(k)] = n->sweep > 0 ? n->delta[I(k + 2)] / n->sweep : 0;
    out = UnitOf(out, Length(out));
  };
  // The start's radius vector is as long as the radius (hypot is the same
  // whatever the order and signs of its arguments): Geo_PerpDir without its
  // own hypot.
  double sx = m.dir == 0 ? n->delta[1] : -n->delta[1], sy = m.dir == 0 ? -n->delta[0] : n->delta[0];
  if (n->radius > 0) {
    sx /= n->radius;
    sy /= n->radius;
  }
  // Geo_PerpDir of the end, keeping its length: hypot(X1 / u, Y1 / u), the
  // radius the octant count of an arc going on from here measures.
  double ex = m.dir == 0 ? n->delta[3] : -n->delta[3], ey = m.dir == 0 ? -n->delta[2] : n->delta[2];
  const double endRadius = std::hypot(ex, ey);
  if (endRadius > 0) {
    ex /= endRadius;
    ey /= endRadius;
  }
  tEndRadius = EndRadiusMemo{X1, Y1, u, endRadius, true};
  AxisTable ts, te;
  tangent(sx, sy, ts);
  tangent(ex, ey, te);
  std::copy(ts.begin(), ts.end(), n->dirStart.begin());
  std::copy(te.begin(), te.end(), n->dirEnd.begin());

  Plan_Advance(0);
  return STEP_DONE;
}

}  // namespace

StepResult Plan_EnqueuePulseLine(int32_t motion, const AxisTable& start, AxisTable& delta,
                                 const std::array<int64_t, AXIS_MAX>& pulses, int32_t steps, int32_t dominantAxis,
                                 double targetSpeed, double feed, const BlockState& block) {
  const PlanPara& pp = PlanPara_Current();
  Pulses p = pulses;
  const bool feedMove = (motion & 1) != 0;

  // Tapping: the spindle axis follows Z at the tapping speed's ratio.
  bool tapping = feedMove && gSpindleTapMode.load(std::memory_order_acquire) == 1 &&
                 Param_Int(PARAM_SPINDLE_MODE) == 1;
  const int s = gSpindleAxis.load(std::memory_order_relaxed);
  if (tapping && !(targetSpeed > 0)) {
    std::printf("planner: line %d: tapping move at speed %g: spindle not coupled\n", block.line, targetSpeed);
    std::fflush(stdout);
    tapping = false;
  }
  if (tapping && s >= 0 && s < AXIS_MAX) {
    double sigma = SysVar_Get(SYSVAR_TAP_REVERSED) == 0 ? 1.0 : -1.0;
    double ds = sigma * delta[2] * gSpindleTapSpeed.load(std::memory_order_acquire) / targetSpeed;
    if (!Plan_PulsesFit(ds, pp.pulsesPerUnit[I(s)])) return Refuse(block, "tapping spindle travel beyond 32-bit pulses");
    delta[I(s)] = ds;
    p[I(s)] = ToPulses(ds, pp.pulsesPerUnit[I(s)]);
    int64_t ps = std::llabs(p[I(s)]);
    if (ps > steps) steps = static_cast<int32_t>(ps);
  } else {
    tapping = false;
  }

  if (Plan_SkipBeforeStartLine()) return STEP_DONE;
  SegmentNode* node = nullptr;
  if (StepResult r = SegQueue_AppendWhenRoom(block, node); r != STEP_DONE) return r;
  if (!node) return Refuse(block, "no free segment node");
  SegmentNode* prev = node->prev.load(std::memory_order_acquire);

  node->accel = pp.nodeAccel;
  node->kindFlags = SegKind_WithAxis(SEG_KIND_LINE | (feedMove ? SEG_KIND_FEED : 0), dominantAxis);
  node->specialFlags = static_cast<uint8_t>(node->specialFlags & ~(SEG_SPECIAL | SEG_WINDOW_BREAK));
  node->feed = feed;
  node->steps = steps;
  const bool extents = feedMove && !InAuxRun();
  // Whether an axis turns against the node before: only then can a backlash
  // take-up be due (InsertTakeUp finds nothing to take up otherwise).
  bool turns = false;
  for (int a = 0; a < AXIS_MAX; ++a) {
    node->delta[I(a)] = delta[I(a)];
    node->start[I(a)] = start[I(a)];
    const int32_t before = SenseBefore(prev, a);
    const int32_t sense = p[I(a)] >= 1 ? 1 : p[I(a)] < 0 ? 0 : before;
    node->axisSense[I(a)] = sense;
    turns = turns || sense != before;
    if (extents) TakeExtent(a, start[I(a)] + delta[I(a)]);
  }

  if (IsPreview()) {
    if (const auto draw = sDrawSegmentHook.load(); draw != nullptr) draw(node);
    SegQueue_Remove(node);
    return STEP_DONE;
  }

  node->length = Length(delta);
  const AxisTable dir = UnitOf(delta, node->length);
  std::copy(dir.begin(), dir.end(), node->dirStart.begin());
  std::copy(dir.begin(), dir.end(), node->dirEnd.begin());

  double target = targetSpeed;
  if (tapping) {
    // The path speed counts the axes other than the spindle.
    double sum = 0;
    for (int a = 0; a < AXIS_MAX; ++a) sum += a == s ? 0.0 : std::fabs(dir[I(a)]);
    if (sum > 0) target /= sum;
  }
  node->targetSpeed = LimitByAxes(target, delta, dir);

  // The head of the queue is judged against gLastAxisDir, which InsertTakeUp
  // reads again: it always looks.
  if (turns || prev == nullptr) {
    if (StepResult r = InsertTakeUp(pp, node, prev, target); r != STEP_DONE) return r;
  }

  if (!feedMove) {
    // Read once (Param_Int is its truncation).
    const double rapidAccel = Param_Get(PARAM_RAPID_ACCEL);
    if (Conv_TruncI32(rapidAccel) != 0 && std::isfinite(rapidAccel)) node->accel = RapidAccel(rapidAccel, p, dir);
  }

  Plan_Advance(0);
  return STEP_DONE;
}

void Plan_SetScreenHooks(const PlanScreenHooks& hooks) { sDrawSegmentHook = hooks.drawSegment; }

bool Plan_SkipBeforeStartLine() {
  int64_t counter = gIndexRun != 0 ? gLineCount : gDisplayLine.load();
  return counter < int64_t{gStartLine.load(std::memory_order_acquire)} - 1;
}

void Plan_ResetRunNotes() { gChordToleranceNoted = false; }

StepResult Plan_EnqueueLine(int32_t motion, const AxisTable& start, AxisTable& delta, int32_t steps,
                         int32_t dominantAxis, double targetSpeed, double feed, const BlockState& block) {
  const PlanPara& pp = PlanPara_Current();
  if (!AllFinite(start) || !AllFinite(delta) || !std::isfinite(targetSpeed) || !std::isfinite(feed)) {
    return Refuse(block, "line with a non-finite position, travel or speed");
  }
  if (steps < 0 || dominantAxis < 0 || dominantAxis >= AXIS_MAX) {
    return Refuse(block, "line with a negative step count or no dominant axis");
  }
  Pulses p;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Plan_PulsesFit(delta[I(a)], pp.pulsesPerUnit[I(a)])) return Refuse(block, "line travel beyond 32-bit pulses");
    p[I(a)] = ToPulses(delta[I(a)], pp.pulsesPerUnit[I(a)]);
  }
  return Plan_EnqueuePulseLine(motion, start, delta, p, steps, dominantAxis, targetSpeed, feed, block);
}

StepResult Plan_EnqueueArc(AxisTable& start, double x0, double y0, double x1, double y1,
                        const std::array<double, 3>& others, int32_t plane, int32_t direction, double feed,
                        const BlockState& block, int32_t chordMode) {
  if (!Geo_PlaneValid(plane)) return StepError(ERR_BAD_PLANE);
  const PlanPara& pp = PlanPara_Current();
  const double r0 = std::hypot(x0, y0), r1 = std::hypot(x1, y1);
  const std::array<double, 5> ends{x0, y0, x1, y1, feed};
  if (!AllFinite(start) || !AllFinite(ends) || !AllFinite(others)) {
    return Refuse(block, "arc with a non-finite position, centre or feed");
  }
  const double u0 = pp.pulsesPerUnit[I(Geo_PlaneAxis(plane, 0))], u1 = pp.pulsesPerUnit[I(Geo_PlaneAxis(plane, 1))];
  // Every chord and both ends lie within the radius of the centre.
  bool fits = Plan_PulsesFit(r0, u0) && Plan_PulsesFit(r0, u1) && Plan_PulsesFit(r1, u0) && Plan_PulsesFit(r1, u1);
  for (int k = 2; k < AXIS_MAX; ++k) {
    fits = fits && Plan_PulsesFit(others[I(k - 2)], pp.pulsesPerUnit[I(Geo_PlaneAxis(plane, k))]);
  }
  if (!fits) return Refuse(block, "arc beyond 32-bit pulses");
  return Plan_EnqueueArcOfRadii(start, x0, y0, x1, y1, r0, r1, others, plane, direction, feed, block, chordMode);
}

StepResult Plan_EnqueueArcOfRadii(AxisTable& start, double x0, double y0, double x1, double y1, double r0,
                                  double /*r1*/, const std::array<double, 3>& others, int32_t plane,
                                  int32_t direction, double feed, const BlockState& block, int32_t chordMode) {
  if (!Geo_PlaneValid(plane)) return StepError(ERR_BAD_PLANE);
  const PlanPara& pp = PlanPara_Current();

  ArcMove m;
  m.plane = plane;
  m.dir = direction & 1;
  for (int k = 0; k < AXIS_MAX; ++k) m.axis[k] = Geo_PlaneAxis(plane, k);
  m.x0 = x0;
  m.y0 = y0;
  m.x1 = x1;
  m.y1 = y1;
  m.r0 = r0;
  m.others = others;
  m.feed = feed;
  m.block = &block;

  const double u0 = pp.pulsesPerUnit[I(m.axis[0])], u1 = pp.pulsesPerUnit[I(m.axis[1])];
  const bool chords = chordMode == 1 || u0 != u1 || IsPreview();
  return chords ? ArcChords(pp, start, m) : ArcNative(pp, start, m);
}

bool Plan_DirectRapidTakeUp(std::array<int64_t, AXIS_MAX>& pulses, const PlanPara& pp) {
  auto lock = SegQueue_Lock();
  SegmentNode* tail = SegQueue_Tail();
  std::array<int64_t, AXIS_MAX> grown = pulses;
  std::array<bool, AXIS_MAX> flipped{};
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (grown[I(a)] == 0 || Param_Int(PARAM_BACKLASH_ON + a) != 1) continue;
    int32_t want = grown[I(a)] > 0 ? 1 : 0;
    int32_t have = tail ? tail->axisSense[I(a)] : gLastAxisDir[I(a)].load(std::memory_order_relaxed);
    if (want == have) continue;
    int64_t b = RoundHalfAway(Param_Get(PARAM_BACKLASH + a) * pp.pulsesPerUnit[I(a)]);
    if (std::llabs(b) > INT32_MAX) return false;
    grown[I(a)] += want ? b : -b;
    flipped[I(a)] = true;
  }
  for (int64_t g : grown) {
    if (g > INT32_MAX || g < -INT32_MAX) return false;
  }
  pulses = grown;
  if (tail) {
    for (int a = 0; a < AXIS_MAX; ++a) {
      if (flipped[I(a)]) tail->axisSense[I(a)] = pulses[I(a)] > 0 ? 1 : 0;
    }
  }
  return true;
}

void Plan_HoldTailForDirectRapid(double feed) {
  auto lock = SegQueue_Lock();
  SegmentNode* tail = SegQueue_Tail();
  if (!tail) return;
  tail->waitFlags = static_cast<uint8_t>((tail->waitFlags & ~SEG_WAIT_NIBBLE_MASK) | SEG_WAIT_IDLE);
  tail->feed = feed;
}
