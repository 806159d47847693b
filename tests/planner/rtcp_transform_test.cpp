// Transforms of the rotary structures: the choice of structure, the
// pass-through, the families A-C at their worked numbers, and round trips
// through matrix forward models over random poses and geometries.
#include <gtest/gtest.h>

#include "tests/planner/rtcp_models.h"

using namespace rtcp_test;

namespace {

// Both globals outlive a test, so the fixture puts them back to defaults; without that, a
// structure, status or active flag from one test would decide the result of the next.
class RtcpTransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRtcp = RtcpState{};
    gFakePlanPara = PlanPara{};
  }
};

// With tol 0 the comparison demands equal values, which the tests below use where no rounding
// difference is acceptable.
void ExpectPos(const RtcpAxisPos& got, const RtcpAxisPos& want, double tol = 1e-9) {
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "axis " << i;
}

// Values of parameter 30, used as offsets from RTCP_MACHINE_TYPE_BASE. The full type is base plus
// value: 7546 belongs to 146.
const int32_t kFamilyA[] = {145, 146, 154, 156};
const int32_t kFamilyB[] = {112, 121, 131, 132};
const int32_t kFamilyC[] = {115, 116, 124, 126};

TEST_F(RtcpTransformTest, StructureChoiceByParameter30) {
  struct Row {
    const int32_t* values;
    RtcpFamily family;
  } rows[] = {{kFamilyA, RTCP_FAMILY_A}, {kFamilyB, RTCP_FAMILY_B}, {kFamilyC, RTCP_FAMILY_C}};
  for (const Row& r : rows) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Rtcp_FamilyOf(RTCP_MACHINE_TYPE_BASE + r.values[i]), r.family);
  }
  // Written as full types rather than base plus value, so these three lines also pin the base at
  // 7400: 7403 is value 3, 7776 is 376 and 7778 is 378.
  EXPECT_EQ(Rtcp_FamilyOf(7403), RTCP_FAMILY_D);
  EXPECT_EQ(Rtcp_FamilyOf(7776), RTCP_FAMILY_E);
  EXPECT_EQ(Rtcp_FamilyOf(7778), RTCP_FAMILY_F);
  // 147 follows a family A value directly and 377 lies between E and F, so a lookup by range
  // instead of by exact value fails here.
  for (int32_t other : {0, 100, 146 + 1, 377, -3}) {
    EXPECT_EQ(Rtcp_FamilyOf(RTCP_MACHINE_TYPE_BASE + other), RTCP_PASS_THROUGH) << other;
  }
}

TEST_F(RtcpTransformTest, InactiveIsPassThroughWithToolLengthWhateverTheStructure) {
  RtcpPose p = Pose(1, 2, 3, 4, 5, 6, 5);
  p.active.store(0);
  for (int32_t p30 : {0, 146, 121, 116, 3, 376, 378}) {
    Use(ArmGeo(p30));
    // A gets a unit direction, so a transform that ignored the inactive flag would have an axis to
    // turn the pose about.
    gRtcp.axes[RTCP_A].axisDir = {1, 0, 0};
    ExpectPos(Rtcp_Transform(p), {1, 2, 8, 4, 5, 6});
    EXPECT_EQ(gRtcp.status, 0);
  }
  // Parameter 30 = 100 is no structure: pass-through with the mode on.
  Use(RotaryGeo(100, {{1, 2, 3}, {1, 0, 0}, {4, 5, 6}, {0, 0, 1}}));
  ExpectPos(Rtcp_Transform(Pose(1, 2, 3, 40, 50, 6, 5)), {1, 2, 8, 40, 50, 6});
}

TEST_F(RtcpTransformTest, TurnIsClockwiseSeenFromTheAxisTip) {
  // A right-handed turn would give (0,1,0). Every rotary structure depends on this sign.
  RtcpVec v = Rtcp_Turn({1, 0, 0}, {0, 0, 1}, 90);
  EXPECT_NEAR(v[0], 0, 1e-12);
  EXPECT_NEAR(v[1], -1, 1e-12);
  EXPECT_NEAR(v[2], 0, 1e-12);
}

