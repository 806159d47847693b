// Plane and arc geometry (see geometry.h). Every function here is pure and
// may be called from any thread, including the real-time ones: none blocks
// or allocates.
#include "planner/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/convert.h"

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Quadrant of an angle in degrees; an angle that rounded up to 360 counts as 0.
int QuadrantOfAngle(double deg) {
  int q = static_cast<int>(deg / 90.0);
  return (q >= 4 || q < 0) ? 0 : q;
}

// Recomputes one end coordinate so that the end lies on the circle of radius
// r (units): round(sqrt(r^2 - kept^2) * u) pulses, negative when the old value
// was <= 0. A kept coordinate beyond the radius would give sqrt of a negative
// number; it is clamped to 0, which puts the end on the axis.
int32_t OntoCircle(double r, int32_t kept, int32_t old, double u) {
  double k = kept / u;
  double rest = std::max(0.0, r * r - k * k);
  int32_t mag = RoundHalfAwayI32(std::sqrt(rest) * u);
  return old <= 0 ? -mag : mag;
}

}  // namespace

int32_t Geo_PermuteByPlane(std::span<double, AXIS_MAX> dst, std::span<const double, AXIS_MAX> src,
                           int32_t plane) {
  if (!Geo_PlaneValid(plane)) return ERR_BAD_PLANE;
  int n = std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX);
  if (plane == 0) {  // XY keeps every axis in its place
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) dst[k] = src[k];
    return 0;
  }
  std::array<double, AXIS_MAX> in{};
  std::copy(src.begin(), src.end(), in.begin());
  for (int k = 0; k < n; ++k) dst[static_cast<size_t>(Geo_PlaneAxis(plane, k))] = in[static_cast<size_t>(k)];
  return 0;
}

double Geo_AngleDeg(double x, double y) {
  double a = std::atan2(y, x) * kRadToDeg;
  return a < 0 ? a + 360.0 : a;
}

GeoArc Geo_ArcOf(double x0, double y0, double x1, double y1) {
  return GeoArc{x0, y0, x1, y1, Geo_AngleDeg(x0, y0), Geo_AngleDeg(x1, y1)};
}

double Geo_ArcSweepDeg(const GeoArc& arc, int32_t direction) {
  double s = direction == ARC_CW ? arc.a0 - arc.a1 : arc.a1 - arc.a0;
  if (s < 0) s += 360.0;
  if (s < 1e-9) s = 360.0;  // start and end on one ray: a full circle
  return s;
}

double Geo_SweepDeg(double x0, double y0, double x1, double y1, int32_t direction) {
  return Geo_ArcSweepDeg(Geo_ArcOf(x0, y0, x1, y1), direction);
}

void Geo_PerpDir(double& x, double& y, int32_t side) {
  double nx = side == 0 ? y : -y;
  double ny = side == 0 ? -x : x;
  double len = std::hypot(nx, ny);
  if (len > 0) {
    nx /= len;
    ny /= len;
  }
  x = nx;
  y = ny;
}

int32_t Geo_ArcOctant(double x, double y, double h, double& d) {
  double ax = std::fabs(x), ay = std::fabs(y);
  if (x > 0 && y >= 0) {
    if (x > y) { d = ay; return 0; }
    d = h - ax;
    return 1;
  }
  if (x <= 0 && y > 0) {
    if (ay > ax) { d = ax; return 2; }
    d = h - ay;
    return 3;
  }
  if (x < 0 && y <= 0) {
    if (ax > ay) { d = ay; return 4; }
    d = h - ax;
    return 5;
  }
  if (ay > ax) { d = ax; return 6; }
  d = h - ay;
  return 7;
}

int32_t Geo_ArcOctantSteps(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, double u,
                           int32_t direction, int32_t& steps) {
  double radius = 0;
  return Geo_ArcOctantSteps(X0, Y0, X1, Y1, u, direction, steps, radius);
}

