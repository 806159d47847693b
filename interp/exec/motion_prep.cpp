// Motion preparation: machine, program and target positions, and the line or
// arc ring entry of a G0-G3 block in plane order, with arc centres from R or
// from the centre offsets and the end point moved onto the start circle.
#include "interp/exec/motion_prep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/machine/error_codes.h"
#include "interp/exec/executor.h"
#include "interp/exec/offsets.h"
#include "interp/parse/parser.h"
#include "planner/geometry.h"

AxisTable gMachinePos{};
AxisTable gProgramPos{};
AxisTable gTargetPos{};
int32_t gAbsoluteMode = 1;

namespace {

constexpr double MIN_RADIUS = 1e-9;  // below this an arc has no circle: no move

int AxisLimit() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

bool Given(int word) { return gBlockWordSet[word] == 1; }

// Group 2 as a plane number 0..2; anything else is returned unchanged and
// fails Geo_PlaneValid.
int32_t PlaneOfBlock() { return gModalG[G_GROUP_PLANE] - 17; }

// The two centre-offset words of a plane: G17 I, J; G18 I, K; G19 J, K.
struct CentreWords {
  int first;
  int second;
};
constexpr CentreWords kCentreWords[3] = {{WORD_I, WORD_J}, {WORD_I, WORD_K}, {WORD_J, WORD_K}};
// The centre word along the plane's normal: G17 K, G18 J, G19 I.
constexpr int kNormalCentreWord[3] = {WORD_K, WORD_J, WORD_I};

// The axes that take part in the block being run, as its first position
// step found them (Interp_ProgramPosition); the later steps of the same
// block, which wait for nothing in between, use that answer.
uint32_t sBlockAxes = 0;

void FillStartEnd(CompSegment& seg) {
  const uint32_t part = sBlockAxes;
  const int n = AxisLimit();
  for (int i = 0; i < n; ++i) {
    const int m = Geo_PlaneAxis(seg.plane, i);
    seg.start[i] = gMachinePos[m];
    // An axis that does not take part keeps a stale target; it must not move.
    seg.end[i] = Interp_InAxisMask(part, m) ? seg.start[i] + gTargetPos[m] - gProgramPos[m] : seg.start[i];
  }
}

double ArcTolerance(double radius) { return ARC_TOLERANCE_ABS + ARC_TOLERANCE_REL * radius; }

// Moves the end (c, d), relative to the centre, onto the circle of the given
// radius through the start (a, b). The smaller end coordinate is kept and the
// other recomputed with its sign. The caller has checked that the end lies
// within the tolerance of the circle. 0, or 53 when the kept coordinate lies
// outside the circle.
StepResult SnapEnd(double a, double b, double& c, double& d, double radius) {
  if (a == c && b == d) return STEP_DONE;  // full circle
  if (a == c) {
    // Same side as the start: the end is the start, a full circle.
    d = b * d > 0 ? b : -b;
    return STEP_DONE;
  }
  if (b == d) {
    c = a * c > 0 ? a : -a;
    return STEP_DONE;
  }
  const bool keepC = std::fabs(c) <= std::fabs(d);
  const double kept = keepC ? c : d;
  const double rest = radius * radius - kept * kept;
  if (!(rest >= 0)) return StepError(ERR_BAD_ARC);
  double& other = keepC ? d : c;
  other = other > 0 ? std::sqrt(rest) : -std::sqrt(rest);  // 0 counts as negative
  return STEP_DONE;
}

}  // namespace

// Program-run thread; does not block, no allocation.
void Interp_ProgramPosition() {
  const uint32_t part = Interp_AxesTakingPart();
  sBlockAxes = part;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Interp_InAxisMask(part, a)) continue;
    gProgramPos[a] = gMachinePos[a] - gWorkOffset[a] - gToolOffset[a] - gToolLenOffset[a] - gLocalShift[a];
    gBlockState.workOffsetNow[a] = gWorkOffset[a];
    gBlockState.toolLenOffsetNow[a] = gToolLenOffset[a];
    gBlockState.toolOffsetNow[a] = gToolOffset[a];
    gBlockState.localShiftNow[a] = gLocalShift[a];
  }
}

