// Jointed-arm transforms (see rtcp_arms.h). Angles are degrees; every
// cosine and sine argument that comes out of a triangle is checked, because
// rounding can push it just past +-1 (clamped) and a target out of reach far
// past it (117).
#include "planner/rtcp_arms.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
constexpr double kUnitSlack = 1e-9;     // rounding allowed past +-1
constexpr double kReachMargin = 2.0;    // length units kept below full stretch

double SinD(double deg) { return std::sin(deg * kRad); }
double CosD(double deg) { return std::cos(deg * kRad); }
double Deg(double rad) { return rad / kRad; }

// Clamps a cosine or sine argument that rounding took just past +-1; false
// when it is further out (or NaN).
bool UnitArg(double& v) {
  if (!(std::fabs(v) <= 1.0 + kUnitSlack)) return false;
  v = std::clamp(v, -1.0, 1.0);
  return true;
}

double Norm(const RtcpVec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
RtcpVec Sub(const RtcpVec& a, const RtcpVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Wraps an angle difference into (-180, 180].
double WrapDeg(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

struct ArmGeometry {
  double sr, sz, Lu, fy, fz;
};

ArmGeometry ArmFromState() {
  return {gRtcp.axes[RTCP_X].offset[1], gRtcp.axes[RTCP_X].offset[2], gRtcp.axes[RTCP_Y].offset[2],
          gRtcp.axes[RTCP_Z].offset[1], gRtcp.axes[RTCP_Z].offset[2]};
}

// Base, shoulder and elbow joints that put the wrist centre at W, and the
// forearm point K (the forearm line's end without the lateral offset fy).
struct ArmJoints {
  double t1, t2, t3;
  RtcpVec K;
};

int32_t SolveArm(const RtcpVec& W, const ArmGeometry& g, ArmJoints& j) {
  if (!(g.Lu > 0) || g.fy == 0) return RTCP_STATUS_UNREACHABLE;
  double rho = std::sqrt(W[0] * W[0] + W[1] * W[1]);
  if (rho == 0) return RTCP_STATUS_UNREACHABLE;  // no base angle on the base axis
  double d = std::sqrt((rho - g.sr) * (rho - g.sr) + (W[2] - g.sz) * (W[2] - g.sz));
  double L3 = std::sqrt(g.fz * g.fz + g.fy * g.fy);
  if (!(d < L3 + g.Lu - kReachMargin)) return RTCP_STATUS_UNREACHABLE;
  if (!(d > std::fabs(g.Lu - L3))) return RTCP_STATUS_UNREACHABLE;  // folded past the elbow
  j.t1 = Deg(std::atan2(W[0], W[1]));
  // Angle of the wrist offset against the forearm line: 90 - asin(fz / L3)
  // for the usual positive fy, fz, and still right for a negative fy.
  double phi3 = Deg(std::atan2(g.fy, g.fz));
  // atan2 keeps the quadrant when the wrist is behind the shoulder (rho < sr).
  double alpha = Deg(std::atan2(W[2] - g.sz, rho - g.sr));
  double cb = (g.Lu * g.Lu + d * d - L3 * L3) / (2 * g.Lu * d);
  double ce = (g.Lu * g.Lu + L3 * L3 - d * d) / (2 * g.Lu * L3);
  if (!UnitArg(cb) || !UnitArg(ce)) return RTCP_STATUS_UNREACHABLE;
  double beta = Deg(std::acos(cb));
  j.t2 = 90.0 - alpha - beta;
  j.t3 = Deg(std::acos(ce)) - 180.0 + phi3;
  double h = g.sr + g.Lu * SinD(j.t2) + g.fz * SinD(j.t2 - j.t3);
  j.K = {h * SinD(j.t1), h * CosD(j.t1), g.sz + g.Lu * CosD(j.t2) + g.fz * CosD(j.t2 - j.t3)};
  return 0;
}

// Wrist joints 4 and 5 that put the point Q at the wrist length T from W,
// out along the flange axis: joint 5 from the distance |K - Q|, joint 4 from
// the chord between Q and where Q lies with joint 4 at 0.
int32_t SolveWrist(const RtcpVec& W, const RtcpVec& Q, double T, double A, const ArmGeometry& g,
                   const ArmJoints& j, double& t4, double& t5) {
  double s = Norm(Sub(j.K, Q));
  double c5 = (T * T + g.fy * g.fy - s * s) / (2 * g.fy * T);
  if (!UnitArg(c5)) return RTCP_STATUS_UNREACHABLE;
  c5 = Deg(std::acos(c5));
  t5 = (A <= j.t3 + 90.0 - j.t2) ? c5 - 90.0 : 270.0 - c5;
  double psi = j.t2 - j.t3 - t5;
  RtcpVec G{W[0] - T * SinD(psi) * SinD(j.t1), W[1] - T * SinD(psi) * CosD(j.t1), W[2] - T * CosD(psi)};
  double chord = Norm(Sub(G, Q));
  double denom = 2 * T * CosD(t5);
  double q = 0;
  if (denom != 0) {
    q = chord / denom;
  } else if (chord != 0) {
    return RTCP_STATUS_UNREACHABLE;
  }
  if (!UnitArg(q)) return RTCP_STATUS_UNREACHABLE;
  // Joint 4 turns Q out of the arm's plane: to the side of smaller azimuth
  // (seen from +Y towards +X) for a positive angle. The azimuths are compared
  // as atan2 angles so that Q and W on opposite sides of the X axis keep the
  // right side.
  double side = WrapDeg(Deg(std::atan2(Q[0], Q[1])) - Deg(std::atan2(W[0], W[1])));
  t4 = (side <= 0 ? 2.0 : -2.0) * Deg(std::asin(q));
  return 0;
}

}  // namespace

int32_t Rtcp_ArmD(const RtcpPose& pose, RtcpAxisPos& out) {
  double L1 = gRtcp.axes[RTCP_X].offset[1];
  double L2 = gRtcp.axes[RTCP_Y].offset[1];
  double e0 = gRtcp.axes[RTCP_Y].axisPos;
  if (!(L1 > 0) || !(L2 > 0)) return RTCP_STATUS_UNREACHABLE;
  double rho = std::sqrt(pose.x * pose.x + pose.y * pose.y);
  if (!(rho > 0)) return RTCP_STATUS_UNREACHABLE;  // base angle undefined (or NaN)
  double slack = 1e-9 * (L1 + L2);
  if (rho > L1 + L2 + slack || rho < std::fabs(L1 - L2) - slack) return RTCP_STATUS_UNREACHABLE;
  double sy = std::clamp(pose.y / rho, -1.0, 1.0);
  double b0;
  if (pose.x > 0) {
    b0 = Deg(std::asin(sy)) + 90.0;
  } else if (pose.x < 0) {
    b0 = -Deg(std::asin(sy)) - 90.0;
  } else {
    b0 = pose.y > 0 ? 180.0 : 0.0;
  }
  // Inside the reach (with the slack), rounding is all that can take these
  // past +-1.
  double cg = std::clamp((rho * rho + L1 * L1 - L2 * L2) / (2 * rho * L1), -1.0, 1.0);
  double gamma = Deg(std::acos(cg));
  double t1 = e0 <= 0 ? b0 + gamma : b0 - gamma;
  double e;
  if (std::fabs(L1 + L2) <= rho) {
    e = 0;
  } else if (std::fabs(L1 - L2) >= rho) {
    e = 180;
  } else {
    double c = Deg(std::acos(std::clamp((L1 * L1 + L2 * L2 - rho * rho) / (2 * L1 * L2), -1.0, 1.0)));
    e = e0 <= 0 ? c - 180.0 : 180.0 - c;
  }
  out = {t1, e, pose.z, pose.a - t1 - e, pose.b, pose.c};
  return 0;
}

int32_t Rtcp_ArmE(const RtcpPose& pose, RtcpAxisPos& out) {
  ArmGeometry g = ArmFromState();
  double T = gRtcp.axes[RTCP_B].offset[2];
  if (!(T > 0)) return RTCP_STATUS_UNREACHABLE;
  const double A = pose.a, B = pose.b;
  RtcpVec W;
  if (A == 0) {
    W = {pose.x + T * SinD(B), pose.y, pose.z + T * CosD(B)};
  } else if (B == 0) {
    W = {pose.x, pose.y - T * SinD(A), pose.z + T * CosD(A)};
  } else {
    double gr = std::atan(CosD(B) * std::tan(A * kRad));  // radians
    W = {pose.x + T * std::cos(gr) * SinD(B), pose.y - T * std::sin(gr), pose.z + T * std::cos(gr) * CosD(B)};
  }
  ArmJoints j;
  if (int32_t st = SolveArm(W, g, j); st != 0) return st;
  double t4 = 0, t5 = 0;
  if (int32_t st = SolveWrist(W, {pose.x, pose.y, pose.z}, T, A, g, j, t4, t5); st != 0) return st;
  out = {j.t1, j.t2, j.t3, t4, t5, pose.c - j.t1};
  return 0;
}

int32_t Rtcp_ArmF(const RtcpPose& pose, RtcpAxisPos& out) {
  ArmGeometry g = ArmFromState();
  const auto& o = gRtcp.axes[RTCP_C].offset;
  const double L = pose.toolLength;
  const double Tw = L - o[2];  // wrist centre to the flange axis point V
  if (!(Tw > 0)) return RTCP_STATUS_UNREACHABLE;
  const double A = pose.a, B = pose.b, C = pose.c;
  // The pose's orientation: turns about z by C, then y by B, then x by A.
  auto rot = [&](const RtcpVec& u) {
    RtcpVec r1{u[0] * CosD(C) - u[1] * SinD(C), u[1] * CosD(C) + u[0] * SinD(C), u[2]};
    RtcpVec r2{r1[0] * CosD(B) + r1[2] * SinD(B), r1[1], r1[2] * CosD(B) - r1[0] * SinD(B)};
    return RtcpVec{r2[0], r2[1] * CosD(A) - r2[2] * SinD(A), r2[2] * CosD(A) + r2[1] * SinD(A)};
  };
  const RtcpVec P{pose.x, pose.y, pose.z};
  const RtcpVec W = Sub(P, rot({o[0], o[1], o[2] - L}));
  const RtcpVec V = Sub(P, rot({o[0], o[1], 0.0}));
  ArmJoints j;
  if (int32_t st = SolveArm(W, g, j); st != 0) return st;
  double t4 = 0, t5 = 0;
  if (int32_t st = SolveWrist(W, V, Tw, A, g, j, t4, t5); st != 0) return st;

  double t6;
  double r2 = o[0] * o[0] + o[1] * o[1];
  if (r2 > 0) {
    // Where the tip lies with joint 6 at 0, through the joint chain.
    const double oz = o[2] - L;
    RtcpVec u{o[0], o[1] * CosD(t5) - oz * SinD(t5), oz * CosD(t5) + o[1] * SinD(t5)};
    RtcpVec jv{u[0] * CosD(t4) + u[2] * SinD(t4), u[1], u[2] * CosD(t4) - u[0] * SinD(t4)};
    double p = (g.fy + jv[1]) * CosD(j.t3) - (g.fz + jv[2]) * SinD(j.t3);
    double r = (g.fz + jv[2]) * CosD(j.t3) + (g.fy + jv[1]) * SinD(j.t3);
    double m = p * CosD(j.t2) + (g.Lu + r) * SinD(j.t2);
    double n = (g.Lu + r) * CosD(j.t2) - p * SinD(j.t2);
    RtcpVec E6{jv[0] * CosD(j.t1) + (g.sr + m) * SinD(j.t1), (g.sr + m) * CosD(j.t1) - jv[0] * SinD(j.t1),
               g.sz + n};
    double s6 = Norm(Sub(P, E6)) / 2 / std::sqrt(r2);
    if (!UnitArg(s6)) return RTCP_STATUS_UNREACHABLE;
    t6 = 2 * Deg(std::asin(s6));
    // Joint 6 turns positive from the flange's x to its y, that is about the
    // axis from V towards W: the other way round the angle is negative.
    RtcpVec a = Sub(E6, V), b = Sub(P, V), w = Sub(W, V);
    RtcpVec cr{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (cr[0] * w[0] + cr[1] * w[1] + cr[2] * w[2] < 0) t6 = -t6;
  } else {
    t6 = C - j.t1;
  }
  out = {j.t1, j.t2, j.t3, t4, t5, t6};
  return 0;
}
