// Tool-centre-point transforms of the rotary structures and the walk of a
// line in tool space (see rtcp_transform.h); the arms are in rtcp_arms.cpp.
#include "planner/rtcp_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "planner/geometry.h"
#include "planner/rtcp_arms.h"
#include "planner/seg_plan.h"
#include "platform/convert.h"

double gRtcpWalked = 0;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxPulses = 2147483647.0;  // a node's step count is an int32

RtcpVec Add(const RtcpVec& a, const RtcpVec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
RtcpVec Sub(const RtcpVec& a, const RtcpVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// What one line needs besides gRtcp, taken once when it starts.
struct LineContext {
  int axisCount = 0;
  std::array<double, AXIS_MAX> ppu{};
  std::array<double, AXIS_MAX> offsets{};  // machine = program + offsets
  double speedCap = 0;                     // max(F, parameter 63)
};
LineContext gLine;  // program-run thread only

int AxisCount() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

// The four offset tables after the block's offset steps, summed per axis.
std::array<double, AXIS_MAX> BlockOffsets(const BlockState& s, int axisCount) {
  std::array<double, AXIS_MAX> off{};
  for (int a = 0; a < axisCount; ++a) {
    size_t i = static_cast<size_t>(a);
    off[i] = s.workOffsetNow[i] + s.toolLenOffsetNow[i] + s.toolOffsetNow[i] + s.localShiftNow[i];
  }
  return off;
}

// Item points are in the plane's axis order; the walk works in X..B.
std::array<double, AXIS_MAX> ToMachineOrder(const AxisTable& p, int32_t plane, int axisCount) {
  std::array<double, AXIS_MAX> m{};
  for (int k = 0; k < axisCount; ++k) m[static_cast<size_t>(Geo_PlaneAxis(plane, k))] = p[static_cast<size_t>(k)];
  return m;
}

double PoseAxis(const RtcpPose& p, int a) {
  switch (a) {
    case 0: return p.x;
    case 1: return p.y;
    case 2: return p.z;
    case 3: return p.a;
    default: return p.b;
  }
}

void SetPoseAxis(RtcpPose& p, int a, double v) {
  switch (a) {
    case 0: p.x = v; break;
    case 1: p.y = v; break;
    case 2: p.z = v; break;
    case 3: p.a = v; break;
    default: p.b = v; break;
  }
}

// Copies the line fields into gRtcp.pose; its active flag belongs to the
// mode switch and the rebuild.
void StorePose(RtcpPose& dst, const RtcpPose& src) {
  int32_t active = dst.active.load();
  dst = src;
  dst.active.store(active);
}

StepResult Fail(const CompSegment& item, const char* cause) {
  std::printf("rtcp: line %d: tool-centre-point move cannot be computed: %s\n", item.state.line, cause);
  return StepError(ERR_RTCP_NOT_COMPUTABLE);
}

// The transform succeeded with finite machine positions for X..B.
bool TransformOk(const RtcpAxisPos& r) {
  if (gRtcp.status != 0) return false;
  for (int a = 0; a < RTCP_WALKED; ++a) {
    if (!std::isfinite(r[static_cast<size_t>(a)])) return false;
  }
  return true;
}

// A-C turn about the A and B directions: those must be unit vectors (an
// unset (0,0,0) would scale the point by cos phi). Normalised in place.
bool NormaliseAxisDirs() {
  for (size_t r : {size_t{RTCP_A}, size_t{RTCP_B}}) {
    auto& d = gRtcp.axes[r].axisDir;
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(std::fabs(len - 1.0) <= RTCP_AXIS_DIR_TOLERANCE)) return false;
    for (double& c : d) c /= len;
  }
  return true;
}

// Differences from the walked axis positions to r: whole pulses on the axes
// the machine has, unquantised on the others. False when a difference does
// not fit a node.
bool Quantise(const RtcpAxisPos& r, RtcpStep& step, bool& moves) {
  moves = false;
  int64_t most = 0;
  step.lead = 0;
  for (int a = 0; a < RTCP_WALKED; ++a) {
    size_t i = static_cast<size_t>(a);
    double diff = r[i] - gRtcp.axes[i].axisPos;
    step.pulses[i] = 0;
    if (a < gLine.axisCount) {
      double pd = diff * gLine.ppu[i];
      if (!(std::fabs(pd) < kMaxPulses)) return false;
      int64_t p = RoundHalfAway(pd);
      step.pulses[i] = p;
      step.delta[i] = static_cast<double>(p) / gLine.ppu[i];
      int64_t mag = p < 0 ? -p : p;
      if (mag > most) {
        most = mag;
        step.lead = a;
      }
    } else {
      step.delta[i] = diff;
    }
  }
  moves = most >= 1;
  return true;
}

void Advance(const RtcpStep& step) {
  for (size_t a = 0; a < RTCP_WALKED; ++a) gRtcp.axes[a].axisPos += step.delta[a];
}

// Pickup: when the start pose's machine positions are a pulse or more from
// where the walk left the axes (switch-on on a structure with offsets, a
// parameter commit, an arc), one move there first.
StepResult Pickup(const CompSegment& item) {
  RtcpAxisPos r = Rtcp_Transform(gRtcp.startPose);
  if (!TransformOk(r)) return Fail(item, "start pose unreachable or not finite");
  RtcpStep step;
  bool moves = false;
  if (!Quantise(r, step, moves)) return Fail(item, "pickup move too long");
  if (moves) {
    std::printf("rtcp: line %d: pickup move of %lld pulses on axis %d to the start pose\n", item.state.line,
                static_cast<long long>(step.pulses[static_cast<size_t>(step.lead)]), step.lead);
    step.toolDistance = 0;  // queued at F
    StepResult res = Rtcp_QueueStep(item, step);
    if (res != 0) return res;
  }
  Advance(step);
  return STEP_DONE;
}

}  // namespace

