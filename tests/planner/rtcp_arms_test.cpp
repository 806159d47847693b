// Jointed-arm transforms: the worked numbers of the two-link arm and the
// wrist arms, the reach limit, and round trips through the joint chains
// over fixed-seed pose tables (wrists behind the shoulder, both elbow sides,
// tip and wrist on opposite sides of the X axis included).
#include <gtest/gtest.h>

#include "planner/rtcp_arms.h"
#include "tests/planner/rtcp_models.h"

using namespace rtcp_test;

namespace {

class RtcpArmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRtcp = RtcpState{};
    gFakePlanPara = PlanPara{};
  }
};

void ExpectJoints(const RtcpAxisPos& got, const RtcpAxisPos& want, double tol) {
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "joint " << i;
}

void ExpectVec(const Vec& got, const Vec& want, double tol, const char* what, int row = -1) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "] row " << row;
}

TEST_F(RtcpArmsTest, TwoLinkArmWorkedRows) {
  Use(ArmDGeo(100, 100));
  const double A = 10, B = 20, C = 30, z = 7;
  ExpectJoints(Rtcp_Transform(Pose(0, 200, z, A, B, C)), {180, 0, z, A - 180, B, C}, 1e-6);
  ExpectJoints(Rtcp_Transform(Pose(100, 0, z, A, B, C)), {150, -120, z, A - 30, B, C}, 1e-9);
  gRtcp.axes[RTCP_Y].axisPos = 5;  // elbow reached so far on the other side
  ExpectJoints(Rtcp_Transform(Pose(100, 0, z, A, B, C)), {30, 120, z, A - 150, B, C}, 1e-9);
  EXPECT_EQ(gRtcp.status, 0);
}

TEST_F(RtcpArmsTest, TwoLinkArmLimits) {
  Use(ArmDGeo(100, 60));
  struct Row {
    double x, y;
    int32_t status;
  } rows[] = {
      {0, 0, 117},                   // on the base axis: no base angle
      {160.001, 0, 117},             // beyond reach
      {160 * (1 + 5e-10), 0, 0},     // past full stretch by rounding only: stretched
      {0, 39.9, 117},                // inside the folded limit
      {40 * (1 - 5e-10), 0, 0},      // folded, within rounding
  };
  for (const Row& r : rows) {
    RtcpAxisPos j = Rtcp_Transform(Pose(r.x, r.y, 0, 0, 0, 0));
    EXPECT_EQ(gRtcp.status, r.status) << r.x << "," << r.y;
    for (double v : j) EXPECT_EQ(std::isfinite(v), r.status == 0);
  }
  for (double L2 : {0.0, -5.0}) {
    Use(ArmDGeo(100, L2));
    Rtcp_Transform(Pose(50, 50, 0, 0, 0, 0));
    EXPECT_EQ(gRtcp.status, 117) << "link " << L2;
  }
}

TEST_F(RtcpArmsTest, TwoLinkRoundTripsOnBothElbowSides) {
  Random rnd(0x5eed03);
  const double L1 = 120, L2 = 80;
  Use(ArmDGeo(L1, L2));
  for (double e0 : {-1.0, 0.0, 1.0}) {
    gRtcp.axes[RTCP_Y].axisPos = e0;
    for (int row = 0; row < 300; ++row) {
      double rho = rnd.Uniform(40.5, 199.5), phi = rnd.Uniform(-kPi, kPi);
      RtcpPose p = Pose(rho * std::cos(phi), rho * std::sin(phi), rnd.Uniform(-50, 50), rnd.Uniform(-180, 180),
                        rnd.Uniform(-90, 90), rnd.Uniform(-90, 90));
      RtcpAxisPos j = Rtcp_Transform(p);
      ASSERT_EQ(gRtcp.status, 0);
      ExpectVec(TipFamilyD(L1, L2, j), {p.x, p.y, p.z}, 1e-6, "tip", row);
      EXPECT_NEAR(j[0] + j[1] + j[3], p.a, 1e-9);
      EXPECT_EQ(e0 <= 0 ? j[1] <= 0 : j[1] >= 0, true) << "elbow side, row " << row;
    }
  }
}

// The wrist centre of the wrist arm by the pose angles (before any joint).
Vec WristE(const RtcpPose& p, double T) {
  if (p.a == 0) return {p.x + T * std::sin(Rad(p.b)), p.y, p.z + T * std::cos(Rad(p.b))};
  if (p.b == 0) return {p.x, p.y - T * std::sin(Rad(p.a)), p.z + T * std::cos(Rad(p.a))};
  double g = std::atan(std::cos(Rad(p.b)) * std::tan(Rad(p.a)));
  return {p.x + T * std::cos(g) * std::sin(Rad(p.b)), p.y - T * std::sin(g), p.z + T * std::cos(g) * std::cos(Rad(p.b))};
}