// Program-run thread; does not block, no allocation.
StepResult Interp_TargetPosition() {
  // Axis a's word is word index a: the A/B/C letters were stored in slots 3
  // and 4 by the word store.
  const uint32_t part = sBlockAxes;
  for (int a = 0; a < AXIS_MAX; ++a) {
    if (!Interp_InAxisMask(part, a)) continue;
    if (!Given(a)) {
      gTargetPos[a] = gProgramPos[a];
    } else {
      gTargetPos[a] = gAbsoluteMode == 1 ? gBlockWords[a] : gBlockWords[a] + gProgramPos[a];
    }
  }
  return STEP_DONE;
}

StepResult Interp_CheckLine() { return STEP_DONE; }

// Program-run thread; does not block, no allocation.
StepResult Interp_CheckArc() {
  const int32_t plane = PlaneOfBlock();
  if (!Geo_PlaneValid(plane)) return STEP_DONE;  // the builder reports 54
  const CentreWords w = kCentreWords[plane];
  const bool offsetWord = Given(w.first) || Given(w.second);
  if (offsetWord && Given(WORD_R)) return StepError(ERR_BAD_ARC);
  // A centre word off the plane (K under G17) says the arc was written for
  // another plane: cut in this one it would go elsewhere.
  if (Given(kNormalCentreWord[plane])) return StepError(ERR_BAD_ARC);
  // An arc block cuts one turn at most: a P of more turns (a helix of P
  // turns elsewhere) went down its whole Z in one turn, twice as steep.
  if (Given(WORD_P) && gBlockWords[WORD_P] != 1) return StepError(ERR_NOT_SUPPORTED);
  if (offsetWord || Given(WORD_R)) return STEP_DONE;
  // An end point without centre or radius names no arc: moving nowhere left
  // the next block to cut a straight line from the arc's start instead.
  for (int a = 0; a < AxisLimit(); ++a) {
    if (Given(a)) return StepError(ERR_BAD_ARC);
  }
  return STEP_NOTHING;
}

// Program-run thread; does not block, no allocation.
StepResult Interp_LineEntry(CompRingEntry& entry) {
  CompSegment& seg = entry.seg;
  seg.kind = COMP_KIND_LINE;
  seg.motion = gModalG[G_GROUP_MOTION];
  seg.plane = PlaneOfBlock();
  if (!Geo_PlaneValid(seg.plane)) return StepError(ERR_BAD_PLANE);
  FillStartEnd(seg);
  return STEP_DONE;
}

