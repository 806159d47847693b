// Plane geometry of cutter radius compensation: elements, offsets,
// intersections, tangents and corner classification. Program-run thread;
// pure functions, no blocking, no allocation.
#include "interp/cutcomp/cutcomp_geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

constexpr double RAD_TO_DEG = 180 / COMP_PI;

double Dist2(CompPoint p, CompPoint q) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return dx * dx + dy * dy;
}

// Rounding can push a discriminant that is zero in exact arithmetic a few
// ulps below zero; its root is then 0, not NaN.
double SafeSqrt(double v) { return std::sqrt(std::max(v, 0.0)); }

// Roots of A·s² + B·s + C = 0 for the tangent points (A >= 1).
void TangentRoots(double A, double B, double C, double& s1, double& s2) {
  const double root = SafeSqrt(B * B - 4 * A * C);
  s1 = (-B + root) / (2 * A);
  s2 = (-B - root) / (2 * A);
}

// Of two crossings of the programmed elements, the one at the corner point P
// (index 1 or 2; a tie takes the first).
int32_t NearerIndex(CompPoint q1, CompPoint q2, CompPoint P) { return Dist2(q1, P) <= Dist2(q2, P) ? 1 : 2; }

// Programmed line e_line against programmed circle e_arc decides which
// crossing belongs to the corner; the offset line of e_line then meets the
// offset circle of e_arc at the crossing with the same index.
int32_t OffsetLineCircle(CompLine line, CompCircle circle, CompPoint P, double r, int32_t side,
                         CompPoint& out) {
  CompPoint q1, q2;
  const int32_t n = CutComp_IntersectLineCircle(line, circle, q1, q2);
  if (n == 0) return 0;
  const int32_t k = n == 1 ? 1 : NearerIndex(q1, q2, P);
  CompCircle offsetCircle;
  if (CutComp_OffsetCircle(circle, r, side, offsetCircle) == 0) return 0;
  const int32_t m = CutComp_IntersectLineCircle(CutComp_OffsetLine(line, r, side), offsetCircle, q1, q2);
  if (m == 0) return 0;
  out = (m == 1 || k == 1) ? q1 : q2;
  return 1;
}

}  // namespace

// ---- elements -------------------------------------------------------------------

CompLine CutComp_LineThroughPoints(CompPoint p, CompPoint q) {
  assert(!(p.x == q.x && p.y == q.y));
  const double d = std::hypot(q.x - p.x, q.y - p.y);
  CompLine L;
  L.a = (p.y - q.y) / d;
  L.b = (q.x - p.x) / d;
  L.c = -(L.a * p.x + L.b * p.y);
  return L;
}

CompLine CutComp_LineThroughPoint(CompLine L, CompPoint p) { return {L.a, L.b, -(L.a * p.x + L.b * p.y)}; }

CompLine CutComp_OffsetLine(CompLine L, double r, int32_t side) {
  return {L.a, L.b, side == 0 ? L.c - r : L.c + r};
}

int32_t CutComp_OffsetCircle(CompCircle C, double r, int32_t side, CompCircle& out) {
  const double R2 = side == 0 ? C.R + r : C.R - r;
  out = {C.cx, C.cy, R2};
  return ((C.R > 0 && R2 > 0) || (C.R < 0 && R2 < 0)) ? 1 : 0;
}

CompLine CutComp_NormalLine(CompPoint p, CompLine L) { return {L.b, -L.a, -(L.b * p.x - L.a * p.y)}; }

CompLine CutComp_TangentLine(CompPoint p, CompCircle C) {
  const double d = std::hypot(p.x - C.cx, p.y - C.cy);
  assert(d > 0);
  const double s = C.R >= 0 ? 1.0 : -1.0;
  CompLine L;
  L.a = s * (p.x - C.cx) / d;
  L.b = s * (p.y - C.cy) / d;
  L.c = -(L.a * p.x + L.b * p.y);
  return L;
}

// ---- points ---------------------------------------------------------------------

CompPoint CutComp_PointAlong(CompPoint p, CompLine L, double r, int32_t side) {
  if (side == 0) return {p.x + r * L.a, p.y + r * L.b};
  return {p.x - r * L.a, p.y - r * L.b};
}

CompPoint CutComp_PointAlongArc(CompPoint p, CompCircle C, double r, int32_t side) {
  return CutComp_PointAlong(p, CutComp_TangentLine(p, C), r, side);
}

CompPoint CutComp_StepAlongLine(CompPoint p, CompLine L, double r, int32_t flag) {
  // The normal through p, moved by r along L's direction, crosses L at the
  // wanted point; the two are perpendicular, so they always meet.
  const CompLine shifted = CutComp_OffsetLine(CutComp_NormalLine(p, L), r, flag);
  CompPoint out;
  [[maybe_unused]] const int32_t met = CutComp_IntersectLines(L, shifted, out);
  assert(met == 1);
  return out;
}

// ---- intersections --------------------------------------------------------------