Mat PoseRotation(const RtcpPose& p) {
  Mat a = RightHanded({1, 0, 0}, p.a), b = RightHanded({0, 1, 0}, p.b), c = RightHanded({0, 0, 1}, p.c);
  Mat ab{}, abc{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      ab[i][k] = a[i][0] * b[0][k] + a[i][1] * b[1][k] + a[i][2] * b[2][k];
    }
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      abc[i][k] = ab[i][0] * c[0][k] + ab[i][1] * c[1][k] + ab[i][2] * c[2][k];
    }
  return abc;
}

TEST_F(RtcpArmsTest, WristArmWorkedRows) {
  Use(ArmGeo(376));
  // Zero angles: the wrist centre straight above the tip.
  RtcpPose p = Pose(300, 150, 250, 0, 0, 40);
  RtcpAxisPos j = Rtcp_Transform(p);
  ASSERT_EQ(gRtcp.status, 0);
  ExpectVec(ArmChain(kArm, j, 0, {0, 0, 0}), {300, 150, 350}, 1e-6, "wrist");
  EXPECT_NEAR(j[5], 40 - j[0], 1e-12);

  // Tip and wrist on opposite sides of the X axis: joint 4 is +63.57, the
  // tip lands on the pose (the other sign would put it at (-72.48,-71.74,350)).
  p = Pose(-100, 20, 350, 30, 0, 0);
  j = Rtcp_Transform(p);
  ASSERT_EQ(gRtcp.status, 0);
  ExpectVec(ArmChain(kArm, j, 0, {0, 0, 0}), {-100, -30, 436.60254}, 1e-5, "wrist");
  EXPECT_NEAR(j[3], 63.57, 0.005);
  ExpectVec(ArmChain(kArm, j, 0, {0, 0, -kWrist}), {-100, 20, 350}, 1e-6, "tip");
  RtcpAxisPos flipped = j;
  flipped[3] = -j[3];
  ExpectVec(ArmChain(kArm, flipped, 0, {0, 0, -kWrist}), {-72.48, -71.74, 350}, 0.01, "other sign");
}

TEST_F(RtcpArmsTest, ReachLimitAndDomainChecksOfTheWristArms) {
  const double L3 = std::sqrt(kArm.fz * kArm.fz + kArm.fy * kArm.fy);
  const double dmax = L3 + kArm.Lu - 2.0;
  // E: wrist centre at the shoulder's height, dmax out from it.
  Use(ArmGeo(376));
  Rtcp_Transform(Pose(kArm.sr + dmax, 0, kArm.sz - kWrist, 0, 0, 0));
  EXPECT_EQ(gRtcp.status, 117);
  Rtcp_Transform(Pose(kArm.sr + dmax - 1e-6, 0, kArm.sz - kWrist, 0, 0, 0));
  EXPECT_EQ(gRtcp.status, 0);
  // F: flange offset (0,0,-20) with no tool length puts the wrist 20 above.
  Use(ArmGeo(378, kArm, kWrist, {0, 0, -20}));
  Rtcp_Transform(Pose(kArm.sr + dmax, 0, kArm.sz - 20, 0, 0, 0));
  EXPECT_EQ(gRtcp.status, 117);
  Rtcp_Transform(Pose(kArm.sr + dmax - 1e-6, 0, kArm.sz - 20, 0, 0, 0));
  EXPECT_EQ(gRtcp.status, 0);

  struct Row {
    const char* what;
    RtcpGeometry geo;
    RtcpPose pose;
  } rows[] = {
      {"E inside |Lu-L3|", ArmGeo(376), Pose(60, 0, 210, 0, 0, 0)},
      {"E wrist on the base axis", ArmGeo(376), Pose(0, 0, 500, 0, 0, 0)},
      {"E far out", ArmGeo(376), Pose(2000, 0, 300, 0, 0, 0)},
      {"E fy 0", ArmGeo(376, {50, 300, 400, 0, 350}), Pose(300, 100, 300, 0, 0, 0)},
      {"E no wrist length", ArmGeo(376, kArm, 0), Pose(300, 100, 300, 0, 0, 0)},
      {"F fy 0", ArmGeo(378, {50, 300, 400, 0, 350}, kWrist, {0, 0, -20}), Pose(300, 100, 300, 0, 0, 0)},
      {"F oz at the tool length", ArmGeo(378, kArm, kWrist, {0, 0, 0}), Pose(300, 100, 300, 0, 0, 0)},
      {"F no upper arm", ArmGeo(378, {50, 300, 0, 30, 350}, kWrist, {0, 0, -20}), Pose(300, 100, 300, 0, 0, 0)},
  };
  for (const Row& r : rows) {
    Use(r.geo);
    RtcpAxisPos j = Rtcp_Transform(r.pose);
    EXPECT_EQ(gRtcp.status, 117) << r.what;
    EXPECT_TRUE(std::isnan(j[0])) << r.what;
  }
}

struct Coverage {
  int rows = 0, behindShoulder = 0, oppositeSides = 0, negativeJoint4 = 0, positiveJoint4 = 0;
  int negativeJoint6 = 0, positiveJoint6 = 0;
};

