// Compensation geometry and transitions: elements, offsets, intersections
// (every IntersectCircles code, near-tangent rounding), tangents, corner
// angle and type, and the point lists of start-up, corner and cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interp/cutcomp/cutcomp_transitions.h"
#include "tests/interp/cutcomp/cutcomp_entries.h"

namespace {

constexpr double kEps = 1e-12;

void ExpectPoint(CompPoint got, CompPoint want, double eps = kEps) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

bool Finite(CompPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// ---- elements and points ----------------------------------------------------------

TEST(CutCompGeometry, LineAndItsOffsets) {
  const CompLine L = CutComp_LineThroughPoints({0, 0}, {10, 0});
  EXPECT_EQ(L.a, 0);
  EXPECT_EQ(L.b, 1);
  EXPECT_EQ(L.c, 0);
  // y = 2 on the left, y = -2 on the right.
  const CompLine left = CutComp_OffsetLine(L, 2, 0);
  const CompLine right = CutComp_OffsetLine(L, 2, 1);
  EXPECT_EQ(TestLineDist(left, {3, 2}), 0);
  EXPECT_EQ(TestLineDist(right, {3, -2}), 0);
  // Normal through p, step along, points along normals.
  ExpectPoint(CutComp_StepAlongLine({0, 2}, left, 2, 0), {2, 2});
  ExpectPoint(CutComp_StepAlongLine({0, 7}, left, 2, 1), {-2, 2});  // from the foot (0, 2)
  ExpectPoint(CutComp_PointAlong({4, 0}, L, 2, 0), {4, 2});
  ExpectPoint(CutComp_PointAlong({4, 0}, L, 2, 1), {4, -2});
  const CompLine n = CutComp_NormalLine({4, 1}, L);
  EXPECT_NEAR(TestLineDist(n, {4, -9}), 0, kEps);
  const CompLine through = CutComp_LineThroughPoint(L, {0, 3});
  EXPECT_NEAR(TestLineDist(through, {-8, 3}), 0, kEps);
}

TEST(CutCompGeometry, OffsetCircleTable) {
  struct Row {
    double R, r;
    int32_t side;
    int32_t valid;
    double R2;
  };
  const Row rows[] = {
      {5, 2, 0, 1, 7},  {5, 2, 1, 1, 3},  {5, 5, 1, 0, 0},   {-5, 2, 0, 1, -3},
      {-5, 2, 1, 1, -7}, {-5, 5, 0, 0, 0}, {-2, 3, 0, 0, 1}, {0, 2, 0, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("R " + std::to_string(row.R) + " r " + std::to_string(row.r) + " side " +
                 std::to_string(row.side));
    CompCircle out;
    EXPECT_EQ(CutComp_OffsetCircle({1, 1, row.R}, row.r, row.side, out), row.valid);
    if (row.valid == 1) {
      EXPECT_EQ(out.R, row.R2);
    }
  }
}

TEST(CutCompGeometry, TangentLineFollowsTheArcAndPointAlongArcOffsetsIt) {
  // Clockwise circle R 5 at (5, 0): travel is -y, side 0 (left) is outside.
  const CompLine cw = CutComp_TangentLine({5, 0}, {0, 0, 5});
  EXPECT_NEAR(cw.b, 0, kEps);
  EXPECT_NEAR(-cw.a, -1, kEps);
  ExpectPoint(CutComp_PointAlongArc({5, 0}, {0, 0, 5}, 2, 0), {7, 0});
  ExpectPoint(CutComp_PointAlongArc({5, 0}, {0, 0, 5}, 2, 1), {3, 0});
  // Counter-clockwise: side 0 is inside.
  ExpectPoint(CutComp_PointAlongArc({0, 5}, {0, 0, -5}, 2, 0), {0, 3});
}

// ---- intersections ------------------------------------------------------------------

TEST(CutCompGeometry, LinesAndLineCircle) {
  CompPoint p;
  ASSERT_EQ(CutComp_IntersectLines({0, 1, -2}, {1, 0, -2}, p), 1);
  ExpectPoint(p, {2, 2});
  // Directions 1e-10 rad apart, and opposite: parallel.
  const CompLine x = CutComp_LineThroughPoints({0, 0}, {1, 0});
  EXPECT_EQ(CutComp_IntersectLines(x, {-std::sin(1e-10), std::cos(1e-10), 1}, p), 0);
  EXPECT_EQ(CutComp_IntersectLines(x, CutComp_LineThroughPoints({5, 1}, {0, 1}), p), 0);
  EXPECT_EQ(CutComp_IntersectLines(x, {-std::sin(1e-8), std::cos(1e-8), 0}, p), 1);

  for (double R : {5.0, -5.0}) {
    CompPoint q1, q2;
    ASSERT_EQ(CutComp_IntersectLineCircle({0, 1, 0}, {0, 0, R}, q1, q2), 2);
    ExpectPoint(q1, {-5, 0});  // earlier along the line's direction +x
    ExpectPoint(q2, {5, 0});
    ASSERT_EQ(CutComp_IntersectLineCircle({0, 1, -5}, {0, 0, R}, q1, q2), 1);
    ExpectPoint(q1, {0, 5});
    EXPECT_EQ(CutComp_IntersectLineCircle({0, 1, -5.5}, {0, 0, R}, q1, q2), 0);
  }
}

TEST(CutCompGeometry, IntersectCirclesEveryCode) {
  struct Row {
    const char* name;
    CompCircle c1, c2;
    int32_t code;
    CompPoint q1, q2;
  };
  const Row rows[] = {
      {"apart", {0, 0, 2}, {10, 0, 3}, 0, {}, {}},
      {"nested", {0, 0, 10}, {1, 0, -2}, 0, {}, {}},
      {"same centre, other radius", {0, 0, 10}, {0, 0, 2}, 0, {}, {}},
      {"coincident (signs differ)", {1, 1, 4}, {1, 1, -4}, 1, {}, {}},
      {"touching outside", {0, 0, 2}, {5, 0, -3}, 2, {2, 0}, {}},
      {"touching inside, C1 larger", {0, 0, 5}, {2, 0, 3}, 2, {5, 0}, {}},
      {"touching inside, C1 smaller", {2, 0, 3}, {0, 0, 5}, 2, {5, 0}, {}},
      {"crossing: q1 left of c1 -> c2", {0, 0, 5}, {6, 0, 5}, 3, {3, 4}, {3, -4}},
      {"crossing, upward", {0, 0, 5}, {0, 6, -5}, 3, {-4, 3}, {4, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CompPoint q1, q2;
    ASSERT_EQ(CutComp_IntersectCircles(row.c1, row.c2, q1, q2), row.code);
    if (row.code >= 2) {
      ExpectPoint(q1, row.q1);
    }
    if (row.code == 3) {
      ExpectPoint(q2, row.q2);
    }
  }
}

TEST(CutCompGeometry, NearTangentCirclesPassTheRealCount) {
  // Circles 3e-9 short of touching far from the origin: the radical line
  // rounds onto or past C1, so it meets C1 once or not at all. The code
  // follows that count and no unset point is handed out.
  struct Row {
    CompCircle c1, c2;
    int32_t code;
  };
  const Row rows[] = {
      {{1000.1369999999999, 500.11000000000001, 100}, {1075.5347644546121, 565.81522973589517, 0.01}, 2},
      {{1081.6383000000001, 565.54899999999998, 100}, {1155.8258448920017, 498.48031667986027, 0.01}, 0},
  };
  for (const Row& row : rows) {
    CompPoint q1{NAN, NAN}, q2{NAN, NAN};
    ASSERT_EQ(CutComp_IntersectCircles(row.c1, row.c2, q1, q2), row.code);
    if (row.code == 2) {
      ASSERT_TRUE(Finite(q1));
      EXPECT_NEAR(TestDist(q1, {row.c1.cx, row.c1.cy}), 100, 1e-6);
      EXPECT_NEAR(TestDist(q1, {row.c2.cx, row.c2.cy}), 0.01, 1e-6);
    }
  }
}

TEST(CutCompGeometry, TangentPoints) {
  CompPoint q1, q2;
  // Exactly on the circle, and inside: none.
  EXPECT_EQ(CutComp_TangentPoints({2, 0}, {0, 0, 2}, q1, q2), 0);
  EXPECT_EQ(CutComp_TangentPoints({0, -2}, {0, 0, 2}, q1, q2), 0);
  EXPECT_EQ(CutComp_TangentPoints({1, 1}, {0, 0, 2}, q1, q2), 0);
  // From (-10, 0) (dy = 0: the exchanged form) and from a general point.
  for (CompPoint p : {CompPoint{-10, 1}, CompPoint{3, -7}}) {
    const CompCircle C{1, 1, 2};
    ASSERT_EQ(CutComp_TangentPoints(p, C, q1, q2), 1);
    for (CompPoint q : {q1, q2}) {
      EXPECT_NEAR(TestDist(q, {1, 1}), 2, 1e-12);
      EXPECT_NEAR((q.x - 1) * (q.x - p.x) + (q.y - 1) * (q.y - p.y), 0, 1e-12);  // radius ⟂ tangent
    }
    EXPECT_GT(TestDist(q1, q2), 1);
  }
  // A point a rounding step outside the circle: the discriminant comes out
  // below zero and is taken as zero; the one touch point is finite.
  ASSERT_EQ(CutComp_TangentPoints({1.201997996000669, 0.60200399866400023},
                                  {0.20000000000000001, 0.59999999999999998, 1.002}, q1, q2),
            1);
  ASSERT_TRUE(Finite(q1) && Finite(q2));
  EXPECT_NEAR(q1.x, 1.201997996000669, 1e-6);
}

// ---- corners ------------------------------------------------------------------------

TEST(CutCompGeometry, AngleBetween) {
  const CompLine east = CutComp_LineThroughPoints({0, 0}, {1, 0});
  const CompLine north = CutComp_LineThroughPoints({0, 0}, {0, 1});
  const CompLine west = CutComp_LineThroughPoints({0, 0}, {-1, 0});
  const CompLine south = CutComp_LineThroughPoints({0, 0}, {0, -1});
  EXPECT_EQ(CutComp_AngleBetween(east, east, 0), 180);
  EXPECT_EQ(CutComp_AngleBetween(east, east, 1), 180);
  EXPECT_EQ(CutComp_AngleBetween(west, west, 0), 180);
  EXPECT_EQ(CutComp_AngleBetween(east, north, 0), 270);  // left turn, tool inside
  EXPECT_EQ(CutComp_AngleBetween(east, north, 1), 90);
  EXPECT_EQ(CutComp_AngleBetween(west, south, 0), 270);
  EXPECT_EQ(CutComp_AngleBetween(east, south, 0), 90);
  EXPECT_EQ(CutComp_AngleBetween(east, west, 0), 0);  // reversal
  EXPECT_EQ(CutComp_AngleBetween(east, west, 1), 0);
}

TEST(CutCompGeometry, CornerTypeTable) {
  const CompRingEntry in = TestLine({-10, 0}, {0, 0});
  struct Row {
    const char* name;
    CompRingEntry e2;
    int32_t side;
    int32_t type;
  };
  const double c120 = std::cos(-120 * COMP_PI / 180), s120 = std::sin(-120 * COMP_PI / 180);
  const Row rows[] = {
      {"right 90, tool left", TestLine({0, 0}, {0, -10}), 0, CORNER_OBTUSE},
      {"right 45, tool left", TestLine({0, 0}, {10, -10}), 0, CORNER_OBTUSE},
      {"right 120, tool left", TestLine({0, 0}, {10 * c120, 10 * s120}), 0, CORNER_ACUTE},
      {"left 90, tool left", TestLine({0, 0}, {0, 10}), 0, CORNER_INSIDE},
      {"left 150, tool left", TestLine({0, 0}, {-10, 5}), 0, CORNER_INSIDE},
      {"left 90, tool right", TestLine({0, 0}, {0, 10}), 1, CORNER_OBTUSE},
      {"right 90, tool right", TestLine({0, 0}, {0, -10}), 1, CORNER_INSIDE},
      {"tangent arc", TestArc({0, 0}, {5, 5}, {0, 5}, true), 0, CORNER_PARALLEL},
      {"reversal", TestLine({0, 0}, {-5, 0}), 0, CORNER_PARALLEL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CutComp_CornerType(in, row.e2, 2, row.side), row.type);
  }
  CompRingEntry odd = in;
  odd.seg.kind = 7;
  EXPECT_EQ(CutComp_CornerType(odd, rows[0].e2, 2, 0), CORNER_NONE);
  EXPECT_EQ(CutComp_CornerType(in, odd, 2, 0), CORNER_NONE);
}

TEST(CutCompGeometry, IntersectOffsets) {
  CompPoint p;
  // Inside corner of two lines: at r 0 the corner itself, at r 2 the crossing.
  const CompRingEntry a = TestLine({-10, 0}, {0, 0});
  const CompRingEntry b = TestLine({0, 0}, {0, 10});
  ASSERT_EQ(CutComp_IntersectOffsets(a, b, 0, 0, p), 1);
  ExpectPoint(p, {0, 0});
  ASSERT_EQ(CutComp_IntersectOffsets(a, b, 2, 0, p), 1);
  ExpectPoint(p, {-2, 2});

  // Line into a counter-clockwise arc that turns left more sharply, tool
  // inside both: the offset crossing next to P, r from each element (the
  // far crossing of the two offsets lies on the other side of the circle).
  const CompRingEntry arc = TestArc({0, 0}, {-5, 5}, {-5, 0}, true);
  ASSERT_EQ(CutComp_IntersectOffsets(a, arc, 2, 0, p), 1);
  EXPECT_NEAR(p.y, 2, kEps);
  EXPECT_NEAR(TestDist(p, {-5, 0}), 3, kEps);
  EXPECT_LT(TestDist(p, {0, 0}), 4);
  // The same corner run backwards (arc then line), and arc into arc.
  const CompRingEntry arcBack = TestArc({-5, 5}, {0, 0}, {-5, 0}, false);
  const CompRingEntry out = TestLine({0, 0}, {-10, 0});
  ASSERT_EQ(CutComp_IntersectOffsets(arcBack, out, 2, 1, p), 1);
  EXPECT_NEAR(p.y, 2, kEps);
  EXPECT_NEAR(TestDist(p, {-5, 0}), 3, kEps);
  // Two clockwise arcs crossing at P and again at (0, -6); the tool on the
  // left is outside both, on the inside of the left turn at P.
  const CompRingEntry arc1 = TestArc({-9, -3}, {0, 0}, {-4, -3}, false);
  const CompRingEntry arc2 = TestArc({0, 0}, {9, -3}, {4, -3}, false);
  ASSERT_EQ(CutComp_CornerType(arc1, arc2, 2, 0), CORNER_INSIDE);
  ASSERT_EQ(CutComp_IntersectOffsets(arc1, arc2, 2, 0, p), 1);
  ExpectPoint(p, {0, -3 + std::sqrt(33.0)}, 1e-12);
  // An arc too small for the tool on its inside: no point.
  const CompRingEntry tiny = TestArc({0, 0}, {-1, 1}, {-1, 0}, true);
  EXPECT_EQ(CutComp_IntersectOffsets(a, tiny, 2, 0, p), 0);
}

// ---- transitions (r 2, side 0) -----------------------------------------------------

enum class Kind { STARTUP, CORNER, END };

int32_t Transit(Kind k, const CompRingEntry& e1, const CompRingEntry& e2, std::vector<CompPoint>& out) {
  CompPointList pts{};
  int32_t m = -1;
  int32_t r = 0;
  switch (k) {
    case Kind::STARTUP: r = CutComp_StartUp(e1, e2, 2, 0, pts, m); break;
    case Kind::CORNER: r = CutComp_Corner(e1, e2, 2, 0, pts, m); break;
    case Kind::END: r = CutComp_EndCorner(e1, e2, 2, 0, pts, m); break;
  }
  out.clear();
  if (r == 0) out.assign(pts.begin(), pts.begin() + m);
  return r;
}

struct TransitionRow {
  const char* name;
  Kind kind;
  CompRingEntry e1, e2;
  int32_t result;
  std::vector<CompPoint> points;
};

TEST(CutCompTransitions, Table) {
  const CompRingEntry startUp = TestLine({-10, 0}, {0, 0}, COMP_STARTUP);
  const CompRingEntry east = TestLine({-10, 0}, {0, 0});
  const double r2 = std::sqrt(2.0);
  const double c120 = std::cos(-120 * COMP_PI / 180), s120 = std::sin(-120 * COMP_PI / 180);
  // (-10, -5) from P: d2 = (-2, -1)/√5, N2 = (1, -2)/√5 (left of d2).
  const double s5 = std::sqrt(5.0);
  const CompPoint p2Sharp{2 / s5, -4 / s5};
  const TransitionRow rows[] = {
      {"start-up, left turn", Kind::STARTUP, startUp, TestLine({0, 0}, {0, 10}), 0, {{-2, 0}}},
      {"start-up straight on (180: first row)", Kind::STARTUP, startUp, TestLine({0, 0}, {10, 0}), 0, {{0, 2}}},
      {"start-up sharp right", Kind::STARTUP, startUp, TestLine({0, 0}, {-10, -5}), 0,
       {{2, 2}, {p2Sharp.x + 4 / s5, p2Sharp.y + 2 / s5}}},
      {"start-up right 90 (90: last row)", Kind::STARTUP, startUp, TestLine({0, 0}, {0, -10}), 0, {{2, 2}, {2, 2}}},
      {"start-up into an arc, sharp", Kind::STARTUP, startUp, TestArc({0, 0}, {-10, 0}, {-5, 0}, false), 0,
       {{2, 2}, {2, 2}, {2, 0}}},
      {"start-up, S within r of P", Kind::STARTUP, TestLine({-1.5, 0}, {0, 0}, COMP_STARTUP),
       TestLine({0, 0}, {10, -10}), 57, {}},
      {"corner right 90", Kind::CORNER, east, TestLine({0, 0}, {0, -10}), 0, {{2, 2}}},
      {"corner right 120", Kind::CORNER, east, TestLine({0, 0}, {10 * c120, 10 * s120}), 0,
       {{2, 2}, {2 * s120 * -1 - 2 * c120, 2 * c120 - 2 * s120}}},
      {"corner inside", Kind::CORNER, east, TestLine({0, 0}, {0, 10}), 0, {{-2, 2}}},
      {"corner inside 45", Kind::CORNER, east, TestLine({0, 0}, {10, 10}), 0, {{2 * (1 - r2), 2}}},
      {"line into tangent arc", Kind::CORNER, east, TestArc({0, 0}, {5, 5}, {0, 5}, true), 0, {{0, 2}}},
      {"reversal", Kind::CORNER, east, TestLine({0, 0}, {-5, 0}), 0, {{0, -2}}},
      {"inside into ccw arc of radius 2", Kind::CORNER, east, TestArc({0, 0}, {-2, 2}, {-2, 0}, true), 57, {}},
      {"cancel straight on", Kind::END, east, TestLine({0, 0}, {10, 0}, COMP_CANCEL), 0, {{0, 2}}},
      {"cancel left turn", Kind::END, east, TestLine({0, 0}, {0, 10}, COMP_CANCEL), 0, {{0, 2}}},
      {"cancel right 90 (90: last row)", Kind::END, east, TestLine({0, 0}, {0, -10}, COMP_CANCEL), 0,
       {{2, 2}, {2, 2}}},
      {"cancel, E within r of P", Kind::END, east, TestLine({0, 0}, {1, -1}, COMP_CANCEL), 57, {}},
  };
  for (const TransitionRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<CompPoint> got;
    ASSERT_EQ(Transit(row.kind, row.e1, row.e2, got), row.result);
    ASSERT_EQ(got.size(), row.points.size());
    for (size_t i = 0; i < got.size(); ++i) ExpectPoint(got[i], row.points[i], 1e-12);
  }
}

// Start-up and cancel between 90 and 180 degrees: the path leaves S (or
// reaches E) along a tangent to the circle of radius r around P.
TEST(CutCompTransitions, TangentRowsTouchTheCircleAroundP) {
  std::vector<CompPoint> got;
  // Start-up right 45: one point on e2's offset, reached from S on a tangent.
  ASSERT_EQ(Transit(Kind::STARTUP, TestLine({-10, 0}, {0, 0}, COMP_STARTUP), TestLine({0, 0}, {10, -10}), got), 0);
  ASSERT_EQ(got.size(), 1u);
  const CompLine o2 = CutComp_OffsetLine(CutComp_LineThroughPoints({0, 0}, {10, -10}), 2, 0);
  EXPECT_NEAR(TestLineDist(o2, got[0]), 0, 1e-12);
  const CompLine lead = CutComp_LineThroughPoints({-10, 0}, got[0]);
  EXPECT_NEAR(TestLineDist(lead, {0, 0}), -2, 1e-12);  // P lies r to the right of the lead-in
  EXPECT_GT(got[0].x, 0);

  // The same into a clockwise arc: [X'', P2'], X'' on the offset arc's tangent at P2'.
  const CompRingEntry arc = TestArc({0, 0}, {10, -10}, {0, -10}, false);
  ASSERT_EQ(Transit(Kind::STARTUP, TestLine({-10, -10}, {0, 0}, COMP_STARTUP), arc, got), 0);
  ASSERT_EQ(got.size(), 2u);
  ExpectPoint(got[1], {0, 2});
  EXPECT_NEAR(got[0].y, 2, 1e-12);
  EXPECT_NEAR(TestLineDist(CutComp_LineThroughPoints({-10, -10}, got[0]), {0, 0}), -2, 1e-12);

  // Cancel right 45: one point on e1's offset, the way on to E touches the circle.
  const CompPoint E{10, -10};
  ASSERT_EQ(Transit(Kind::END, TestLine({-10, 0}, {0, 0}), TestLine({0, 0}, E, COMP_CANCEL), got), 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].y, 2, 1e-12);
  EXPECT_NEAR(std::fabs(TestLineDist(CutComp_LineThroughPoints(got[0], E), {0, 0})), 2, 1e-12);

  // Cancel from an arc: [P1', Y''].
  const CompRingEntry arcIn = TestArc({-10, -10}, {0, 0}, {0, -10}, false);
  ASSERT_EQ(Transit(Kind::END, arcIn, TestLine({0, 0}, {10, -20}, COMP_CANCEL), got), 0);
  ASSERT_EQ(got.size(), 2u);
  ExpectPoint(got[0], {0, 2});
  EXPECT_NEAR(got[1].y, 2, 1e-12);
}

TEST(CutCompTransitions, ArcCornerRowsAndArcsTooSmallForTheTool) {
  std::vector<CompPoint> got;
  const CompRingEntry east = TestLine({-10, 0}, {0, 0});
  // Obtuse line into a counter-clockwise arc leaving downward (tool outside
  // it): [X, P2'] with X the crossing of the tangent offsets.
  const CompRingEntry down = TestArc({0, 0}, {5, -5}, {5, 0}, true);
  ASSERT_EQ(Transit(Kind::CORNER, east, down, got), 0);
  ASSERT_EQ(got.size(), 2u);
  ExpectPoint(got[0], {2, 2});
  ExpectPoint(got[1], {2, 0});
  // Acute arc into line: [P1', P1' + r·d1, P2' - r·d2].
  // The clockwise arc arrives heading -y; the line turns right by 121 degrees.
  const CompRingEntry arcIn = TestArc({-5, -5}, {0, 0}, {-5, 0}, false);
  const CompRingEntry back = TestLine({0, 0}, {-5, 3});
  ASSERT_EQ(CutComp_CornerType(arcIn, back, 2, 0), CORNER_ACUTE);
  ASSERT_EQ(Transit(Kind::CORNER, arcIn, back, got), 0);
  ASSERT_EQ(got.size(), 3u);
  ExpectPoint(got[0], {2, 0});
  ExpectPoint(got[1], {2, -2});
  EXPECT_NEAR(TestDist(got[2], {0, 0}), 2 * std::sqrt(2.0), 1e-12);
  // Obtuse out of the same arc: into a line [P1', X], into a clockwise arc
  // leaving west [P1', X, P2'].
  ASSERT_EQ(Transit(Kind::CORNER, arcIn, TestLine({0, 0}, {-10, 0}), got), 0);
  ASSERT_EQ(got.size(), 2u);
  ExpectPoint(got[0], {2, 0});
  ExpectPoint(got[1], {2, -2});
  ASSERT_EQ(Transit(Kind::CORNER, arcIn, TestArc({0, 0}, {-5, 5}, {0, 5}, false), got), 0);
  ASSERT_EQ(got.size(), 3u);
  ExpectPoint(got[0], {2, 0});
  ExpectPoint(got[1], {2, -2});
  ExpectPoint(got[2], {0, -2});

  // Radius not larger than r with the tool inside: 57 at every corner type
  // and at start-up and cancel, never a point at or beyond the centre.
  const double c = std::cos(-120 * COMP_PI / 180), s = std::sin(-120 * COMP_PI / 180);
  struct Row {
    const char* name;
    Kind kind;
    CompRingEntry e1, e2;
  };
  const Row rows[] = {
      {"start-up into it", Kind::STARTUP, TestLine({-10, 0}, {0, 0}, COMP_STARTUP),
       TestArc({0, 0}, {0, 3}, {0, 1.5}, true)},
      {"obtuse", Kind::CORNER, east, TestArc({0, 0}, {1.5, -1.5}, {1.5, 0}, true)},
      {"acute", Kind::CORNER, east, TestArc({0, 0}, {3 * -s, 3 * c}, {-1.5 * s, 1.5 * c}, true)},
      {"parallel", Kind::CORNER, east, TestArc({0, 0}, {0, 4}, {0, 2}, true)},
      {"out of it, obtuse", Kind::CORNER, TestArc({-2, 2}, {0, 0}, {0, 2}, true), TestLine({0, 0}, {0, -10})},
      {"cancel out of it", Kind::END, TestArc({-2, 2}, {0, 0}, {0, 2}, true),
       TestLine({0, 0}, {10, 0}, COMP_CANCEL)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Transit(row.kind, row.e1, row.e2, got), 57);
  }
  CompRingEntry odd = east;
  odd.seg.kind = 3;
  EXPECT_EQ(Transit(Kind::CORNER, odd, TestLine({0, 0}, {0, 10}), got), 57);
  EXPECT_EQ(Transit(Kind::STARTUP, TestLine({-10, 0}, {0, 0}), odd, got), 57);
}

}  // namespace