RtcpFamily Rtcp_FamilyOf(int32_t machineType) {
  switch (machineType - RTCP_MACHINE_TYPE_BASE) {
    case 145: case 146: case 154: case 156: return RTCP_FAMILY_A;
    case 112: case 121: case 131: case 132: return RTCP_FAMILY_B;
    case 115: case 116: case 124: case 126: return RTCP_FAMILY_C;
    case 3: return RTCP_FAMILY_D;
    case 376: return RTCP_FAMILY_E;
    case 378: return RTCP_FAMILY_F;
    default: return RTCP_PASS_THROUGH;
  }
}

RtcpVec Rtcp_Turn(const RtcpVec& v, const RtcpVec& d, double phiDeg) {
  double co = std::cos(phiDeg * kRad);
  double si = std::sin(phiDeg * kRad);
  double m = (d[0] * v[0] + d[1] * v[1] + d[2] * v[2]) * (1 - co);
  return {v[0] * co + (d[2] * v[1] - d[1] * v[2]) * si + d[0] * m,
          v[1] * co + (d[0] * v[2] - d[2] * v[0]) * si + d[1] * m,
          v[2] * co + (d[1] * v[0] - d[0] * v[1]) * si + d[2] * m};
}

RtcpAxisPos Rtcp_Transform(const RtcpPose& pose) {
  gRtcp.status = 0;
  RtcpFamily family = pose.active.load(std::memory_order_relaxed) != 0 ? Rtcp_FamilyOf(gRtcp.machineType)
                                                                       : RTCP_PASS_THROUGH;
  const RtcpVec P{pose.x, pose.y, pose.z};
  const double L = pose.toolLength;
  const RtcpVec& ao = gRtcp.axes[RTCP_A].offset;
  const RtcpVec& ad = gRtcp.axes[RTCP_A].axisDir;
  const RtcpVec& bo = gRtcp.axes[RTCP_B].offset;
  const RtcpVec& bd = gRtcp.axes[RTCP_B].axisDir;
  RtcpAxisPos out{};
  switch (family) {
    case RTCP_PASS_THROUGH:
      return {pose.x, pose.y, pose.z + L, pose.a, pose.b, pose.c};
    case RTCP_FAMILY_A: {
      RtcpVec q = Rtcp_Turn(P, bd, pose.b);
      RtcpVec m = Sub(Rtcp_Turn(Add(ao, q), ad, pose.a), ao);
      return {m[0], m[1], m[2] + L, pose.a, pose.b, pose.c};
    }
    case RTCP_FAMILY_B: {
      RtcpVec w{bo[0], bo[1], bo[2] - L};
      RtcpVec q = Rtcp_Turn(w, bd, -pose.b);
      RtcpVec m = Add(P, Rtcp_Turn(Add(ao, q), ad, -pose.a));
      return {m[0], m[1], m[2], pose.a, pose.b, pose.c};
    }
    case RTCP_FAMILY_C: {
      RtcpVec h = Rtcp_Turn({ao[0], ao[1], ao[2] - L}, ad, -pose.a);
      RtcpVec m = Sub(Rtcp_Turn(P, bd, pose.b), h);
      return {m[0], m[1], m[2], pose.a, pose.b, pose.c};
    }
    case RTCP_FAMILY_D: gRtcp.status = Rtcp_ArmD(pose, out); break;
    case RTCP_FAMILY_E: gRtcp.status = Rtcp_ArmE(pose, out); break;
    case RTCP_FAMILY_F: gRtcp.status = Rtcp_ArmF(pose, out); break;
  }
  // An arm that cannot reach gives no joint angles: NaN, so that nothing can
  // use them by mistake.
  if (gRtcp.status != 0) out.fill(kNaN);
  return out;
}