// Round trip of one pose through a wrist arm: the tip (and the wrist centre)
// from the chain. The tolerance widens near joint 4 = +-180, where asin is
// ill-conditioned.
void CheckWristArm(const RtcpPose& p, const RtcpAxisPos& j, const ArmGeometry& g, const Vec& flange,
                   const Vec& wrist, bool withJoint6, int row, Coverage& cov) {
  double tol = std::fabs(j[3]) > 170 || std::fabs(j[5]) > 170 ? 1e-4 : 1e-6;
  double t6 = withJoint6 ? j[5] : 0;
  ExpectVec(ArmChain(g, j, t6, flange), {p.x, p.y, p.z}, tol, "tip", row);
  ExpectVec(ArmChain(g, j, t6, {0, 0, 0}), wrist, tol, "wrist", row);
  ++cov.rows;
  if (std::hypot(wrist[0], wrist[1]) < g.sr) ++cov.behindShoulder;
  if (p.y * wrist[1] < 0) ++cov.oppositeSides;
  (j[3] < 0 ? cov.negativeJoint4 : cov.positiveJoint4)++;
  if (withJoint6) (j[5] < 0 ? cov.negativeJoint6 : cov.positiveJoint6)++;
}

// Fixed rows that reach the corners of the workspace, then random ones.
std::vector<RtcpPose> WristArmPoses(uint64_t seed) {
  std::vector<RtcpPose> poses = {
      Pose(20, 10, 600, 0, 0, 5),     Pose(-30, 5, 100, 0, 0, -5),  Pose(10, -40, 650, 20, 0, 0),
      Pose(-100, 20, 350, 30, 0, 0),  Pose(40, -5, 300, -45, 0, 0), Pose(-60, 8, 420, 25, 35, 10),
      Pose(500, 200, 100, -20, 40, 0), Pose(-400, -300, 500, 60, -30, 90),
  };
  Random rnd(seed);
  for (int i = 0; i < 1500; ++i) {
    poses.push_back(Pose(rnd.Uniform(-650, 650), rnd.Uniform(-650, 650), rnd.Uniform(-200, 900),
                         rnd.Uniform(-75, 75), rnd.Uniform(-75, 75), rnd.Uniform(-180, 180)));
  }
  return poses;
}

TEST_F(RtcpArmsTest, WristArmRoundTrips) {
  Use(ArmGeo(376));
  Coverage cov;
  int row = 0;
  for (const RtcpPose& p : WristArmPoses(0x5eed04)) {
    RtcpAxisPos j = Rtcp_Transform(p);
    ++row;
    if (gRtcp.status != 0) continue;
    CheckWristArm(p, j, kArm, {0, 0, -kWrist}, WristE(p, kWrist), false, row, cov);
    EXPECT_NEAR(j[5], p.c - j[0], 1e-9);
    if (HasFailure()) return;
  }
  EXPECT_GT(cov.rows, 500);
  EXPECT_GE(cov.behindShoulder, 3);
  EXPECT_GE(cov.oppositeSides, 10);
  EXPECT_GT(cov.negativeJoint4, 50);
  EXPECT_GT(cov.positiveJoint4, 50);
}

TEST_F(RtcpArmsTest, FlangeArmRoundTrips) {
  const double L = 100;  // tool length of these rows
  struct Geo {
    Vec o;
    ArmGeometry arm;
  } geos[] = {{{0, 0, -20}, kArm}, {{15, 0, -20}, kArm}, {{10, -12, 5}, kArm},
              {{10, -12, 5}, {50, 300, 400, -30, 350}}};  // a lateral offset on the other side
  uint64_t seed = 0x5eed05;
  for (const Geo& geo : geos) {
    Use(ArmGeo(378, geo.arm, kWrist, geo.o));
    bool offset = geo.o[0] != 0 || geo.o[1] != 0;
    Coverage cov;
    int row = 0;
    for (RtcpPose p : WristArmPoses(seed++)) {
      p.toolLength = L;
      RtcpAxisPos j = Rtcp_Transform(p);
      ++row;
      if (gRtcp.status != 0) continue;
      Vec wrist = Sub({p.x, p.y, p.z}, Mul(PoseRotation(p), {geo.o[0], geo.o[1], geo.o[2] - L}));
      CheckWristArm(p, j, geo.arm, {geo.o[0], geo.o[1], geo.o[2] - L}, wrist, offset, row, cov);
      if (!offset) {
        EXPECT_NEAR(j[5], p.c - j[0], 1e-9);
      }
      if (HasFailure()) return;
    }
    EXPECT_GT(cov.rows, 500);
    EXPECT_GE(cov.behindShoulder, 3);
    EXPECT_GE(cov.oppositeSides, 10);
    if (offset) {
      EXPECT_GT(cov.negativeJoint6, 50);
      EXPECT_GT(cov.positiveJoint6, 50);
    }
  }
}

}  // namespace