int32_t CutComp_IntersectLines(CompLine L1, CompLine L2, CompPoint& out) {
  const double det = L1.a * L2.b - L2.a * L1.b;
  if (std::fabs(det) < COMP_PARALLEL_EPS) return 0;
  out.x = (L1.b * L2.c - L2.b * L1.c) / det;
  out.y = (L2.a * L1.c - L1.a * L2.c) / det;
  return 1;
}

int32_t CutComp_IntersectLineCircle(CompLine L, CompCircle C, CompPoint& q1, CompPoint& q2) {
  // Signed distance of the centre from L.
  const double delta = L.c - CutComp_LineThroughPoint(L, {C.cx, C.cy}).c;
  const double R = std::fabs(C.R);
  if (std::fabs(delta) > R) return 0;
  const CompPoint foot{C.cx - L.a * delta, C.cy - L.b * delta};
  if (std::fabs(delta) == R) {
    q1 = foot;
    return 1;
  }
  const double h = SafeSqrt(C.R * C.R - delta * delta);
  q1 = {foot.x - h * L.b, foot.y + h * L.a};
  q2 = {foot.x + h * L.b, foot.y - h * L.a};
  return 2;
}

int32_t CutComp_IntersectCircles(CompCircle C1, CompCircle C2, CompPoint& q1, CompPoint& q2) {
  const double r1 = std::fabs(C1.R);
  const double r2 = std::fabs(C2.R);
  if (C1.cx == C2.cx && C1.cy == C2.cy && r1 == r2) return 1;
  const double d = std::hypot(C2.cx - C1.cx, C2.cy - C1.cy);
  if (r1 + r2 < d || std::fabs(r2 - r1) > d) return 0;
  // d > 0 here: equal centres ended above (same radii) or in the test before.
  const double ux = (C2.cx - C1.cx) / d;
  const double uy = (C2.cy - C1.cy) / d;
  if (std::fabs(d - r2 - r1) < COMP_TOUCH_EPS) {
    q1 = {C1.cx + r1 * ux, C1.cy + r1 * uy};
    return 2;
  }
  if (std::fabs(d - std::fabs(r2 - r1)) < COMP_TOUCH_EPS) {
    const double s = r1 > r2 ? 1.0 : -1.0;
    q1 = {C1.cx + s * r1 * ux, C1.cy + s * r1 * uy};
    return 2;
  }
  // The radical line: its direction (uy, -ux) points right of c1 -> c2, so
  // the earlier crossing along it lies on the left.
  const CompLine radical{ux, uy,
                         ((C2.R - C1.R) * (C2.R + C1.R) / d - ux * (C1.cx + C2.cx) - uy * (C1.cy + C2.cy)) / 2};
  // Near tangency rounding may leave one crossing or none.
  const int32_t n = CutComp_IntersectLineCircle(radical, C1, q1, q2);
  if (n == 2) return 3;
  if (n == 1) return 2;
  return 0;
}

int32_t CutComp_TangentPoints(CompPoint p, CompCircle C, CompPoint& q1, CompPoint& q2) {
  const double dx = p.x - C.cx;
  const double dy = p.y - C.cy;
  if (dx * dx + dy * dy <= C.R * C.R) return 0;
  // The touch points are where C meets the polar line of p, written as
  // y = m·x + k (or x = m·y + k when dy is 0), and lie on the circle over the
  // diameter from the centre to p.
  if (dy != 0) {
    const double m = -dx / dy;
    const double k = (C.cx * dx + C.cy * dy + C.R * C.R) / dy;
    const double A = 1 + m * m;
    const double B = 2 * m * k - m * (C.cy + p.y) - (C.cx + p.x);
    const double Cq = k * k - k * (C.cy + p.y) + C.cx * p.x + C.cy * p.y;
    double x1, x2;
    TangentRoots(A, B, Cq, x1, x2);
    q1 = {x1, m * x1 + k};
    q2 = {x2, m * x2 + k};
    return 1;
  }
  const double m = -dy / dx;
  const double k = (C.cx * dx + C.cy * dy + C.R * C.R) / dx;
  const double A = 1 + m * m;
  const double B = 2 * m * k - m * (C.cx + p.x) - (C.cy + p.y);
  const double Cq = k * k - k * (C.cx + p.x) + C.cx * p.x + C.cy * p.y;
  double y1, y2;
  TangentRoots(A, B, Cq, y1, y2);
  q1 = {m * y1 + k, y1};
  q2 = {m * y2 + k, y2};
  return 1;
}

// ---- corners --------------------------------------------------------------------

double CutComp_AngleBetween(CompLine L1, CompLine L2, int32_t side) {
  const double back = std::atan2(-L1.a, L1.b) * RAD_TO_DEG + 180;
  double on = std::atan2(-L2.a, L2.b) * RAD_TO_DEG;
  if (on < 0) on += 360;
  const double delta = back - on;
  if (delta == 0) return 0;
  if (side == 0) return delta > 0 ? 360 - delta : -delta;
  return delta > 0 ? delta : delta + 360;
}

