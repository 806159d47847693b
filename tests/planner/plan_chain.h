// Test support for the look-ahead: a planner record with round numbers, and a
// chain builder that queues line, arc and backlash nodes filled the way line
// and arc planning fills them (travel, length, directions, target after the
// axis limits, acceleration), each followed by Plan_Advance(0).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/machine/plan_para.h"
#include "planner/geometry.h"
#include "planner/lookahead.h"
#include "planner/seg_queue.h"
#include "platform/convert.h"

using Vec5 = std::array<double, AXIS_MAX>;

inline constexpr double kChainPi = 3.14159265358979323846;

// T 1 ms, jerk 100000 units/s^3: q = 6 units/min, amax 10 at 1000 units/s^2.
inline PlanPara ChainPara() {
  PlanPara p;
  p.period = 0.001;
  p.jerk = 100000;
  p.startSpeed = 300;
  p.minSpeed = PLAN_MIN_SPEED;
  p.nodeAccel = 1000;
  p.polylineacc = 1000;
  p.arcAccel = 0;
  p.pathTolerance = 0.01;
  p.windowLength = 50;
  p.queueCapacity = SEGMENT_QUEUE_CAPACITY;
  p.pulsesPerUnit.fill(1000);
  return p;
}

class ChainBuilder {
 public:
  explicit ChainBuilder(const PlanPara& pp) : pp_(pp) { axisLimit.fill(1e12); }

  Vec5 pos{};          // machine position at the end of the chain
  Vec5 axisLimit{};    // per-axis speed limits applied to line targets
  int32_t nextLine = 1;
  bool advance = true;  // Plan_Advance(0) after each node

  // A line of whole-pulse travel d (units). accel < 0: the node acceleration.
  SegmentNode* Line(const Vec5& d, double feed, bool rapid = false, double accel = -1) {
    Vec5 snapped = Snap(d);
    SegmentNode* n = SegQueue_Append();
    if (n == nullptr) return nullptr;
    FillLine(n, snapped, feed, rapid, accel < 0 ? pp_.nodeAccel : accel);
    Finish(n);
    return n;
  }

  // A line preceded by a backlash take-up node of the given travel (no
  // ramps: accel 0), as line planning inserts it.
  SegmentNode* LineWithBacklash(const Vec5& d, double feed, const Vec5& takeUp, double takeUpSpeed) {
    Vec5 snapped = Snap(d);
    SegmentNode* n = SegQueue_Append();
    if (n == nullptr) return nullptr;
    FillLine(n, snapped, feed, false, pp_.nodeAccel);
    SegmentNode* b = SegQueue_InsertBefore(n);
    if (b == nullptr) return nullptr;
    const Vec5 t = Snap(takeUp);
    FillLineAt(b, t, feed, false, 0, n->start);
    b->targetSpeed = std::min(LimitedTarget(t, takeUpSpeed), takeUpSpeed);
    b->backlash = 1;
    for (size_t a = 0; a < AXIS_MAX; ++a) b->axisSense[a] = PrevSense(b, a);
    b->block.line = nextLine;
    Finish(n);
    return n;
  }

  // A native arc in the plane (0 XY, 1 XZ, 2 YZ) about a centre at radius r
  // from the start angle a0 (degrees) sweeping sweepDeg in the direction (0
  // clockwise, 1 counter-clockwise), with normal travel on the plane's
  // normal axis.
  SegmentNode* Arc(int32_t plane, int32_t direction, double r, double a0Deg, double sweepDeg, double normal,
                   double feed) {
    const double a0 = a0Deg * kChainPi / 180.0;
    const double a1 = a0 + (direction != 0 ? 1 : -1) * sweepDeg * kChainPi / 180.0;
    const double x0 = r * std::cos(a0), y0 = r * std::sin(a0);
    const double x1 = r * std::cos(a1), y1 = r * std::sin(a1);
    SegmentNode* n = SegQueue_Append();
    if (n == nullptr) return nullptr;
    n->kindFlags = SegKind_WithAxis(direction != 0 ? SEG_KIND_ARC_CCW : 0, plane);
    n->delta = {x0, y0, x1, y1, normal, 0, 0};
    n->start = pos;
    n->feed = feed;
    n->accel = pp_.nodeAccel;
    n->targetSpeed = feed;
    n->radius = r;
    n->sweep = sweepDeg * kChainPi / 180.0;
    n->arcLength = r * n->sweep;
    n->length = std::hypot(n->arcLength, normal);
    n->steps = static_cast<int32_t>(RoundHalfAway(n->arcLength * pp_.pulsesPerUnit[0]));
    double sx = x0, sy = y0, ex = x1, ey = y1;
    Geo_PerpDir(sx, sy, direction);
    Geo_PerpDir(ex, ey, direction);
    const double axial = n->sweep > 0 ? normal / n->sweep : 0;
    n->dirStart = {sx * r, sy * r, axial, 0, 0};
    n->dirEnd = {ex * r, ey * r, axial, 0, 0};
    Normalise(n->dirStart);
    Normalise(n->dirEnd);
    // Arc limits as line planning sets them at creation.
    const double A = pp_.arcAccel > 1e-9 ? pp_.arcAccel : pp_.polylineacc;
    n->targetSpeed = std::min(n->targetSpeed, std::sqrt(r * A) * 60.0);
    const double inPlane[3] = {x1 - x0, y1 - y0, normal};
    for (int k = 0; k < 3; ++k) pos[static_cast<size_t>(Geo_PlaneAxis(plane, k))] += inPlane[k];
    for (size_t a = 0; a < AXIS_MAX; ++a) n->axisSense[a] = PrevSense(n, a);
    Finish(n);
    return n;
  }