void Rtcp_TransformCurrent() { (void)Rtcp_Transform(gRtcp.pose); }

StepResult Rtcp_QueueStep(const CompSegment& item, const RtcpStep& step) {
  AxisTable start{};
  AxisTable delta{};
  double len2 = 0;
  for (int a = 0; a < AXIS_MAX; ++a) {
    size_t i = static_cast<size_t>(a);
    start[i] = gRtcp.axes[i].axisPos + gLine.offsets[i];
    delta[i] = a < gLine.axisCount ? step.delta[i] : 0.0;
    len2 += delta[i] * delta[i];
  }
  // The node lasts as long as the tip needs for its tool distance at F.
  const double F = item.feed;
  double speed = F;
  if (step.toolDistance > 0) speed = std::min(F * std::sqrt(len2) / step.toolDistance, gLine.speedCap);
  int64_t lead = step.pulses[static_cast<size_t>(step.lead)];
  int32_t steps = static_cast<int32_t>(lead < 0 ? -lead : lead);
  return Plan_EnqueueLine(1, start, delta, steps, step.lead, speed, F, item.state);
}

StepResult Rtcp_StartLine(const CompSegment& item) {
  Rtcp_UseGeometry();
  if (!(gRtcp.step > 0) || !std::isfinite(gRtcp.step)) return Fail(item, "step length (parameter 31) not above 0");
  RtcpFamily family = Rtcp_FamilyOf(gRtcp.machineType);
  if (family == RTCP_FAMILY_A || family == RTCP_FAMILY_B || family == RTCP_FAMILY_C) {
    if (!NormaliseAxisDirs()) return Fail(item, "A or B axis direction is not a unit vector");
  }
  if (!Geo_PlaneValid(item.plane)) return StepError(ERR_BAD_PLANE);

  gLine.axisCount = AxisCount();
  const PlanPara& pp = PlanPara_Current();
  for (int a = 0; a < gLine.axisCount; ++a) {
    double u = pp.pulsesPerUnit[static_cast<size_t>(a)];
    if (!(u > 0) || !std::isfinite(u)) return Fail(item, "pulses per unit not above 0");
    gLine.ppu[static_cast<size_t>(a)] = u;
  }
  if (!(item.feed >= 0) || !std::isfinite(item.feed)) return Fail(item, "feed negative or not finite");
  gLine.offsets = BlockOffsets(item.state, gLine.axisCount);
  gLine.speedCap = std::max(item.feed, Param_Get(PARAM_RAPID_FEED));

  // The target in program coordinates; absent axes keep the pose's value.
  std::array<double, AXIS_MAX> endM = ToMachineOrder(item.end, item.plane, gLine.axisCount);
  RtcpPose start = gRtcp.pose;
  for (int a = 0; a < AXIS_MAX; ++a) {
    double target = a < gLine.axisCount ? endM[static_cast<size_t>(a)] - gLine.offsets[static_cast<size_t>(a)]
                                        : PoseAxis(start, a);
    start.dir[static_cast<size_t>(a)] = target - PoseAxis(start, a);
  }
  start.dir[5] = 0;
  start.feed = item.feed;
  RtcpPose line = Rtcp_NormaliseDirection(start);

  // Refuse before anything is queued when the end cannot be reached.
  if (!TransformOk(Rtcp_Transform(Rtcp_PoseAdd(start)))) return Fail(item, "end point unreachable or not finite");
  if (!std::isfinite(line.lineLength)) return Fail(item, "line length not finite");

  gRtcp.startPose = start;
  StorePose(gRtcp.pose, line);
  if (line.lineLength == 0) {
    gRtcpWalked = 0;
    return STEP_DONE;
  }
  double n = line.lineLength / gRtcp.step;
  if (!(n <= static_cast<double>(RTCP_MAX_STEPS))) return Fail(item, "more than 10^8 steps in one line");

  if (StepResult r = Pickup(item); r != STEP_DONE) return r;
  return Rtcp_InterpolateLine(item);
}

