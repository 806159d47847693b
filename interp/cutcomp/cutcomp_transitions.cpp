// Start-up, corner and cancel transitions of cutter radius compensation.
// Program-run thread; no blocking, no allocation.
#include "interp/cutcomp/cutcomp_transitions.h"

#include <cmath>

namespace {

// What a transition knows about one entry at the corner point P.
struct Side {
  bool arc = false;
  CompLine dir;          // the line, or the arc's tangent at P
  CompPoint offsetAtP;   // P + r·N: where the offset element meets P's normal
  CompLine offsetLine;   // the offset of dir; passes through offsetAtP
  CompCircle circle;     // arcs only
};

// Builds the corner data of e at P. false when e is an arc that the tool
// cannot follow on its inside (radius not larger than r): its offset points
// would lie at or beyond the centre and the tool would cut into the arc.
bool AtCorner(const CompRingEntry& e, CompPoint P, double r, int32_t side, Side& out) {
  out.arc = e.seg.kind == COMP_KIND_ARC;
  out.dir = CutComp_DirectionAt(e, P);
  out.offsetAtP = CutComp_PointAlong(P, out.dir, r, side);
  out.offsetLine = CutComp_OffsetLine(out.dir, r, side);
  if (!out.arc) return true;
  out.circle = CutComp_EntryCircle(e);
  CompCircle offset;
  return CutComp_OffsetCircle(out.circle, r, side, offset) == 1;
}

bool Known(const CompRingEntry& e) { return e.seg.kind == COMP_KIND_LINE || e.seg.kind == COMP_KIND_ARC; }

// O1 extended by r past P1'.
CompPoint Beyond(const Side& s1, double r) { return CutComp_StepAlongLine(s1.offsetAtP, s1.offsetLine, r, 0); }
// The point of O2 at r before P2'.
CompPoint Before(const Side& s2, double r) { return CutComp_StepAlongLine(s2.offsetAtP, s2.offsetLine, r, 1); }

// The touch point of a tangent from `from` to the circle of radius r around
// P that is nearer to `near` (the first one on a tie). false when `from`
// lies no farther than r from P.
bool TangentTouch(CompPoint from, CompPoint P, double r, CompPoint near, CompPoint& touch) {
  CompPoint q1, q2;
  if (CutComp_TangentPoints(from, {P.x, P.y, r}, q1, q2) == 0) return false;
  const double d1 = (q1.x - near.x) * (q1.x - near.x) + (q1.y - near.y) * (q1.y - near.y);
  const double d2 = (q2.x - near.x) * (q2.x - near.x) + (q2.y - near.y) * (q2.y - near.y);
  touch = d1 <= d2 ? q1 : q2;
  return true;
}

class PointSink {
 public:
  PointSink(CompPointList& points, int32_t& count) : points_(points), count_(count) { count_ = 0; }
  void Add(CompPoint p) {
    if (count_ < COMP_MAX_POINTS) points_[static_cast<size_t>(count_++)] = p;
  }
  // The list handed on: 57 when anything in it is not finite (a NaN or Inf
  // would reach the planner's pulse conversion).
  int32_t Finish() const {
    if (count_ < 1) return ERR_COMP_GEOMETRY;
    for (int32_t i = 0; i < count_; ++i) {
      const CompPoint& p = points_[static_cast<size_t>(i)];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return ERR_COMP_GEOMETRY;
    }
    return 0;
  }

 private:
  CompPointList& points_;
  int32_t& count_;
};

}  // namespace

