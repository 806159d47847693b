// Move submission (see move_submit.h): each finished segment of a block goes
// into machine order, rotary axes the short way, travel rounded to whole
// pulses with the remainder carried in gPlanResidual, the two rapid options
// applied, and the result handed to the line and arc planners.
//
// Node access stays in the line planner (seg_plan.h): the compensation's
// segment kinds and the queue's kind bits share names, so this file never
// sees the queue's header.
#include "planner/move_submit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <array>

#include "core/control/positioning.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/motion/axis_regs.h"
#include "interp/cutcomp/cutcomp.h"
#include "planner/geometry.h"
#include "planner/rtcp_state.h"
#include "planner/rtcp_transform.h"
#include "planner/seg_plan.h"
#include "planner/special_segments.h"
#include "platform/convert.h"

namespace {

constexpr size_t I(int a) { return static_cast<size_t>(a); }
constexpr int kZ = 2;  // machine axis of the Z-split

using Pulses = std::array<int64_t, AXIS_MAX>;

int AxisCount() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

StepResult Refuse(const CompSegment& seg, const char* what) {
  std::printf("planner: line %d: %s; block not queued\n", seg.state.line, what);
  std::fflush(stdout);
  return StepError(ERR_NO_ROOM);
}

template <size_t N>
bool Finite(const std::array<double, N>& v) {
  for (double x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// Travel of a line in the segment's order; rotary axes take the short way
// (350 -> 10 is +20, 10 -> 350 is -20; exactly 180 stays).
AxisTable LineTravel(const CompSegment& seg, int axes) {
  AxisTable d{};
  for (int k = 0; k < axes; ++k) {
    double s = seg.start[I(k)], e = seg.end[I(k)];
    d[I(k)] = e - s;
    if (k >= 3 && gPlanRotary[I(k)].load(std::memory_order_relaxed) == 1) {
      if (d[I(k)] > 180.0) d[I(k)] = e - (s + 360.0);
      else if (d[I(k)] < -180.0) d[I(k)] = e - (s - 360.0);
    }
  }
  return d;
}

// Plain data without initialisers: Plan_SubmitMoves keeps one per segment of
// the block and fills only an arc's.
struct ArcEnds {
  double x0, y0, x1, y1;
  std::array<double, 3> others;
  double r0, r1;  // the radii of both ends, for the checks and the planner
};

// The last arc's end relative to its centre and its radius: a helix or a
// circle in parts goes on about the same centre from where the last arc
// ended, and the hypot costs an arc about twenty-five instructions. Equal
// coordinates give the same hypot whatever their zeros' signs. Per thread,
// as the planner may run on more than one.
struct LastArcEnd {
  double x = 0, y = 0, r = 0;
  bool valid = false;
};
thread_local LastArcEnd tLastArcEnd;

double StartRadius(double x, double y) {
  const LastArcEnd& e = tLastArcEnd;
  return e.valid && e.x == x && e.y == y ? e.r : std::hypot(x, y);
}

// Plane coordinates relative to the centre, in double precision: a float
// difference at 500 units is off by up to 3e-5, a position error the
// remainder would never see.
ArcEnds ArcEndsOf(const CompSegment& seg, int axes) {
  ArcEnds a{};
  a.x0 = seg.start[0] - seg.centre[0];
  a.y0 = seg.start[1] - seg.centre[1];
  a.x1 = seg.end[0] - seg.centre[0];
  a.y1 = seg.end[1] - seg.centre[1];
  for (int k = 2; k < axes; ++k) a.others[I(k - 2)] = seg.end[I(k)] - seg.start[I(k)];
  a.r0 = StartRadius(a.x0, a.y0);
  a.r1 = std::hypot(a.x1, a.y1);
  tLastArcEnd = LastArcEnd{a.x1, a.y1, a.r1, true};
  return a;
}

// Everything that could put a NaN or an overflowing pulse count into a node
// is refused before anything of the block is queued. A bad plane is left to
// its segment's turn (54 then, with the segments before it queued).
// An axis that moves without a pulse rate (its pulses per unit 0, from a
// damaged or unset setting): ERR_NO_PULSE_RATE + machine axis, whose
// message names the axis's parameter. 0 when every moving axis has one.
// d is the travel of a line (LineTravel), of finite ends.
StepResult MissingPulseRate(const CompSegment& seg, const PlanPara& pp, bool finite, const AxisTable& d, int axes) {
  if (!Geo_PlaneValid(seg.plane) || !finite) return STEP_DONE;
  for (int k = 0; k < axes; ++k) {
    const int m = Geo_PlaneAxis(seg.plane, k);
    // An arc moves both plane axes, a line the axes with travel.
    bool moves;
    if (seg.kind == COMP_KIND_LINE)
      moves = d[I(k)] != 0;
    else
      moves = k < 2 || seg.end[I(k)] != seg.start[I(k)];
    if (moves && !(pp.pulsesPerUnit[I(m)] > 0)) return StepError(ERR_NO_PULSE_RATE + m);
  }
  return STEP_DONE;
}

// a: ArcEndsOf an arc.
bool SegmentSound(const CompSegment& seg, const PlanPara& pp, bool finite, const AxisTable& d, const ArcEnds& a,
                  int axes) {
  if (!finite || !std::isfinite(seg.feed)) return false;
  if (seg.kind != COMP_KIND_LINE && seg.kind != COMP_KIND_ARC) return false;
  if (!Geo_PlaneValid(seg.plane)) return true;
  auto ppu = [&](int k) { return pp.pulsesPerUnit[I(Geo_PlaneAxis(seg.plane, k))]; };
  if (seg.kind == COMP_KIND_LINE) {
    for (int k = 0; k < axes; ++k) {
      double carried = d[I(k)] + gPlanResidual[I(Geo_PlaneAxis(seg.plane, k))];
      if (!Plan_PulsesFit(carried, ppu(k))) return false;
    }
    return true;
  }
  if (!Finite(seg.centre)) return false;
  if (!std::isfinite(a.r0) || !std::isfinite(a.r1)) return false;
  for (int k = 0; k < 2; ++k) {
    if (!Plan_PulsesFit(a.r0, ppu(k)) || !Plan_PulsesFit(a.r1, ppu(k))) return false;
  }
  for (int k = 2; k < axes; ++k) {
    if (!Plan_PulsesFit(a.others[I(k - 2)], ppu(k))) return false;
  }
  return true;
}

// Geo_PermuteByPlane of a valid plane with the block's axis count (dst and
// src apart): dst[machine axis of k] := src[k] for k below axes.
void ToMachineOrder(AxisTable& dst, const AxisTable& src, int32_t plane, int axes) {
  if (plane == PLANE_XY) {  // the machine's own order: nearly every move
    for (int k = 0; k < axes; ++k) dst[I(k)] = src[I(k)];
    return;
  }
  for (int k = 0; k < axes; ++k) dst[I(Geo_PlaneAxis(plane, k))] = src[I(k)];
}

// RoundHalfAway of a pulse count the block's checks (SegmentSound) found
// finite and within 32 bits, without its guards for NaN and saturation.
int64_t RoundCheckedPulses(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

// Lowest axis with the largest |p|.
int Dominant(const Pulses& p, int64_t& count) {
  int dom = 0;
  count = 0;
  for (int a = 0; a < AXIS_MAX; ++a) {
    int64_t m = std::llabs(p[I(a)]);
    if (m > count) {
      count = m;
      dom = a;
    }
  }
  return dom;
}

// d: the whole pulses p in units; count and dom: Dominant(p). The block's
// checks (Plan_SubmitMoves) cover what the line planner would check again.
StepResult QueueLineOf(int32_t motion, const AxisTable& start, AxisTable d, const Pulses& p, int64_t count, int dom,
                       const CompSegment& seg) {
  return Plan_EnqueuePulseLine(motion, start, d, p, static_cast<int32_t>(count), dom, seg.feed, seg.feed, seg.state);
}

StepResult QueueLine(int32_t motion, const AxisTable& start, const AxisTable& d, const Pulses& p,
                     const CompSegment& seg) {
  int64_t count = 0;
  int dom = Dominant(p, count);
  return QueueLineOf(motion, start, d, p, count, dom, seg);
}

// The direct rapid: wait until the machine has arrived, take up backlash in
// the jog move itself, start the jog and make the held marker at the tail
// wait for idle axes before streaming goes on.
StepResult DirectRapid(const CompSegment& seg, Pulses p, const PlanPara& pp) {
  if (StepResult r = Plan_SyncWait(); r != STEP_DONE) return r;
  if (!Plan_DirectRapidTakeUp(p, pp)) return Refuse(seg, "direct rapid with backlash beyond 32-bit pulses");
  AxisTable dist{};
  for (int a = 0; a < AXIS_MAX; ++a) {
    double ppu = pp.pulsesPerUnit[I(a)];
    dist[I(a)] = p[I(a)] != 0 && ppu > 0 ? static_cast<double>(p[I(a)]) / ppu : 0.0;
  }
  const double speed = Param_Get(PARAM_RAPID_FEED);
  Jog_MoveToPositions(dist, speed);
  Plan_HoldTailForDirectRapid(speed);
  Io_PulseReg58();
  return STEP_DONE;
}

// The Z-split rapid: Z rises first and lowers last, so the tool never
// crosses the work lower than where it starts and ends.
StepResult ZSplitRapid(const CompSegment& seg, AxisTable Sm, const AxisTable& d, const Pulses& p) {
  AxisTable others = d;
  others[kZ] = 0;
  Pulses po = p;
  po[kZ] = 0;
  AxisTable z{};
  z[kZ] = d[kZ];
  Pulses pz{};
  pz[kZ] = p[kZ];
  int64_t otherCount = 0;
  Dominant(po, otherCount);

  if (p[kZ] > 0) {
    if (StepResult r = QueueLine(0, Sm, z, pz, seg); r != STEP_DONE) return r;
    if (otherCount == 0) return STEP_DONE;
    Sm[kZ] += d[kZ];
    return QueueLine(0, Sm, others, po, seg);
  }
  if (otherCount > 0) {
    if (StepResult r = QueueLine(0, Sm, others, po, seg); r != STEP_DONE) return r;
  }
  if (p[kZ] == 0) return STEP_DONE;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (a != kZ) Sm[I(a)] += d[I(a)];
  }
  return QueueLine(0, Sm, z, pz, seg);
}

StepResult SubmitLine(const CompSegment& seg, const AxisTable& Sm, const PlanPara& pp, const AxisTable& travel,
                      int axes) {
  AxisTable d{};
  ToMachineOrder(d, travel, seg.plane, axes);
  Pulses p{};
  // Dominant(p) on the way: the axes from axes on have no pulses.
  int64_t steps = 0;
  int dom = 0;
  for (int a = 0; a < axes; ++a) {
    const double ppu = pp.pulsesPerUnit[I(a)];
    double carried = d[I(a)] + gPlanResidual[I(a)];
    p[I(a)] = ppu > 0 ? RoundCheckedPulses(carried * ppu) : 0;
    double whole = p[I(a)] != 0 ? static_cast<double>(p[I(a)]) / ppu : 0.0;
    gPlanResidual[I(a)] = carried - whole;
    d[I(a)] = whole;
    const int64_t m = std::llabs(p[I(a)]);
    if (m > steps) {
      steps = m;
      dom = a;
    }
  }
  if (steps == 0) return STEP_DONE;  // the travel stays in the remainder

  if (seg.motion == 0 && pp.rapidDirect != 0) return DirectRapid(seg, p, pp);
  if (seg.motion == 0 && pp.rapidZSplit != 0) return ZSplitRapid(seg, Sm, d, p);
  return QueueLineOf(seg.motion, Sm, d, p, steps, dom, seg);
}

// SegmentSound has refused whatever the arc planner would (non-finite ends
// or feed, radii or travel beyond 32-bit pulses), so the planner takes the
// arc without checking it again.
StepResult SubmitArc(const CompSegment& seg, AxisTable& Sm, const ArcEnds& a) {
  int32_t chordMode = a.r0 > PLAN_CHORD_RADIUS ? 1 : Param_Int(PARAM_ARC_CHORDS);
  return Plan_EnqueueArcOfRadii(Sm, a.x0, a.y0, a.x1, a.y1, a.r0, a.r1, a.others, seg.plane, seg.motion, seg.feed,
                                seg.state, chordMode);
}

StepResult SubmitOne(const CompSegment& seg, const PlanPara& pp, const AxisTable& travel, const ArcEnds& arc,
                     int axes) {
  AxisTable Sm{};
  if (!Geo_PlaneValid(seg.plane)) return StepError(ERR_BAD_PLANE);
  ToMachineOrder(Sm, seg.start, seg.plane, axes);
  const bool rtcp = gRtcp.pose.active.load(std::memory_order_acquire) == 1;
  if (seg.kind == COMP_KIND_LINE) return rtcp ? Rtcp_StartLine(seg) : SubmitLine(seg, Sm, pp, travel, axes);
  StepResult r = SubmitArc(seg, Sm, arc);
  if (r == STEP_DONE && rtcp) Rtcp_FollowArc(seg);
  return r;
}

}  // namespace

StepResult Plan_SubmitMoves() {
  const PlanPara& pp = PlanPara_Current();
  const int count = std::clamp(gCompOutCount, 0, COMP_OUT_SIZE);
  const int axes = AxisCount();  // one reading for the whole block
  // A line's travel and an arc's ends, worked out once for the checks and
  // the submission.
  std::array<AxisTable, COMP_OUT_SIZE> travel;
  std::array<ArcEnds, COMP_OUT_SIZE> arcs;
  for (int i = 0; i < count; ++i) {
    const CompSegment& seg = gCompOut[I(i)];
    const bool finite = Finite(seg.start) && Finite(seg.end);
    travel[I(i)] = seg.kind == COMP_KIND_LINE && finite ? LineTravel(seg, axes) : AxisTable{};
    if (seg.kind == COMP_KIND_ARC) arcs[I(i)] = ArcEndsOf(seg, axes);
    if (const StepResult r = MissingPulseRate(seg, pp, finite, travel[I(i)], axes); r != STEP_DONE) return r;
    if (!SegmentSound(seg, pp, finite, travel[I(i)], arcs[I(i)], axes)) return Refuse(seg, "non-finite move or travel beyond 32-bit pulses");
  }
  for (int i = 0; i < count; ++i) {
    if (StepResult r = SubmitOne(gCompOut[I(i)], pp, travel[I(i)], arcs[I(i)], axes); r != STEP_DONE) return r;
  }
  return STEP_DONE;
}