int32_t Geo_ArcOctantSteps(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, double u,
                           int32_t direction, int32_t& steps, double& radius) {
  steps = 0;
  if (std::llabs(X0) <= 1 && std::llabs(Y0) <= 1) return 0;  // start on the centre
  if (!(u > 0) || !std::isfinite(u)) return 0;
  radius = std::hypot(X0 / u, Y0 / u);
  return Geo_ArcOctantStepsOfRadius(X0, Y0, X1, Y1, u, direction, radius, steps);
}

int32_t Geo_ArcOctantStepsOfRadius(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, double u,
                                   int32_t direction, double r, int32_t& steps) {
  steps = 0;
  if (std::llabs(X0) <= 1 && std::llabs(Y0) <= 1) return 0;  // start on the centre
  if (!(u > 0) || !std::isfinite(u)) return 0;
  if (X1 != X0 || Y1 != Y0) {
    if (Y1 == Y0) {
      Y1 = OntoCircle(r, X1, Y1, u);
    } else if (X1 == X0) {
      X1 = OntoCircle(r, Y1, X1, u);
    } else if (std::llabs(Y1) < std::llabs(X1)) {
      X1 = OntoCircle(r, Y1, X1, u);
    } else {
      Y1 = OntoCircle(r, X1, Y1, u);
    }
    if (X1 == X0 && Y1 == Y0) return 0;  // the end fell onto the start
  }

  double h = r / std::numbers::sqrt2;
  double d0 = 0, d1 = 0;
  int32_t o0 = Geo_ArcOctant(X0 / u, Y0 / u, h, d0);
  int32_t o1 = Geo_ArcOctant(X1 / u, Y1 / u, h, d1);

  // Clockwise length along the driving axes: each octant spans h.
  double w;
  if (o0 != o1) {
    int whole = ((o0 - o1 + 8) % 8) - 1;
    w = d0 + whole * h + (h - d1);
  } else if (d0 > d1) {
    w = d0 - d1;
  } else {
    w = d0 + 7 * h + (h - d1);  // once round
  }

  if (direction == ARC_CW) {
    steps = RoundHalfAwayI32(w * u);
  } else {
    steps = RoundHalfAwayI32((8 * h - w) * u);
    if (steps == 0) steps = RoundHalfAwayI32(w * u);
  }
  return 0;
}

void Geo_ArcBoundingBox(double x0, double y0, double x1, double y1, double r, int32_t direction,
                        double& minX, double& maxX, double& minY, double& maxY) {
  Geo_ArcBoundingBoxOf(Geo_ArcOf(x0, y0, x1, y1), r, direction, minX, maxX, minY, maxY);
}

void Geo_ArcBoundingBoxOf(const GeoArc& arc, double r, int32_t direction, double& minX, double& maxX,
                          double& minY, double& maxY) {
  const double x0 = arc.x0, y0 = arc.y0, x1 = arc.x1, y1 = arc.y1, a0 = arc.a0, a1 = arc.a1;
  int q0 = QuadrantOfAngle(a0);
  int q1 = QuadrantOfAngle(a1);
  bool ccw = direction != ARC_CW;

  minX = maxX = x0;
  minY = maxY = y0;
  auto takeX = [&](double v) { minX = std::min(minX, v); maxX = std::max(maxX, v); };
  auto takeY = [&](double v) { minY = std::min(minY, v); maxY = std::max(maxY, v); };

  bool staysInside = q0 == q1 && (ccw ? a1 > a0 : a0 > a1);
  if (staysInside) {
    takeX(x1);
    takeY(y1);
  } else {
    int stepQ = ccw ? 1 : 3;
    for (int q = (q0 + stepQ) % 4; q != q1; q = (q + stepQ) % 4) {
      switch (q) {  // a quadrant passed whole reaches both of its extremes
        case 0: maxX = r; maxY = r; break;
        case 1: minX = -r; maxY = r; break;
        case 2: minX = -r; minY = -r; break;
        default: maxX = r; minY = -r; break;
      }
    }
    // The axis crossed into the end quadrant, then the end point. Both of
    // its coordinates count: clockwise from 285 to 231 degrees the arc dips
    // to -r at 270 and comes back up above its start, so y1 is the top.
    switch (q1) {
      case 0: if (ccw) maxX = r; else maxY = r; break;
      case 1: if (ccw) maxY = r; else minX = -r; break;
      case 2: if (ccw) minX = -r; else minY = -r; break;
      default: if (ccw) minY = -r; else maxX = r; break;
    }
    takeX(x1);
    takeY(y1);
  }
  minX -= x0;
  maxX -= x0;
  minY -= y0;
  maxY -= y0;
}

