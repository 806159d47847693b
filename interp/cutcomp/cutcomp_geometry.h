// Plane geometry of cutter radius compensation: the programmed lines and arcs
// as elements, their parallels at the tool radius, intersections, tangents,
// the corner angle and its classification. Everything works on plane
// coordinates [0] and [1] of a CompSegment (x and y here), keeps no state,
// never blocks and never allocates (program-run thread).
#pragma once

#include <array>
#include <cstdint>

#include "interp/cutcomp/cutcomp.h"

struct CompPoint {
  double x = 0;
  double y = 0;
};

// a·x + b·y + c = 0 with a² + b² = 1. Direction (b, -a); (a, b) is the left
// normal. A line built from p to q points along q - p.
struct CompLine {
  double a = 0;
  double b = 0;
  double c = 0;
};

// Centre and signed radius: R > 0 clockwise, R < 0 counter-clockwise.
struct CompCircle {
  double cx = 0;
  double cy = 0;
  double R = 0;
};

enum CornerType : int32_t {
  CORNER_NONE = 0,      // an entry is neither line nor arc
  CORNER_INSIDE = 1,    // the tool is on the inside of the turn
  CORNER_OBTUSE = 2,    // outside, turn of at most 90 degrees
  CORNER_ACUTE = 3,     // outside, turn of more than 90 degrees
  CORNER_PARALLEL = 4,  // offset lines parallel (tangent joint, reversal)
};

// The constants are written out so that every build classifies a corner the
// same way down to the last bit.
inline constexpr double COMP_PI = 3.141592653589793;
inline constexpr double COMP_HALF_PI = 1.5707963267948966;
inline constexpr double COMP_TWO_PI = 6.283185307179586;
inline constexpr double COMP_PARALLEL_EPS = 1e-9;  // |det| below this: parallel
inline constexpr double COMP_TOUCH_EPS = 1e-9;     // circles this close to touching do touch

// ---- elements -------------------------------------------------------------------

// Line from p toward q; p = q is never passed (no motion in the plane is
// rejected before an entry gets an element).
CompLine CutComp_LineThroughPoints(CompPoint p, CompPoint q);
// The parallel of L through p.
CompLine CutComp_LineThroughPoint(CompLine L, CompPoint p);
// The parallel of L at distance r on the tool side (side 0 left, 1 right).
CompLine CutComp_OffsetLine(CompLine L, double r, int32_t side);
// Offset circle into out: 1 valid, 0 when the tool on the inside of the arc
// is as large as the arc or larger (or R is 0).
int32_t CutComp_OffsetCircle(CompCircle C, double r, int32_t side, CompCircle& out);
// The line through p perpendicular to L; its normal is L's direction.
CompLine CutComp_NormalLine(CompPoint p, CompLine L);
// Tangent of C at p (p is never the centre), directed along the arc.
CompLine CutComp_TangentLine(CompPoint p, CompCircle C);

// ---- points ---------------------------------------------------------------------

// p moved by r along L's tool-side normal.
CompPoint CutComp_PointAlong(CompPoint p, CompLine L, double r, int32_t side);
// p on C moved by r along the arc's tool-side normal: its point on the offset arc.
CompPoint CutComp_PointAlongArc(CompPoint p, CompCircle C, double r, int32_t side);
// The point of L at distance r from the foot of p: forward (flag 0) or
// backward (flag 1) along L's direction.
CompPoint CutComp_StepAlongLine(CompPoint p, CompLine L, double r, int32_t flag);

// ---- intersections --------------------------------------------------------------

// 1 and the crossing, or 0 when the lines are parallel (|det| < 1e-9).
int32_t CutComp_IntersectLines(CompLine L1, CompLine L2, CompPoint& out);
// Count 0, 1 (touching: q1) or 2 (q1 the earlier point along L, then q2).
int32_t CutComp_IntersectLineCircle(CompLine L, CompCircle C, CompPoint& q1, CompPoint& q2);
// 0 no point, 1 coincident circles (no point), 2 touching (q1), 3 crossing
// (q1 left of the direction from C1's centre to C2's, q2 right of it).
int32_t CutComp_IntersectCircles(CompCircle C1, CompCircle C2, CompPoint& q1, CompPoint& q2);
// 1 and the two touch points of the tangents from p, or 0 when p lies inside
// or on C.
int32_t CutComp_TangentPoints(CompPoint p, CompCircle C, CompPoint& q1, CompPoint& q2);

// ---- corners --------------------------------------------------------------------

// Angle in degrees between the way back along L1 and the way on along L2,
// measured on the side away from the tool: 180 straight on, above 180 with
// the tool inside the turn, below 180 around its outside, 0 for a reversal.
double CutComp_AngleBetween(CompLine L1, CompLine L2, int32_t side);

// The element of a ring entry and its corner point P (the newer entry's start).
CompLine CutComp_EntryLine(const CompRingEntry& e);
CompCircle CutComp_EntryCircle(const CompRingEntry& e);
CompPoint CutComp_StartPoint(const CompRingEntry& e);
CompPoint CutComp_EndPoint(const CompRingEntry& e);
// The line of a line entry, or the arc's tangent at p.
CompLine CutComp_DirectionAt(const CompRingEntry& e, CompPoint p);

// Corner angle of e1 into e2 at P, arcs taken by their tangents at P.
double CutComp_CornerAngle(const CompRingEntry& e1, const CompRingEntry& e2, int32_t side);
// CornerType of e1 into e2 with tool radius r.
int32_t CutComp_CornerType(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side);
// 1 and the point where the offset paths of e1 and e2 cross next to P, or 0.
int32_t CutComp_IntersectOffsets(const CompRingEntry& e1, const CompRingEntry& e2, double r, int32_t side,
                                 CompPoint& out);