int32_t CutComp_StartUp(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                        CompPointList& points, int32_t& count) {
  PointSink out(points, count);
  if (!Known(e1) || !Known(e2)) return ERR_COMP_GEOMETRY;
  const CompPoint P = CutComp_StartPoint(e2);
  const CompPoint S = CutComp_StartPoint(e1);
  Side s1, s2;
  if (!AtCorner(e1, P, r, side, s1) || !AtCorner(e2, P, r, side, s2)) return ERR_COMP_GEOMETRY;
  const double theta = CutComp_CornerAngle(e1, e2, side);

  if (theta >= 180) {
    out.Add(s2.offsetAtP);
  } else if (theta > 90) {
    // Leave S along a tangent to the circle of radius r around P and meet
    // e2's offset path.
    CompPoint T;
    if (!TangentTouch(S, P, r, s1.offsetAtP, T)) return ERR_COMP_GEOMETRY;
    const CompLine toward = CutComp_LineThroughPoints(S, T);
    CompPoint X;
    if (!s2.arc) {
      if (CutComp_IntersectLines(toward, s2.offsetLine, X) == 0) return ERR_COMP_GEOMETRY;
      out.Add(X);
    } else {
      // The offset arc's tangent at P2'.
      const CompLine radial = CutComp_LineThroughPoints(P, {s2.circle.cx, s2.circle.cy});
      if (CutComp_IntersectLines(toward, CutComp_NormalLine(s2.offsetAtP, radial), X) == 0) {
        return ERR_COMP_GEOMETRY;
      }
      out.Add(X);
      out.Add(s2.offsetAtP);
    }
  } else {
    out.Add(Beyond(s1, r));
    out.Add(Before(s2, r));
    if (s2.arc) out.Add(s2.offsetAtP);
  }
  return out.Finish();
}

int32_t CutComp_Corner(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                       CompPointList& points, int32_t& count) {
  PointSink out(points, count);
  const int32_t type = CutComp_CornerType(e1, e2, r, side);
  if (type == CORNER_NONE) return ERR_COMP_GEOMETRY;
  const CompPoint P = CutComp_StartPoint(e2);
  Side s1, s2;
  if (!AtCorner(e1, P, r, side, s1) || !AtCorner(e2, P, r, side, s2)) return ERR_COMP_GEOMETRY;

  switch (type) {
    case CORNER_INSIDE: {
      CompPoint I;
      if (CutComp_IntersectOffsets(e1, e2, r, side, I) == 0) return ERR_COMP_GEOMETRY;
      out.Add(I);
      break;
    }
    case CORNER_OBTUSE: {
      if (!s1.arc && !s2.arc) {
        CompPoint I;
        if (CutComp_IntersectOffsets(e1, e2, r, side, I) == 0) return ERR_COMP_GEOMETRY;
        out.Add(I);
        break;
      }
      // Arcs are closed along their tangents at P. The classification has
      // already excluded parallel offset lines; should they be parallel
      // after all, the corner shrinks to the offset points.
      CompPoint X;
      const bool met = CutComp_IntersectLines(s1.offsetLine, s2.offsetLine, X) == 1;
      if (s1.arc) out.Add(s1.offsetAtP);
      if (met) out.Add(X);
      if (s2.arc && (met || !s1.arc)) out.Add(s2.offsetAtP);
      break;
    }
    case CORNER_ACUTE:
      if (s1.arc) out.Add(s1.offsetAtP);
      out.Add(Beyond(s1, r));
      out.Add(Before(s2, r));
      if (s2.arc) out.Add(s2.offsetAtP);
      break;
    default:  // CORNER_PARALLEL: a tangent joint, or a reversal to the other side
      out.Add(s2.offsetAtP);
      break;
  }
  return out.Finish();
}

int32_t CutComp_EndCorner(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                          CompPointList& points, int32_t& count) {
  PointSink out(points, count);
  if (!Known(e1) || !Known(e2)) return ERR_COMP_GEOMETRY;
  const CompPoint P = CutComp_StartPoint(e2);
  const CompPoint E = CutComp_EndPoint(e2);
  Side s1, s2;
  if (!AtCorner(e1, P, r, side, s1) || !AtCorner(e2, P, r, side, s2)) return ERR_COMP_GEOMETRY;
  const double theta = CutComp_CornerAngle(e1, e2, side);

  if (theta >= 180) {
    out.Add(s1.offsetAtP);
  } else if (theta > 90) {
    // Leave e1's offset element along a line that touches the circle of
    // radius r around P and runs on to E.
    CompPoint T;
    if (!TangentTouch(E, P, r, s2.offsetAtP, T)) return ERR_COMP_GEOMETRY;
    const CompLine away = s1.arc ? CutComp_LineThroughPoints(T, E) : CutComp_LineThroughPoints(E, T);
    CompPoint Y;
    if (CutComp_IntersectLines(away, s1.offsetLine, Y) == 0) return ERR_COMP_GEOMETRY;
    if (s1.arc) out.Add(s1.offsetAtP);
    out.Add(Y);
  } else {
    if (s1.arc) out.Add(s1.offsetAtP);
    out.Add(Beyond(s1, r));
    out.Add(Before(s2, r));
  }
  return out.Finish();
}