  // The same arc as chord lines with sagitta tol.
  void ChordArc(int32_t plane, int32_t direction, double r, double a0Deg, double sweepDeg, double normal,
                double feed, double tol) {
    const double stepDeg = tol >= 2 * r ? sweepDeg : std::acos(1 - tol / r) * 360.0 / kChainPi;
    const int chords = std::max(1, static_cast<int>(std::ceil(sweepDeg / stepDeg)));
    const double a0 = a0Deg * kChainPi / 180.0, sgn = direction != 0 ? 1.0 : -1.0;
    double px = r * std::cos(a0), py = r * std::sin(a0);
    for (int i = 1; i <= chords; ++i) {
      const double a = a0 + sgn * sweepDeg * kChainPi / 180.0 * i / chords;
      const double qx = r * std::cos(a), qy = r * std::sin(a);
      const double inPlane[3] = {qx - px, qy - py, normal / chords};
      Vec5 d{};
      for (int k = 0; k < 3; ++k) d[static_cast<size_t>(Geo_PlaneAxis(plane, k))] = inPlane[k];
      Line(d, std::min(feed, std::sqrt(r * pp_.polylineacc) * 60.0));
      px = qx;
      py = qy;
    }
  }

 private:
  const PlanPara& pp_;

  Vec5 Snap(const Vec5& d) const {
    Vec5 s{};
    for (size_t a = 0; a < AXIS_MAX; ++a) {
      s[a] = static_cast<double>(RoundHalfAway(d[a] * pp_.pulsesPerUnit[a])) / pp_.pulsesPerUnit[a];
    }
    return s;
  }

  static void Normalise(std::array<double, AXIS_MAX>& v) {
    double l = 0;
    for (double c : v) l += c * c;
    l = std::sqrt(l);
    if (l > 0) {
      for (double& c : v) c /= l;
    }
  }

  double LimitedTarget(const Vec5& d, double target) const {
    double len = 0;
    for (double c : d) len += c * c;
    len = std::sqrt(len);
    for (size_t a = 0; a < AXIS_MAX && len > 0; ++a) {
      const double dir = d[a] / len;
      if (std::fabs(target * dir) > axisLimit[a]) target = std::fabs(axisLimit[a] / dir);
    }
    return target;
  }

  static int32_t PrevSense(const SegmentNode* n, size_t a) {
    const SegmentNode* p = n->prev.load();
    return p != nullptr ? p->axisSense[a] : 0;
  }

  void FillLineAt(SegmentNode* n, const Vec5& d, double feed, bool rapid, double accel, const Vec5& start) {
    int dominant = 0;
    for (int a = 1; a < AXIS_MAX; ++a) {
      if (std::fabs(d[static_cast<size_t>(a)]) > std::fabs(d[static_cast<size_t>(dominant)])) dominant = a;
    }
    n->kindFlags = SegKind_WithAxis(static_cast<uint8_t>(SEG_KIND_LINE | (rapid ? 0 : SEG_KIND_FEED)), dominant);
    for (size_t a = 0; a < AXIS_MAX; ++a) n->delta[a] = d[a];
    n->start = start;
    n->feed = feed;
    n->accel = accel;
    n->steps = static_cast<int32_t>(RoundHalfAway(std::fabs(d[static_cast<size_t>(dominant)]) * 1000));
    double len = 0;
    for (double c : d) len += c * c;
    n->length = std::sqrt(len);
    for (size_t a = 0; a < AXIS_MAX; ++a) {
      n->dirStart[a] = n->dirEnd[a] = n->length > 0 ? d[a] / n->length : 0;
      const int64_t p = RoundHalfAway(d[a] * pp_.pulsesPerUnit[a]);
      n->axisSense[a] = p >= 1 ? 1 : p < 0 ? 0 : PrevSense(n, a);
    }
    n->targetSpeed = LimitedTarget(d, feed);
  }

  void FillLine(SegmentNode* n, const Vec5& d, double feed, bool rapid, double accel) {
    FillLineAt(n, d, feed, rapid, accel, pos);
    for (size_t a = 0; a < AXIS_MAX; ++a) pos[a] += d[a];
  }

  void Finish(SegmentNode* n) {
    n->block.line = nextLine++;
    if (advance) Plan_Advance(0);
  }
};
