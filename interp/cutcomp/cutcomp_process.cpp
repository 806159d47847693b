// Cutter compensation state machine: decides the state of each block's ring
// entry from G40/G41/G42 and turns the held entries into the block's finished
// segments in gCompOut. A compensated move is held until the next move in the
// plane is known, because its end is the corner between the two offset paths.
#include "interp/cutcomp/cutcomp_process.h"

#include <cmath>

#include "interp/cutcomp/cutcomp.h"
#include "interp/cutcomp/cutcomp_geometry.h"
#include "interp/cutcomp/cutcomp_transitions.h"
#include "interp/exec/executor.h"
#include "interp/exec/offsets.h"
#include "interp/parse/parser.h"
#include "platform/convert.h"

namespace {

CompRingEntry& Entry(int32_t n) { return gCompRing[static_cast<size_t>(CutComp_RingIndex(n))]; }

bool IsCompCode(int32_t g) { return g == 41 || g == 42; }

// Exact comparison: any change of a plane coordinate is motion in the plane.
// An arc always moves in the plane: a full circle ends where it starts.
bool MovesInPlane(const CompSegment& s) {
  return s.kind == COMP_KIND_ARC || s.start[0] != s.end[0] || s.start[1] != s.end[1];
}

void SetElement(CompRingEntry& e) {
  const CompSegment& s = e.seg;
  if (s.kind == COMP_KIND_ARC) {
    e.geom = {s.centre[0], s.centre[1], s.motion == 0 ? e.radius : -e.radius};
  } else {
    const CompLine L = CutComp_LineThroughPoints({s.start[0], s.start[1]}, {s.end[0], s.end[1]});
    e.geom = {L.a, L.b, L.c};
  }
}

void SetPlanePoint(std::array<double, AXIS_MAX>& axes, CompPoint p) {
  axes[0] = p.x;
  axes[1] = p.y;
}

// The one place that hands out gCompOut's slots: never past its nine
// entries. A block writes at most eight (four transition points, three held
// pass entries, the cancel).
CompSegment* NextOut() {
  if (gCompOutCount < 0 || gCompOutCount >= COMP_OUT_SIZE) return nullptr;
  return &gCompOut[static_cast<size_t>(gCompOutCount++)];
}

bool AppendOut(const CompSegment& seg) {
  CompSegment* out = NextOut();
  if (out == nullptr) return false;
  *out = seg;
  return true;
}

// Result of a failed append: the ring could only hold more than it does if
// it were fuller than five entries, which the push refuses with this code.
StepResult Overflow() {
  gCompOutCount = 0;
  return StepError(ERR_COMP_RING_FULL);
}

// Compensation off: everything held goes out as programmed.
StepResult EmitUnchanged() {
  const bool ownFile = gBlockState.fromCalledFile == 0;
  const int32_t n = gCompRingCount;
  // Each entry is copied once, straight into gCompOut: a segment carries its
  // whole block state, and a plain program passes every move through here.
  for (int32_t i = 1; i <= n; ++i) {
    const CompSegment& held = Entry(i).seg;
    if (ownFile) gBlockState.compPoint = {held.start[0], held.start[1]};
    CompSegment* out = NextOut();
    if (out == nullptr) return Overflow();
    *out = held;
    if (ownFile) out->state.compPoint = gBlockState.compPoint;
  }
  const CompSegment& last = Entry(n).seg;
  gCompPos = {last.end[0], last.end[1]};
  CutComp_RingDrop(n);
  return STEP_DONE;
}

// A block without motion in the plane: its other axes move at `at`.
bool AppendPass(CompRingEntry& e, CompPoint at) {
  e.seg.state.compPoint = {at.x, at.y};
  CompSegment seg = e.seg;
  SetPlanePoint(seg.start, at);
  SetPlanePoint(seg.end, at);
  return AppendOut(seg);
}

// The cancel move runs from the compensated point to its programmed end.
bool AppendCancel(CompRingEntry& e, CompPoint from) {
  e.seg.state.compPoint = {from.x, from.y};
  CompSegment seg = e.seg;
  SetPlanePoint(seg.start, from);
  gCompPos = {seg.end[0], seg.end[1]};
  return AppendOut(seg);
}

// Turns a transition's points into segments: the oldest entry ends at the
// first point, lines join the others, held pass entries move at the last.
StepResult Emit(const CompPointList& p, int32_t m, bool cancel) {
  CompRingEntry& oldest = Entry(1);
  const CompPoint from{gCompPos[0], gCompPos[1]};
  const CompPoint last = p[static_cast<size_t>(m - 1)];
  oldest.seg.state.compPoint = gCompPos;

  CompSegment first = oldest.seg;  // an arc keeps centre and direction
  SetPlanePoint(first.start, from);
  SetPlanePoint(first.end, p[0]);
  if (!AppendOut(first)) return Overflow();

  for (int32_t i = 1; i < m; ++i) {
    CompSegment link = first;
    link.kind = COMP_KIND_LINE;
    link.motion = oldest.seg.kind == COMP_KIND_LINE ? oldest.seg.motion : 1;
    link.centre = {0, 0};
    SetPlanePoint(link.start, p[static_cast<size_t>(i - 1)]);
    SetPlanePoint(link.end, p[static_cast<size_t>(i)]);
    // The other axes stay where the oldest move ended them: no travel, and
    // absolute ends stay continuous for the tool-centre-point lines.
    for (int k = 2; k < AXIS_MAX; ++k) link.start[k] = link.end[k] = oldest.seg.end[k];
    if (!AppendOut(link)) return Overflow();
  }

  const int32_t held = gCompRingCount;
  for (int32_t n = 2; n < held; ++n) {
    if (!AppendPass(Entry(n), last)) return Overflow();
  }
  CutComp_RingDrop(held - 1);
  gCompPos = {last.x, last.y};

  if (cancel) {
    if (!AppendCancel(Entry(1), last)) return Overflow();
    CutComp_RingDrop(gCompRingCount);
  }
  return STEP_DONE;
}

enum class Transition { STARTUP, CORNER, END };

StepResult RunTransition(Transition kind) {
  const CompRingEntry& oldest = Entry(1);
  const CompRingEntry& newest = Entry(gCompRingCount);
  CompPointList points{};
  int32_t m = 0;
  int32_t r = 0;
  switch (kind) {
    case Transition::STARTUP: r = CutComp_StartUp(oldest, newest, gCompRadius, gCompSide, points, m); break;
    case Transition::CORNER: r = CutComp_Corner(oldest, newest, gCompRadius, gCompSide, points, m); break;
    case Transition::END: r = CutComp_EndCorner(oldest, newest, gCompRadius, gCompSide, points, m); break;
  }
  if (r != 0) return StepError(r);
  if (m < 1 || m > COMP_MAX_POINTS) return StepError(ERR_COMP_GEOMETRY);
  return Emit(points, m, kind == Transition::END);
}

}  // namespace

