// Ring entries for compensation tests: lines and arcs in the plane with the
// element that CutComp_Begin would give them, and plane-geometry helpers
// that the path checks measure with.
#pragma once

#include <cmath>

#include "interp/cutcomp/cutcomp.h"
#include "interp/cutcomp/cutcomp_geometry.h"

inline CompRingEntry TestLine(CompPoint a, CompPoint b, int32_t state = COMP_ACTIVE) {
  CompRingEntry e{};
  e.seg.kind = COMP_KIND_LINE;
  e.seg.motion = 1;
  e.seg.start[0] = a.x;
  e.seg.start[1] = a.y;
  e.seg.end[0] = b.x;
  e.seg.end[1] = b.y;
  e.state = state;
  const CompLine L = CutComp_LineThroughPoints(a, b);
  e.geom = {L.a, L.b, L.c};
  return e;
}

// Arc from a to b around c; ccw in the plane frame.
inline CompRingEntry TestArc(CompPoint a, CompPoint b, CompPoint c, bool ccw, int32_t state = COMP_ACTIVE) {
  CompRingEntry e{};
  e.seg.kind = COMP_KIND_ARC;
  e.seg.motion = ccw ? 1 : 0;
  e.seg.start[0] = a.x;
  e.seg.start[1] = a.y;
  e.seg.end[0] = b.x;
  e.seg.end[1] = b.y;
  e.seg.centre = {c.x, c.y};
  e.radius = std::hypot(a.x - c.x, a.y - c.y);
  e.state = state;
  e.geom = {c.x, c.y, ccw ? -e.radius : e.radius};
  return e;
}

inline double TestDist(CompPoint p, CompPoint q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Signed distance of p from L (positive on its left).
inline double TestLineDist(CompLine L, CompPoint p) { return L.a * p.x + L.b * p.y + L.c; }
