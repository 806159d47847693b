// Test-side forward models of the tool-centre-point structures (machine
// positions or joint angles back to the tool tip), written independently of
// the module: rotations as matrices, the arms as their joint chains. Also a
// portable fixed-seed random source and the set-up shared by the tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "planner/rtcp_transform.h"
#include "tests/fakes/fake_plan_para.h"

namespace rtcp_test {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

constexpr double kPi = 3.141592653589793;
inline double Rad(double deg) { return deg * kPi / 180.0; }
inline double Deg(double rad) { return rad * 180.0 / kPi; }

inline Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }
inline Vec Unit(const Vec& a) { return Scale(a, 1.0 / Norm(a)); }

inline Vec Mul(const Mat& m, const Vec& v) { return {Dot(m[0], v), Dot(m[1], v), Dot(m[2], v)}; }
inline Mat Transpose(const Mat& m) {
  return {Vec{m[0][0], m[1][0], m[2][0]}, Vec{m[0][1], m[1][1], m[2][1]}, Vec{m[0][2], m[1][2], m[2][2]}};
}

// Right-handed rotation about the unit axis d by theta degrees (Rodrigues).
inline Mat RightHanded(const Vec& d, double thetaDeg) {
  double c = std::cos(Rad(thetaDeg)), s = std::sin(Rad(thetaDeg)), t = 1 - c;
  return {Vec{c + d[0] * d[0] * t, d[0] * d[1] * t - d[2] * s, d[0] * d[2] * t + d[1] * s},
          Vec{d[1] * d[0] * t + d[2] * s, c + d[1] * d[1] * t, d[1] * d[2] * t - d[0] * s},
          Vec{d[2] * d[0] * t - d[1] * s, d[2] * d[1] * t + d[0] * s, c + d[2] * d[2] * t}};
}
// The machine's turn: clockwise seen from the tip of d for a positive angle.
inline Mat Turn(const Vec& d, double phiDeg) { return RightHanded(d, -phiDeg); }

// ---- rotary structures: machine position -> tool tip ----------------------
struct RotaryGeometry {
  Vec ao, ad, bo, bd;
};

inline Vec TipFamilyA(const RotaryGeometry& g, const Vec& m, double A, double B, double L) {
  Vec q = Sub(Mul(Transpose(Turn(g.ad, A)), Add(Sub(m, {0, 0, L}), g.ao)), g.ao);
  return Mul(Transpose(Turn(g.bd, B)), q);
}
inline Vec TipFamilyB(const RotaryGeometry& g, const Vec& m, double A, double B, double L) {
  Vec w = Sub(g.bo, {0, 0, L});
  return Sub(m, Mul(Turn(g.ad, -A), Add(g.ao, Mul(Turn(g.bd, -B), w))));
}
inline Vec TipFamilyC(const RotaryGeometry& g, const Vec& m, double A, double B, double L) {
  Vec h = Mul(Turn(g.ad, -A), Sub(g.ao, {0, 0, L}));
  return Mul(Transpose(Turn(g.bd, B)), Add(m, h));
}

// ---- two-link arm: joints -> tool tip (x, y, z) ----------------------------
inline Vec TipFamilyD(double L1, double L2, const RtcpAxisPos& j) {
  auto u = [](double phi) { return std::array<double, 2>{std::sin(Rad(phi)), -std::cos(Rad(phi))}; };
  auto a = u(j[0]), b = u(j[0] + j[1]);
  return {L1 * a[0] + L2 * b[0], L1 * a[1] + L2 * b[1], j[2]};
}

// ---- jointed arm: the joint chain -------------------------------------------
struct ArmGeometry {
  double sr, sz, Lu, fy, fz;
};