CompLine CutComp_EntryLine(const CompRingEntry& e) { return {e.geom[0], e.geom[1], e.geom[2]}; }
CompCircle CutComp_EntryCircle(const CompRingEntry& e) { return {e.geom[0], e.geom[1], e.geom[2]}; }
CompPoint CutComp_StartPoint(const CompRingEntry& e) { return {e.seg.start[0], e.seg.start[1]}; }
CompPoint CutComp_EndPoint(const CompRingEntry& e) { return {e.seg.end[0], e.seg.end[1]}; }

CompLine CutComp_DirectionAt(const CompRingEntry& e, CompPoint p) {
  return e.seg.kind == COMP_KIND_ARC ? CutComp_TangentLine(p, CutComp_EntryCircle(e)) : CutComp_EntryLine(e);
}

double CutComp_CornerAngle(const CompRingEntry& e1, const CompRingEntry& e2, int32_t side) {
  const CompPoint P = CutComp_StartPoint(e2);
  return CutComp_AngleBetween(CutComp_DirectionAt(e1, P), CutComp_DirectionAt(e2, P), side);
}

int32_t CutComp_CornerType(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side) {
  const bool known1 = e1.seg.kind == COMP_KIND_LINE || e1.seg.kind == COMP_KIND_ARC;
  const bool known2 = e2.seg.kind == COMP_KIND_LINE || e2.seg.kind == COMP_KIND_ARC;
  if (!known1 || !known2) return CORNER_NONE;
  const CompPoint P = CutComp_StartPoint(e2);
  const CompLine L1 = CutComp_DirectionAt(e1, P);
  const CompLine L2 = CutComp_DirectionAt(e2, P);
  // Q - P is e1's tool-side normal at P, scaled by r.
  const CompPoint Q = CutComp_PointAlong(P, L1, r, side);
  CompPoint X;
  if (CutComp_IntersectLines(CutComp_OffsetLine(L1, r, side), CutComp_OffsetLine(L2, r, side), X) == 0) {
    return CORNER_PARALLEL;
  }
  double alpha = std::atan2(-L2.a, L2.b);     // direction of e2 at P
  double beta = std::atan2(Q.y - P.y, Q.x - P.x);  // e1's tool-side normal
  double turn;  // how far the path turns away from the tool
  if (side == 0) {
    if (beta < alpha) beta += COMP_TWO_PI;
    turn = beta - alpha - COMP_HALF_PI;
  } else {
    if (beta > alpha) alpha += COMP_TWO_PI;
    turn = alpha - beta - COMP_HALF_PI;
  }
  if (turn > COMP_PI || turn < 0) return CORNER_INSIDE;
  // |X - P| = r / cos(turn / 2): beyond r·√2 the turn exceeds 90 degrees.
  return Dist2(X, P) > 2 * r * r ? CORNER_ACUTE : CORNER_OBTUSE;
}

int32_t CutComp_IntersectOffsets(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                                 CompPoint& out) {
  const CompPoint P = CutComp_StartPoint(e2);
  const int32_t k1 = e1.seg.kind;
  const int32_t k2 = e2.seg.kind;
  if (k1 == COMP_KIND_LINE && k2 == COMP_KIND_LINE) {
    return CutComp_IntersectLines(CutComp_OffsetLine(CutComp_EntryLine(e1), r, side),
                                  CutComp_OffsetLine(CutComp_EntryLine(e2), r, side), out);
  }
  if (k1 == COMP_KIND_LINE && k2 == COMP_KIND_ARC) {
    return OffsetLineCircle(CutComp_EntryLine(e1), CutComp_EntryCircle(e2), P, r, side, out);
  }
  if (k1 == COMP_KIND_ARC && k2 == COMP_KIND_LINE) {
    return OffsetLineCircle(CutComp_EntryLine(e2), CutComp_EntryCircle(e1), P, r, side, out);
  }
  if (k1 == COMP_KIND_ARC && k2 == COMP_KIND_ARC) {
    const CompCircle C1 = CutComp_EntryCircle(e1);
    const CompCircle C2 = CutComp_EntryCircle(e2);
    CompPoint q1, q2;
    const int32_t code = CutComp_IntersectCircles(C2, C1, q1, q2);
    if (code <= 1) return 0;
    const int32_t k = code == 2 ? 1 : NearerIndex(q1, q2, P);
    CompCircle O1, O2;
    if (CutComp_OffsetCircle(C1, r, side, O1) == 0 || CutComp_OffsetCircle(C2, r, side, O2) == 0) return 0;
    const int32_t m = CutComp_IntersectCircles(O2, O1, q1, q2);
    if (m == 2) {
      out = q1;
      return 1;
    }
    if (m == 3) {
      out = k == 1 ? q1 : q2;
      return 1;
    }
    return 0;
  }
  return 0;
}