StepResult Rtcp_InterpolateLine(const CompSegment& item) {
  const RtcpPose& s = gRtcp.startPose;
  const double L = gRtcp.pose.lineLength;
  const double p31 = gRtcp.step;
  // Counted steps, not a sum compared with ==: the last step lands on L
  // exactly, whatever the rounding of k * p31.
  int64_t n = static_cast<int64_t>(std::ceil(L / p31));
  if (n < 1) n = 1;
  gRtcpWalked = 0;
  double handedOverAt = 0;
  RtcpPose pose = gRtcp.pose;
  for (int64_t k = 1; k <= n; ++k) {
    if (gStopRequest.load(std::memory_order_relaxed) == 1) return StepError(ALARM_STOPPED);
    double w = k == n ? L : std::min(static_cast<double>(k) * p31, L);
    double f = w / L;
    pose.x = s.x + s.dir[0] * f;
    pose.y = s.y + s.dir[1] * f;
    pose.z = s.z + s.dir[2] * f;
    pose.a = s.a + s.dir[3] * f;
    pose.b = s.b + s.dir[4] * f;
    pose.c = s.c + s.dir[5] * f;
    pose.toolLength = s.toolLength + s.toolLengthDelta * f;
    RtcpAxisPos r = Rtcp_Transform(pose);
    if (!TransformOk(r)) return Fail(item, "a point of the line is unreachable or not finite");
    RtcpStep step;
    bool moves = false;
    if (!Quantise(r, step, moves)) return Fail(item, "step too long for one node");
    gRtcpWalked = w;
    StorePose(gRtcp.pose, pose);
    if (moves) {
      step.toolDistance = w - handedOverAt;
      handedOverAt = w;
      if (StepResult res = Rtcp_QueueStep(item, step); res != 0) return res;
    }
    Advance(step);
  }
  return STEP_DONE;
}

void Rtcp_FollowArc(const CompSegment& item) {
  if (gRtcp.pose.active.load() == 0 || !Geo_PlaneValid(item.plane)) return;
  int count = AxisCount();
  const PlanPara& pp = PlanPara_Current();
  std::array<double, AXIS_MAX> s = ToMachineOrder(item.start, item.plane, count);
  std::array<double, AXIS_MAX> e = ToMachineOrder(item.end, item.plane, count);
  std::array<double, AXIS_MAX> off = BlockOffsets(item.state, count);
  for (int a = 0; a < count; ++a) {
    size_t i = static_cast<size_t>(a);
    double travel = e[i] - s[i];
    double u = pp.pulsesPerUnit[i];
    // The axes move in whole pulses; a sub-pulse remainder of the arc stays
    // with the ordinary path's residual.
    if (u > 0 && std::isfinite(u)) travel = static_cast<double>(RoundHalfAway(travel * u)) / u;
    gRtcp.axes[i].axisPos += travel;
    SetPoseAxis(gRtcp.pose, a, e[i] - off[i]);
  }
}