int32_t Geo_Quadrant(int32_t x, int32_t y, int32_t flagA, int32_t flagB) {
  bool beginsHere = (flagA != 0) != (flagB != 0);
  if (beginsHere) {
    if (x > 0 && y >= 0) return 0;
    if (x <= 0 && y > 0) return 1;
    if (x < 0 && y <= 0) return 2;
    return 3;
  }
  if (x >= 0 && y > 0) return 0;
  if (x < 0 && y >= 0) return 1;
  if (x <= 0 && y < 0) return 2;
  return 3;
}

int32_t Geo_ArcCentreFromRadius(double x1, double y1, double x2, double y2, double R,
                                int32_t direction, double& cx, double& cy) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !std::isfinite(R)) {
    return ERR_BAD_ARC;
  }
  if (x1 == x2 && y1 == y2) return ERR_BAD_ARC;  // any centre at distance R would do

  double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  if (static_cast<float>(std::sqrt(dx * dx + dy * dy) / 2) >= static_cast<float>(std::fabs(R))) {
    cx = (x1 + x2) / 2;
    cy = (y1 + y2) / 2;
    return 0;
  }

  // Both candidates lie on the chord's perpendicular bisector, solved along
  // the axis in which the chord is shorter so that the slope k stays <= 1.
  double c1x, c1y, c2x, c2y;
  auto solve = [&](double a1, double b1, double a2, double b2, double& pA, double& pB, double& mA,
                   double& mB) {
    // bisector a = k b + c; circle (a - a1)^2 + (b - b1)^2 = R^2
    double c = ((a2 - a1) * (a2 + a1) + (b2 - b1) * (b2 + b1)) / (2 * (a2 - a1));
    double k = (b1 - b2) / (a2 - a1);
    double qa = k * k + 1;
    double qb = 2 * (k * (c - a1) - b1);
    double qc = (c - a1) * (c - a1) + b1 * b1 - R * R;
    double root = std::sqrt(std::max(0.0, qb * qb - 4 * qa * qc));  // rounding may go below 0
    pB = (-qb + root) / (2 * qa);
    mB = (-qb - root) / (2 * qa);
    pA = k * pB + c;
    mA = k * mB + c;
  };
  if (dy <= dx) {
    solve(x1, y1, x2, y2, c1x, c1y, c2x, c2y);
  } else {
    solve(y1, x1, y2, x2, c1y, c1x, c2y, c2x);
  }

  double a1 = Geo_AngleDeg(x1 - c1x, y1 - c1y);
  double a2 = Geo_AngleDeg(x2 - c1x, y2 - c1y);
  double s = direction == ARC_CW ? a1 - a2 : a2 - a1;
  if (s < 0) s += 360.0;
  bool firstStands = (s <= 180 && R >= 0) || (s > 180 && R < 0);
  cx = firstStands ? c1x : c2x;
  cy = firstStands ? c1y : c2y;
  return 0;
}

int32_t Geo_CircleThrough3Points(double x1, double y1, double x2, double y2, double x3, double y3,
                                 double& cx, double& cy, int32_t& direction) {
  double ux = x2 - x1, uy = y2 - y1;
  double vx = x3 - x1, vy = y3 - y1;
  double d = 2 * (ux * vy - uy * vx);
  if (static_cast<float>(d) == 0.0f || !std::isfinite(d)) return 1;
  double uu = ux * ux + uy * uy;
  double vv = vx * vx + vy * vy;
  cx = (uu * vy - vv * uy) / d + x1;
  cy = (vv * ux - uu * vx) / d + y1;
  direction = d > 0 ? ARC_CCW : ARC_CW;  // positive cross product: a left turn
  return 0;
}
