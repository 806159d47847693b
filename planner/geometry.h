// Plane and arc geometry shared by the planner, the interpreter's arc steps,
// the segment generator and the screens: plane axis orders, angles and
// sweeps, arc step counts in pulses, arc bounding boxes and arc centres.
// Pure functions; the only shared word they read is gAxisCount. Any thread,
// the real-time ones included: none blocks or allocates.
#pragma once

#include <cstdint>
#include <span>

#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"

// Planes: 0 XY (G17), 1 XZ (G18), 2 YZ (G19).
inline constexpr int32_t PLANE_XY = 0;
inline constexpr int32_t PLANE_XZ = 1;
inline constexpr int32_t PLANE_YZ = 2;

// Arc directions in the plane's own axes.
inline constexpr int32_t ARC_CW = 0;
inline constexpr int32_t ARC_CCW = 1;

inline constexpr bool Geo_PlaneValid(int32_t plane) { return plane >= 0 && plane <= 2; }

// Machine axis of plane-order position k (first, second, normal axis; the
// fourth and fifth axes keep their places). A bad plane maps k to itself.
// The table spans all five axes: in a loop over the axes (k below a count
// clamped to AXIS_MAX) the compiler then drops the bound test on k, which
// the per-move paths ran five times a mapping. The table lives at namespace
// scope: a local one was built on the stack at every call (fifteen stores,
// about 80 instructions a planned move).
inline constexpr int kGeoPlaneAxes[3][AXIS_MAX] = {{0, 1, 2, 3, 4}, {0, 2, 1, 3, 4}, {1, 2, 0, 3, 4}};
inline constexpr int Geo_PlaneAxis(int32_t plane, int k) {
  return (k >= 0 && k < AXIS_MAX && Geo_PlaneValid(plane)) ? kGeoPlaneAxes[plane][k] : k;
}

// dst[machine axis of k] := src[k] for every axis k below gAxisCount.
// 0, or 54 for a bad plane (dst untouched). dst and src may be the same array.
int32_t Geo_PermuteByPlane(std::span<double, AXIS_MAX> dst, std::span<const double, AXIS_MAX> src,
                           int32_t plane);

// atan2 in degrees, in [0, 360).
double Geo_AngleDeg(double x, double y);

// Sweep from the start vector to the end vector in the given direction,
// degrees in (0, 360]; equal vectors give a full circle (360).
double Geo_SweepDeg(double x0, double y0, double x1, double y1, int32_t direction);

// An arc's ends relative to the centre and their angles (Geo_AngleDeg): the
// sweep and the bounding box both start from the angles, and a planned arc
// asks for both, so it works them out once.
struct GeoArc {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double a0 = 0, a1 = 0;
};
GeoArc Geo_ArcOf(double x0, double y0, double x1, double y1);
// Geo_SweepDeg of the arc's ends.
double Geo_ArcSweepDeg(const GeoArc& arc, int32_t direction);

// Replaces the vector by the unit vector turned -90 degrees (side 0) or
// +90 degrees (side 1): with side = arc direction, the arc's tangent at that
// radius vector. A zero vector stays zero.
void Geo_PerpDir(double& x, double& y, int32_t side);

// Octant 0..7 of the point, counter-clockwise from the positive first axis,
// and its distance d from the octant's clockwise boundary along the octant's
// driving axis; h is the coordinate at 45 degrees (radius / sqrt 2).
int32_t Geo_ArcOctant(double x, double y, double h, double& d);

// Pulse step count of the arc about the origin from (X0, Y0) to (X1, Y1)
// (pulse coordinates, u pulses per unit). Moves (X1, Y1) onto the circle
// through the start when it lies off it. Equal points are a full circle.
// Always 0.
int32_t Geo_ArcOctantSteps(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, double u,
                           int32_t direction, int32_t& steps);
// The same, also giving the radius it measured the start by:
// hypot(X0 / u, Y0 / u), set whenever steps is not 0.
int32_t Geo_ArcOctantSteps(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, double u,
                           int32_t direction, int32_t& steps, double& radius);
// The same for a caller that knows the start's radius, r = hypot(X0 / u,
// Y0 / u) (the planner has it from the last arc's end when an arc goes on
// from there): r is taken as it stands.
int32_t Geo_ArcOctantStepsOfRadius(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, double u,
                                   int32_t direction, double r, int32_t& steps);

// Extremes of the arc (start and end relative to the centre, radius r) in
// both plane axes, relative to the start point.
void Geo_ArcBoundingBox(double x0, double y0, double x1, double y1, double r, int32_t direction,
                        double& minX, double& maxX, double& minY, double& maxY);
// Geo_ArcBoundingBox of the arc's ends.
void Geo_ArcBoundingBoxOf(const GeoArc& arc, double r, int32_t direction, double& minX, double& maxX,
                          double& minY, double& maxY);

// Quadrant 0..3 of an integer point. With exactly one flag set a point on an
// axis belongs to the quadrant that begins there counter-clockwise, else to
// the one that ends there; the origin is quadrant 3. Called with the arc
// direction and 0, a point on an axis belongs to the quadrant the arc enters.
int32_t Geo_Quadrant(int32_t x, int32_t y, int32_t flagA, int32_t flagB);

// Centre of the arc from (x1, y1) to (x2, y2) with radius R in the given
// direction: R >= 0 picks the arc of at most 180 degrees, R < 0 the longer
// one; a radius at most half the chord gives the chord's midpoint.
// 0, or 53 when the two points are the same (no centre follows from R).
int32_t Geo_ArcCentreFromRadius(double x1, double y1, double x2, double y2, double R,
                                int32_t direction, double& cx, double& cy);

// Centre of the circle through three points and the turning direction from
// the first through the second to the third (0 clockwise, 1 counter-
// clockwise). 0, or 1 when the points are collinear (outputs untouched).
int32_t Geo_CircleThrough3Points(double x1, double y1, double x2, double y2, double x3, double y3,
                                 double& cx, double& cy, int32_t& direction);
