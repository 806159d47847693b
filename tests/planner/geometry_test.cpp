// Plane permutation, sweeps, arc step counts, bounding boxes, quadrants and
// arc centres.
#include "planner/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "platform/convert.h"

namespace {

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { gAxisCount = 5; }
  void TearDown() override { gAxisCount = 3; }
};

constexpr double kDeg = std::numbers::pi / 180.0;

TEST_F(GeometryTest, PermuteByPlaneTable) {
  const std::array<double, 5> src{1, 2, 3, 4, 5};
  struct Case { int32_t plane; std::array<double, 5> want; };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5}},
      {1, {1, 3, 2, 4, 5}},
      {2, {3, 1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    std::array<double, 5> dst{};
    EXPECT_EQ(Geo_PermuteByPlane(dst, src, c.plane), 0);
    EXPECT_EQ(dst, c.want) << "plane " << c.plane;
  }
  // In place gives the same as a copy.
  std::array<double, 5> inPlace = src;
  EXPECT_EQ(Geo_PermuteByPlane(inPlace, inPlace, 2), 0);
  EXPECT_EQ(inPlace, (std::array<double, 5>{3, 1, 2, 4, 5}));

  for (int32_t bad : {3, -1}) {
    std::array<double, 5> dst{9, 9, 9, 9, 9};
    EXPECT_EQ(Geo_PermuteByPlane(dst, src, bad), 54);
    EXPECT_EQ(dst, (std::array<double, 5>{9, 9, 9, 9, 9}));
  }

  // Axes at or above the axis count are left alone.
  gAxisCount = 3;
  std::array<double, 5> dst{0, 0, 0, 7, 7};
  EXPECT_EQ(Geo_PermuteByPlane(dst, src, 1), 0);
  EXPECT_EQ(dst, (std::array<double, 5>{1, 3, 2, 7, 7}));
}