// Program-run thread; does not block, no allocation.
StepResult Interp_ArcEntry(CompRingEntry& entry) {
  CompSegment& seg = entry.seg;
  seg.kind = COMP_KIND_ARC;
  seg.plane = PlaneOfBlock();
  const int32_t g = gModalG[G_GROUP_MOTION];
  if (g != 2 && g != 3) return StepError(ERR_NOT_SUPPORTED);
  if (!Geo_PlaneValid(seg.plane)) return StepError(ERR_BAD_PLANE);
  // G2 is clockwise in the plane's own axes, except in G18, whose plane order
  // (X, Z) looks at the plane from the other side.
  const bool clockwise = (g == 2) != (seg.plane == PLANE_XZ);
  seg.motion = clockwise ? ARC_CW : ARC_CCW;
  FillStartEnd(seg);

  const double x1 = seg.start[0], y1 = seg.start[1];
  if (Given(WORD_R)) {
    const double R = gBlockWords[WORD_R];
    if (std::isnan(R)) return StepError(ERR_BAD_ARC);
    if (std::fabs(R) < MIN_RADIUS) return STEP_NOTHING;
    // Back to the start point: R leaves the circle open (any centre at
    // distance R would do), so there is no arc to cut.
    if (seg.end[0] == x1 && seg.end[1] == y1) return StepError(ERR_BAD_ARC);
    const int32_t r = Geo_ArcCentreFromRadius(x1, y1, seg.end[0], seg.end[1], R, seg.motion, seg.centre[0],
                                              seg.centre[1]);
    if (r != 0) return StepError(r);
    // A chord longer than 2|R| puts the centre on its midpoint: the circle
    // actually cut has half the chord as radius, and compensation must offset
    // that circle. Only rounding may do that; a shorter R is a wrong program.
    const double halfChord = std::hypot(seg.end[0] - x1, seg.end[1] - y1) / 2;
    if (halfChord - std::fabs(R) > ArcTolerance(std::fabs(R))) return StepError(ERR_BAD_ARC);
    entry.radius = std::max(std::fabs(R), halfChord);
  } else {
    const CentreWords w = kCentreWords[seg.plane];
    const double i = Given(w.first) ? gBlockWords[w.first] : 0.0;
    const double j = Given(w.second) ? gBlockWords[w.second] : 0.0;
    if (std::isnan(i) || std::isnan(j)) return StepError(ERR_BAD_ARC);
    seg.centre = {x1 + i, y1 + j};
    entry.radius = std::hypot(i, j);
    if (entry.radius < MIN_RADIUS) return STEP_NOTHING;
    // An end off the circle would be moved onto it: a different part.
    const double endRadius = std::hypot(seg.end[0] - seg.centre[0], seg.end[1] - seg.centre[1]);
    if (!(std::fabs(endRadius - entry.radius) <= ArcTolerance(entry.radius))) return StepError(ERR_BAD_ARC);
  }

  double c = seg.end[0] - seg.centre[0];
  double d = seg.end[1] - seg.centre[1];
  const StepResult r = SnapEnd(x1 - seg.centre[0], y1 - seg.centre[1], c, d, entry.radius);
  if (r != STEP_DONE) return r;
  // The normal axis and axes 3, 4 keep their ends: a helix when they move.
  seg.end[0] = seg.centre[0] + c;
  seg.end[1] = seg.centre[1] + d;
  return STEP_DONE;
}

// Program-run thread; does not block, no allocation.
CompRingEntry* Interp_NextCompSlot() {
  if (gCompRingCount >= COMP_RING_SIZE) return nullptr;
  return &gCompRing[static_cast<size_t>(CutComp_RingIndex(std::max(gCompRingCount, 0) + 1))];
}

// Program-run thread; does not block, no allocation.
void Interp_ClearCompEntry(CompRingEntry& entry) {
  // A field added before the state, or to the entry, must be cleared here.
  static_assert(offsetof(CompSegment, state) == 120 && sizeof(CompRingEntry) == sizeof(CompSegment) + 40);
  CompSegment& seg = entry.seg;
  seg.kind = 0;
  seg.motion = 0;
  seg.plane = 0;
  seg.pad0 = 0;
  seg.start = {};
  seg.end = {};
  seg.centre = {};
  seg.feed = 0;
  entry.radius = 0;
  entry.state = COMP_NONE;
  entry.pad0 = 0;
  entry.geom = {};
}

// Program-run thread; does not block, no allocation.
void Interp_CommitCompSlot() { gCompRingCount = std::max(gCompRingCount, 0) + 1; }

// Program-run thread; does not block, no allocation.
StepResult Interp_PushCompEntry(const CompRingEntry& entry) {
  CompRingEntry* slot = Interp_NextCompSlot();
  if (slot == nullptr) return StepError(ERR_COMP_RING_FULL);
  *slot = entry;
  Interp_CommitCompSlot();
  return STEP_DONE;
}

// Program-run thread; does not block, no allocation.
StepResult Interp_UpdateMachinePos() {
  if (gCompRingCount < 1) return STEP_DONE;  // nothing pushed: the position stands
  const CompSegment& seg = gCompRing[CutComp_RingIndex(gCompRingCount)].seg;
  // Geo_PermuteByPlane's work, without its copy of the source: the segment's
  // end and the machine position are different tables.
  if (!Geo_PlaneValid(seg.plane)) return StepError(ERR_BAD_PLANE);
  const int n = AxisLimit();
  for (int k = 0; k < n; ++k) gMachinePos[Geo_PlaneAxis(seg.plane, k)] = seg.end[k];
  return STEP_DONE;
}