// Program-run thread; does not block, no allocation.
StepResult CutComp_Begin() {
  if (gCompRingCount < 1) return STEP_DONE;  // no motion block was pushed
  CompRingEntry& e = Entry(gCompRingCount);
  e.seg.state = gBlockState;
  const int32_t cur = gModalG[G_GROUP_CUTTER_COMP];
  const int32_t prev = gPrevModalG[G_GROUP_CUTTER_COMP];

  if (!IsCompCode(cur) && !(cur == 40 && IsCompCode(prev))) {
    e.state = COMP_NONE;
    gCompDNumber = 0;
    gCompRadius = 0;
    return STEP_DONE;
  }

  if (prev == 40) {  // start-up: G41 or G42 after G40
    const double d = gBlockWords[WORD_D];
    // D1.5 is no radius number: it took D1's radius.
    if (gBlockWordSet[WORD_D] != 1 || !(d >= 1 && d <= TOOL_TABLE_SIZE) || d != std::trunc(d))
      return StepError(ERR_COMP_D_WORD);
    if (e.seg.kind == COMP_KIND_ARC || !MovesInPlane(e.seg)) return StepError(ERR_COMP_SEQUENCE);
    gCompDNumber = Conv_TruncI32(d);
    const double t = gToolRadii[static_cast<size_t>(gCompDNumber - 1)];
    gCompRadius = std::fabs(t);
    // A negative radius in the tool table puts the tool on the other side.
    gCompSide = t >= 0 ? cur - 41 : 42 - cur;
    e.state = COMP_STARTUP;
    SetElement(e);
    gCompPos = {e.seg.start[0], e.seg.start[1]};
    return STEP_DONE;
  }

  if (cur == 40) {  // cancel
    if (e.seg.kind == COMP_KIND_ARC || !MovesInPlane(e.seg)) return StepError(ERR_COMP_SEQUENCE);
    e.state = COMP_CANCEL;
  } else {
    // Radius and side stay as the start-up set them: a new D word or a
    // change between G41 and G42 takes effect only after G40.
    e.state = MovesInPlane(e.seg) ? COMP_ACTIVE : COMP_PASS;
  }
  if (e.state != COMP_PASS) SetElement(e);
  return STEP_DONE;
}

namespace {

StepResult ProcessRing() {
  for (;;) {
    if (gCompRingCount < 1) return STEP_DONE;
    CompRingEntry& oldest = Entry(1);
    const int32_t newestState = Entry(gCompRingCount).state;
    switch (oldest.state) {
      case COMP_NONE:
        return EmitUnchanged();

      case COMP_STARTUP:
        if (gCompRingCount < 2 || newestState == COMP_PASS) return STEP_DONE;  // held
        if (newestState != COMP_ACTIVE) return StepError(ERR_COMP_SEQUENCE);
        return RunTransition(Transition::STARTUP);

      case COMP_ACTIVE:
        if (gCompRingCount < 2 || newestState == COMP_PASS) return STEP_DONE;  // held
        if (newestState == COMP_ACTIVE) return RunTransition(Transition::CORNER);
        if (newestState == COMP_CANCEL) return RunTransition(Transition::END);
        return StepError(ERR_COMP_SEQUENCE);

      case COMP_PASS: {
        // Only after a resume inside compensation: the ring starts empty,
        // so pass entries can lead; they move at the restored point.
        int32_t n = 0;
        while (n < gCompRingCount && Entry(n + 1).state == COMP_PASS) {
          if (!AppendPass(Entry(n + 1), {gCompPos[0], gCompPos[1]})) return Overflow();
          ++n;
        }
        CutComp_RingDrop(n);
        break;  // look at the entry that follows, if any
      }

      case COMP_CANCEL:
        if (!AppendCancel(oldest, {gCompPos[0], gCompPos[1]})) return Overflow();
        CutComp_RingDrop(1);
        break;

      default:
        return StepError(ERR_COMP_SEQUENCE);
    }
  }
}

}  // namespace

// Program-run thread; does not block, no allocation.
StepResult CutComp_Process() {
  gCompOutCount = 0;
  const StepResult r = ProcessRing();
  if (r != STEP_DONE) gCompOutCount = 0;  // nothing of a failed block reaches the planner
  return r;
}