TEST_F(GeometryTest, AnglesAndSweeps) {
  EXPECT_DOUBLE_EQ(Geo_AngleDeg(1, 0), 0);
  EXPECT_DOUBLE_EQ(Geo_AngleDeg(0, 1), 90);
  EXPECT_DOUBLE_EQ(Geo_AngleDeg(0, -1), 270);
  // Identical vectors are a full circle either way.
  EXPECT_DOUBLE_EQ(Geo_SweepDeg(3, 4, 3, 4, ARC_CW), 360);
  EXPECT_DOUBLE_EQ(Geo_SweepDeg(3, 4, 3, 4, ARC_CCW), 360);
  EXPECT_NEAR(Geo_SweepDeg(1, 0, 0, 1, ARC_CCW), 90, 1e-12);
  EXPECT_NEAR(Geo_SweepDeg(1, 0, 0, 1, ARC_CW), 270, 1e-12);
  EXPECT_NEAR(Geo_SweepDeg(std::cos(350 * kDeg), std::sin(350 * kDeg), std::cos(10 * kDeg),
                           std::sin(10 * kDeg), ARC_CCW),
              20, 1e-9);

  // Tangent of a counter-clockwise arc at (2, 0) points along +Y, clockwise -Y.
  double x = 2, y = 0;
  Geo_PerpDir(x, y, ARC_CCW);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_NEAR(y, 1, 1e-15);
  x = 2, y = 0;
  Geo_PerpDir(x, y, ARC_CW);
  EXPECT_NEAR(y, -1, 1e-15);
  x = 0, y = 0;
  Geo_PerpDir(x, y, ARC_CW);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(GeometryTest, OctantTable) {
  const double h = 10 / std::numbers::sqrt2;
  struct Case { double deg; int32_t octant; double d; };
  // d measured from the octant's clockwise boundary along its driving axis.
  const Case cases[] = {
      {10, 0, 10 * std::sin(10 * kDeg)},  {80, 1, h - 10 * std::cos(80 * kDeg)},
      {100, 2, 10 * std::sin(10 * kDeg)}, {170, 3, h - 10 * std::sin(10 * kDeg)},
      {190, 4, 10 * std::sin(10 * kDeg)}, {260, 5, h - 10 * std::cos(80 * kDeg)},
      {280, 6, 10 * std::sin(10 * kDeg)}, {350, 7, h - 10 * std::sin(10 * kDeg)},
  };
  for (const Case& c : cases) {
    double d = -1;
    EXPECT_EQ(Geo_ArcOctant(10 * std::cos(c.deg * kDeg), 10 * std::sin(c.deg * kDeg), h, d), c.octant)
        << c.deg;
    EXPECT_NEAR(d, c.d, 1e-9) << c.deg;
  }
}

TEST_F(GeometryTest, ArcOctantStepsQuarterAndFullCircle) {
  // r 10 at 1000 pulses per unit.
  int32_t x0 = 10000, y0 = 0, x1 = 0, y1 = 10000, steps = -1;
  EXPECT_EQ(Geo_ArcOctantSteps(x0, y0, x1, y1, 1000, ARC_CCW, steps), 0);
  EXPECT_EQ(steps, 14142);  // 10000 * sqrt 2
  EXPECT_EQ(Geo_ArcOctantSteps(x0, y0, x1, y1, 1000, ARC_CW, steps), 0);
  EXPECT_EQ(steps, 42426);  // the other three quarters

  for (int32_t dir : {ARC_CW, ARC_CCW}) {
    int32_t a = 10000, b = 0, c = 10000, d = 0;
    Geo_ArcOctantSteps(a, b, c, d, 1000, dir, steps);
    EXPECT_EQ(steps, 56569) << dir;
  }

  // A start on the centre has no steps.
  int32_t a = 1, b = -1, c = 500, d = 0;
  Geo_ArcOctantSteps(a, b, c, d, 1000, ARC_CW, steps);
  EXPECT_EQ(steps, 0);
}

TEST_F(GeometryTest, ArcOctantStepsMovesEndOntoCircle) {
  // End a few pulses off the radius-10 circle: kept X, Y recomputed.
  int32_t x0 = 10000, y0 = 0, x1 = 6000, y1 = 8003, steps = 0;
  Geo_ArcOctantSteps(x0, y0, x1, y1, 1000, ARC_CCW, steps);
  EXPECT_EQ(x1, 6000);
  EXPECT_EQ(y1, 8000);

  // The kept coordinate lies beyond the radius: the root is clamped at 0,
  // the end lands on the axis and the count stays finite (half a circle).
  x0 = 10000, y0 = 0, x1 = -10500, y1 = 0;
  Geo_ArcOctantSteps(x0, y0, x1, y1, 1000, ARC_CCW, steps);
  EXPECT_EQ(x1, -10500);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(steps, 28284);
}

TEST_F(GeometryTest, ArcOctantStepsBothWaysMakeOneCircle) {
  // Whatever octants the two points lie in, the clockwise and the counter-
  // clockwise counts of the same two points add up to the whole circle.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ang(0, 360), rad(0.5, 200);
  const double u = 1000;
  for (int i = 0; i < 2000; ++i) {
    double r = rad(rng), a0 = ang(rng), a1 = ang(rng);
    int32_t x0 = RoundHalfAwayI32(r * std::cos(a0 * kDeg) * u);
    int32_t y0 = RoundHalfAwayI32(r * std::sin(a0 * kDeg) * u);
    int32_t x1 = RoundHalfAwayI32(r * std::cos(a1 * kDeg) * u);
    int32_t y1 = RoundHalfAwayI32(r * std::sin(a1 * kDeg) * u);
    int32_t cw = 0, ccw = 0;
    Geo_ArcOctantSteps(x0, y0, x1, y1, u, ARC_CW, cw);
    Geo_ArcOctantSteps(x0, y0, x1, y1, u, ARC_CCW, ccw);
    double full = 8 * std::hypot(x0 / u, y0 / u) / std::numbers::sqrt2 * u;
    EXPECT_NEAR(cw + ccw, full, 1.0) << r << " " << a0 << " " << a1;
    // The snapped end lies on the start circle within a pulse.
    EXPECT_NEAR(std::hypot(x1, y1), std::hypot(x0, y0), 1.0);
  }
}

TEST_F(GeometryTest, BoundingBoxCrossingFirstAxis) {
  const double r = 10;
  double x0 = r * std::cos(350 * kDeg), y0 = r * std::sin(350 * kDeg);
  double x1 = r * std::cos(10 * kDeg), y1 = r * std::sin(10 * kDeg);
  double minX, maxX, minY, maxY;
  Geo_ArcBoundingBox(x0, y0, x1, y1, r, ARC_CCW, minX, maxX, minY, maxY);
  EXPECT_DOUBLE_EQ(maxX, r - x0);
  EXPECT_DOUBLE_EQ(minX, 0);
  EXPECT_NEAR(minY, 0, 1e-12);
  EXPECT_NEAR(maxY, y1 - y0, 1e-12);
}

TEST_F(GeometryTest, BoundingBoxMatchesSampledArc) {
  // Every pair of start and end quadrants, both directions, short and long
  // arcs within one quadrant: the box equals the extremes of a dense sample.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> inQuadrant(1, 89);
  const double r = 25;
  for (int q0 = 0; q0 < 4; ++q0) {
    for (int q1 = 0; q1 < 4; ++q1) {
      for (int32_t dir : {ARC_CW, ARC_CCW}) {
        for (int rep = 0; rep < 4; ++rep) {
          double a0 = q0 * 90 + inQuadrant(rng), a1 = q1 * 90 + inQuadrant(rng);
          double x0 = r * std::cos(a0 * kDeg), y0 = r * std::sin(a0 * kDeg);
          double x1 = r * std::cos(a1 * kDeg), y1 = r * std::sin(a1 * kDeg);
          double minX, maxX, minY, maxY;
          Geo_ArcBoundingBox(x0, y0, x1, y1, r, dir, minX, maxX, minY, maxY);

          double sweep = Geo_SweepDeg(x0, y0, x1, y1, dir);
          double sMinX = 1e9, sMaxX = -1e9, sMinY = 1e9, sMaxY = -1e9;
          const int n = 20000;
          for (int k = 0; k <= n; ++k) {
            double a = (a0 + (dir == ARC_CCW ? 1 : -1) * sweep * k / n) * kDeg;
            double x = r * std::cos(a) - x0, y = r * std::sin(a) - y0;
            sMinX = std::min(sMinX, x), sMaxX = std::max(sMaxX, x);
            sMinY = std::min(sMinY, y), sMaxY = std::max(sMaxY, y);
          }
          const double tol = 1e-4 * r;  // sampling error of a 20000-point walk
          SCOPED_TRACE(testing::Message() << "q " << q0 << "->" << q1 << " dir " << dir << " a "
                                          << a0 << "->" << a1);
          EXPECT_NEAR(minX, sMinX, tol);
          EXPECT_NEAR(maxX, sMaxX, tol);
          EXPECT_NEAR(minY, sMinY, tol);
          EXPECT_NEAR(maxY, sMaxY, tol);
        }
      }
    }
  }
}

TEST_F(GeometryTest, QuadrantTieBreaks) {
  struct Case { int32_t x, y; int32_t begins; int32_t ends; };
  // begins: exactly one flag set; ends: both or neither.
  const Case cases[] = {
      {5, 3, 0, 0},   {-5, 3, 1, 1},  {-5, -3, 2, 2}, {5, -3, 3, 3},
      {5, 0, 0, 3},   {0, 5, 1, 0},   {-5, 0, 2, 1},  {0, -5, 3, 2},
      {0, 0, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Geo_Quadrant(c.x, c.y, 1, 0), c.begins) << c.x << "," << c.y;
    EXPECT_EQ(Geo_Quadrant(c.x, c.y, 0, 1), c.begins) << c.x << "," << c.y;
    EXPECT_EQ(Geo_Quadrant(c.x, c.y, 0, 0), c.ends) << c.x << "," << c.y;
    EXPECT_EQ(Geo_Quadrant(c.x, c.y, 1, 1), c.ends) << c.x << "," << c.y;
  }
}

TEST_F(GeometryTest, ArcCentreFromRadius) {
  double cx = 99, cy = 99;
  // R equal to half the chord (and below it): the midpoint.
  EXPECT_EQ(Geo_ArcCentreFromRadius(0, 0, 10, 0, 5, ARC_CW, cx, cy), 0);
  EXPECT_DOUBLE_EQ(cx, 5);
  EXPECT_DOUBLE_EQ(cy, 0);
  EXPECT_EQ(Geo_ArcCentreFromRadius(2, 2, 2, 8, -1, ARC_CCW, cx, cy), 0);
  EXPECT_DOUBLE_EQ(cx, 2);
  EXPECT_DOUBLE_EQ(cy, 5);

  // R = +-10 from (0, 0) to (10, 0) clockwise: centres on opposite sides.
  double px, py, nx, ny;
  EXPECT_EQ(Geo_ArcCentreFromRadius(0, 0, 10, 0, 10, ARC_CW, px, py), 0);
  EXPECT_EQ(Geo_ArcCentreFromRadius(0, 0, 10, 0, -10, ARC_CW, nx, ny), 0);
  EXPECT_NEAR(px, 5, 1e-12);
  EXPECT_NEAR(nx, 5, 1e-12);
  EXPECT_NEAR(py, -std::sqrt(75.0), 1e-9);
  EXPECT_NEAR(ny, std::sqrt(75.0), 1e-9);

  // Identical points have no centre.
  cx = cy = 99;
  EXPECT_EQ(Geo_ArcCentreFromRadius(3, 4, 3, 4, 10, ARC_CW, cx, cy), 53);
  EXPECT_EQ(cx, 99);
}

TEST_F(GeometryTest, ArcCentreFromRadiusPicksTheArcBySign) {
  // Random chords, both directions, both signs: the centre is R from both
  // points and the swept arc is short for R > 0 and long for R < 0.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(-50, 50), grow(1.01, 4);
  for (int i = 0; i < 1000; ++i) {
    double x1 = pos(rng), y1 = pos(rng), x2 = pos(rng), y2 = pos(rng);
    double half = std::hypot(x2 - x1, y2 - y1) / 2;
    double r = half * grow(rng);
    for (int32_t dir : {ARC_CW, ARC_CCW}) {
      for (double R : {r, -r}) {
        double cx, cy;
        ASSERT_EQ(Geo_ArcCentreFromRadius(x1, y1, x2, y2, R, dir, cx, cy), 0);
        EXPECT_NEAR(std::hypot(x1 - cx, y1 - cy), r, 1e-6 * r);
        EXPECT_NEAR(std::hypot(x2 - cx, y2 - cy), r, 1e-6 * r);
        double s = Geo_SweepDeg(x1 - cx, y1 - cy, x2 - cx, y2 - cy, dir);
        if (R > 0) EXPECT_LE(s, 180 + 1e-6);
        else EXPECT_GE(s, 180 - 1e-6);
      }
    }
  }
}

TEST_F(GeometryTest, CircleThrough3Points) {
  double cx = 0, cy = 0;
  int32_t dir = -1;
  EXPECT_EQ(Geo_CircleThrough3Points(1, 0, 0, 1, -1, 0, cx, cy, dir), 0);
  EXPECT_NEAR(cx, 0, 1e-15);
  EXPECT_NEAR(cy, 0, 1e-15);
  EXPECT_EQ(dir, ARC_CCW);
  EXPECT_EQ(Geo_CircleThrough3Points(-1, 0, 0, 1, 1, 0, cx, cy, dir), 0);
  EXPECT_EQ(dir, ARC_CW);

  // Off the origin: centre (3, -2), radius 5.
  EXPECT_EQ(Geo_CircleThrough3Points(8, -2, 3, 3, -2, -2, cx, cy, dir), 0);
  EXPECT_NEAR(cx, 3, 1e-12);
  EXPECT_NEAR(cy, -2, 1e-12);
  EXPECT_EQ(dir, ARC_CCW);

  // Collinear: result 1, outputs untouched.
  cx = 7, cy = 8, dir = 9;
  EXPECT_EQ(Geo_CircleThrough3Points(0, 0, 1, 1, 3, 3, cx, cy, dir), 1);
  EXPECT_EQ(cx, 7);
  EXPECT_EQ(cy, 8);
  EXPECT_EQ(dir, 9);
}

}  // namespace