// Point of the chain for joints t1..t5 and a vector v in the flange frame
// (z along the flange axis, away from the tool); v = 0 gives the wrist centre.
// Joint 6 turns v's x, y about the flange axis, positive from x to y.
inline Vec ArmChain(const ArmGeometry& g, const RtcpAxisPos& t, double t6, const Vec& v) {
  double c6 = std::cos(Rad(t6)), s6 = std::sin(Rad(t6));
  Vec w{v[0] * c6 - v[1] * s6, v[0] * s6 + v[1] * c6, v[2]};
  double c5 = std::cos(Rad(t[4])), s5 = std::sin(Rad(t[4]));
  Vec u{w[0], w[1] * c5 - w[2] * s5, w[2] * c5 + w[1] * s5};
  double c4 = std::cos(Rad(t[3])), s4 = std::sin(Rad(t[3]));
  Vec j{u[0] * c4 + u[2] * s4, u[1], u[2] * c4 - u[0] * s4};
  double c3 = std::cos(Rad(t[2])), s3 = std::sin(Rad(t[2]));
  double p = (g.fy + j[1]) * c3 - (g.fz + j[2]) * s3;
  double r = (g.fz + j[2]) * c3 + (g.fy + j[1]) * s3;
  double c2 = std::cos(Rad(t[1])), s2 = std::sin(Rad(t[1]));
  double m = p * c2 + (g.Lu + r) * s2;
  double n = (g.Lu + r) * c2 - p * s2;
  double c1 = std::cos(Rad(t[0])), s1 = std::sin(Rad(t[0]));
  return {j[0] * c1 + (g.sr + m) * s1, (g.sr + m) * c1 - j[0] * s1, g.sz + n};
}

// ---- set-up -----------------------------------------------------------------
// Publishes a geometry through the planner record the way a rebuild does.
inline void Publish(const RtcpGeometry& g) { gFakePlanPara.rtcp = g; }

inline RtcpGeometry RotaryGeo(int32_t p30, const RotaryGeometry& g, double step = 0.5) {
  RtcpGeometry r;
  r.machineType = RTCP_MACHINE_TYPE_BASE + p30;
  r.step = step;
  r.offset[RTCP_A] = g.ao;
  r.axisDir[RTCP_A] = g.ad;
  r.offset[RTCP_B] = g.bo;
  r.axisDir[RTCP_B] = g.bd;
  return r;
}

inline RtcpGeometry ArmDGeo(double L1, double L2, double step = 0.5) {
  RtcpGeometry r;
  r.machineType = RTCP_MACHINE_TYPE_BASE + 3;
  r.step = step;
  r.offset[RTCP_X][1] = L1;
  r.offset[RTCP_Y][1] = L2;
  return r;
}

// sr 50, sz 300, Lu 400, fy 30, fz 350, T 100 unless given.
inline constexpr ArmGeometry kArm{50, 300, 400, 30, 350};
inline constexpr double kWrist = 100;

inline RtcpGeometry ArmGeo(int32_t p30, const ArmGeometry& a = kArm, double T = kWrist, const Vec& o = {0, 0, 0},
                           double step = 0.5) {
  RtcpGeometry r;
  r.machineType = RTCP_MACHINE_TYPE_BASE + p30;
  r.step = step;
  r.offset[RTCP_X] = {0, a.sr, a.sz};
  r.offset[RTCP_Y] = {0, 0, a.Lu};
  r.offset[RTCP_Z] = {0, a.fy, a.fz};
  r.offset[RTCP_B][2] = T;
  r.offset[RTCP_C] = o;
  return r;
}

// Fixed-seed uniform numbers the same on every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : gen_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 gen_;
};

inline RtcpPose Pose(double x, double y, double z, double a, double b, double c, double L = 0) {
  RtcpPose p;
  p.x = x; p.y = y; p.z = z; p.a = a; p.b = b; p.c = c;
  p.toolLength = L;
  p.active.store(1);
  return p;
}

// gRtcp takes the published geometry, as at switch-on or a line start.
inline void Use(const RtcpGeometry& g) {
  Publish(g);
  Rtcp_UseGeometry();
}

}  // namespace rtcp_test