TEST_F(RtcpTransformTest, WorkedNumbersOfFamiliesAToC) {
  // A quarter turn of B about Z moves the tip (1,0,0) to (0,-1,0).
  Use(RotaryGeo(146, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}}));
  ExpectPos(Rtcp_Transform(Pose(1, 0, 0, 0, 90, 7)), {0, -1, 0, 0, 90, 7});

  // Both directions are unit vectors (0.36 + 0.64 = 1) lying off the coordinate axes, and each
  // offset component differs, so a swapped component or a mixed-up axis changes the sums below.
  const RotaryGeometry g{{1.5, -2, 3}, {0.6, 0.8, 0}, {-4, 5, 6.5}, {0, 0.6, 0.8}};
  const double L = 2.5;
  Use(RotaryGeo(146, g));  // A at zero angles: any geometry, the tip plus L
  ExpectPos(Rtcp_Transform(Pose(10, 20, 30, 0, 0, 9, L)), {10, 20, 30 + L, 0, 0, 9});
  Use(RotaryGeo(121, g));  // B: plus both offsets, minus L
  // The sums are 7.5, 23 and 37. The tool length is subtracted here, while A and C add it.
  ExpectPos(Rtcp_Transform(Pose(10, 20, 30, 0, 0, 9, L)), {10 + 1.5 - 4, 20 - 2 + 5, 30 + 3 + 6.5 - L, 0, 0, 9});
  Use(RotaryGeo(116, g));  // C: minus the A offset, plus L
  ExpectPos(Rtcp_Transform(Pose(10, 20, 30, 0, 0, 9, L)), {10 - 1.5, 20 + 2, 30 - 3 + L, 0, 0, 9});
}

TEST_F(RtcpTransformTest, RotaryRoundTripsUnderEveryParameterValueOfTheFamily) {
  using Tip = Vec (*)(const RotaryGeometry&, const Vec&, double, double, double);
  struct Family {
    const int32_t* values;
    Tip tip;
  } families[] = {{kFamilyA, TipFamilyA}, {kFamilyB, TipFamilyB}, {kFamilyC, TipFamilyC}};
  // A fixed seed repeats the same sequence, so a failing row can be run again.
  Random rnd(0x5eed01);
  for (const Family& fam : families) {
    for (int row = 0; row < 200; ++row) {
      auto randomDir = [&] {
        Vec d{rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1)};
        // A very short random vector is replaced by Z, because normalising a length near zero is
        // ill-conditioned and zero has no direction at all.
        return Norm(d) < 0.1 ? Vec{0, 0, 1} : Unit(d);
      };
      RotaryGeometry g{{rnd.Uniform(-80, 80), rnd.Uniform(-80, 80), rnd.Uniform(-80, 80)}, randomDir(),
                       {rnd.Uniform(-80, 80), rnd.Uniform(-80, 80), rnd.Uniform(-80, 80)}, randomDir()};
      RtcpPose p = Pose(rnd.Uniform(-300, 300), rnd.Uniform(-300, 300), rnd.Uniform(-300, 300),
                        rnd.Uniform(-180, 180), rnd.Uniform(-180, 180), rnd.Uniform(-180, 180),
                        rnd.Uniform(0, 120));
      RtcpAxisPos first{};
      for (int i = 0; i < 4; ++i) {
        Use(RotaryGeo(fam.values[i], g));
        // The transform gives machine positions from the tip; the matrix model then goes back from
        // those positions to the tip. Comparing with p checks both against each other without
        // stored results.
        RtcpAxisPos m = Rtcp_Transform(p);
        ASSERT_EQ(gRtcp.status, 0);
        if (i == 0) first = m;
        ExpectPos(m, first, 0);  // the four values of a family are one structure
        Vec tip = fam.tip(g, {m[0], m[1], m[2]}, m[3], m[4], p.toolLength);
        ASSERT_NEAR(tip[0], p.x, 1e-6) << "row " << row;
        ASSERT_NEAR(tip[1], p.y, 1e-6) << "row " << row;
        ASSERT_NEAR(tip[2], p.z, 1e-6) << "row " << row;
        // Rotary angles must come through unchanged, hence exact equality and no tolerance.
        EXPECT_EQ(m[3], p.a);
        EXPECT_EQ(m[4], p.b);
        EXPECT_EQ(m[5], p.c);
      }
    }
  }
}

TEST_F(RtcpTransformTest, PassThroughRoundTrip) {
  Random rnd(0x5eed02);
  // 1, 2 and 4 surround the D value 3, and 375 is just below the E value 376.
  const int32_t none[] = {0, 1, 2, 4, 100, 375};
  for (int row = 0; row < 120; ++row) {
    // The offsets are not zero, so a structure applied by mistake would shift the result. The
    // index runs through the six values, 20 rows each.
    Use(RotaryGeo(none[row % 6], {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {0, 0, 0}}));
    RtcpPose p = Pose(rnd.Uniform(-300, 300), rnd.Uniform(-300, 300), rnd.Uniform(-300, 300),
                      rnd.Uniform(-180, 180), rnd.Uniform(-180, 180), 0, rnd.Uniform(0, 50));
    RtcpAxisPos m = Rtcp_Transform(p);
    ExpectPos(m, {p.x, p.y, p.z + p.toolLength, p.a, p.b, 0}, 0);
  }
}

}  // namespace
