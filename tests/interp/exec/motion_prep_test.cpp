// Motion preparation: positions, the line and arc entries in plane order,
// arc centres from R and from I/J/K, the end snap, the ring push, and axes
// that do not take part in the move.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/interp/block_fixture.h"

namespace {

using Five = std::array<double, 5>;

class MotionPrepTest : public BlockFixture {
 protected:
  // Steps 9, 11 and 12 of the block pipeline for one G0..G3 block with the
  // words set by Words(); the ring is emptied first as compensation would.
  int32_t Move(int g, bool keepRing = false) {
    if (!keepRing) gCompRingCount = 0;
    gModalG[1] = g;
    Interp_ProgramPosition();
    Interp_TargetPosition();
    int32_t r = g <= 1 ? Interp_CheckLine() : Interp_CheckArc();
    if (r == 0) {
      CompRingEntry e{};
      r = g <= 1 ? Interp_LineEntry(e) : Interp_ArcEntry(e);
      if (r == 0) r = Interp_PushCompEntry(e);
      if (r == 0) r = Interp_UpdateMachinePos();
    }
    ClearBlock();
    return r;
  }
  static const CompRingEntry& Newest() { return gCompRing[CutComp_RingIndex(gCompRingCount)]; }
  static const CompSegment& Seg() { return Newest().seg; }
};

TEST_F(MotionPrepTest, IncrementalTargetAndLineEntry) {
  gMachinePos[0] = 10;
  gAbsoluteMode = 0;  // G91
  Words({{WORD_X, 5}});
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(gTargetPos[0], 15);
  EXPECT_EQ(Seg().kind, COMP_KIND_LINE);
  EXPECT_EQ(Seg().motion, 1);
  EXPECT_EQ(Seg().start[0], 10);
  EXPECT_EQ(Seg().end[0], 15);
  EXPECT_EQ(gMachinePos[0], 15);
}

TEST_F(MotionPrepTest, LineWithoutAxisWordsStandsStill) {
  gMachinePos = {1, 2, 3, 0, 0};
  Words({{WORD_F, 100}});
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(Seg().start, Seg().end);
  EXPECT_EQ(gCompRingCount, 1);
}

TEST_F(MotionPrepTest, ProgramPositionSeesAllFourOffsetsAndRecordsThem) {
  gWorkOffsets[1][0] = 100;
  gWorkOffset[0] = 100;  // G54 X 100
  gToolOffset[1] = 1;
  gToolLenOffset[2] = 20;
  gLocalShift[0] = 5;
  gMachinePos = {150, 0, 0, 0, 0};
  Words({{WORD_X, 60}});
  ASSERT_EQ(Move(0), 0);
  EXPECT_EQ(gProgramPos, (Five{45, -1, -20, 0, 0}));
  EXPECT_EQ(Seg().end[0], 165) << "machine = program target + offsets";
  EXPECT_EQ(gBlockState.workOffsetNow[0], 100);
  EXPECT_EQ(gBlockState.localShiftNow[0], 5);
  EXPECT_EQ(gBlockState.toolOffsetNow[1], 1);
  EXPECT_EQ(gBlockState.toolLenOffsetNow[2], 20);

  gLocalShift[0] = 0;
  gMachinePos[0] = 150;
  Words({{WORD_X, 60}});
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(gMachinePos[0], 160);
}

struct ArcCase {
  const char* name;
  int g;
  std::vector<std::pair<int, double>> words;
  int32_t result;
  Five end;  // machine order, checked when result is 0
  double cx, cy, radius;
};

class ArcTable : public MotionPrepTest, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(ArcTable, FromOrigin) {
  const ArcCase& c = GetParam();
  for (auto [w, v] : c.words) Words({{w, v}});
  const int32_t before = gCompRingCount;
  ASSERT_EQ(Move(c.g, true), c.result);
  if (c.result != 0) {
    EXPECT_EQ(gCompRingCount, before) << "nothing queued";
    EXPECT_EQ(gMachinePos, (Five{0, 0, 0, 0, 0}));
    return;
  }
  EXPECT_EQ(Seg().kind, COMP_KIND_ARC);
  EXPECT_NEAR(Seg().centre[0], c.cx, 1e-12);
  EXPECT_NEAR(Seg().centre[1], c.cy, 1e-12);
  EXPECT_NEAR(Newest().radius, c.radius, 1e-12);
  for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(gMachinePos[a], c.end[a]) << a;
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcTable,
    ::testing::Values(
        ArcCase{"EndOnCircleKept", 2, {{WORD_X, 10}, {WORD_Y, 0}, {WORD_I, 5}, {WORD_J, 0}}, 0, {10, 0, 0}, 5, 0, 5},
        ArcCase{"EndSnapped", 2, {{WORD_X, 10}, {WORD_Y, 0.001}, {WORD_I, 5}, {WORD_J, 0}}, 0,
                {5 + std::sqrt(25 - 1e-6), 0.001, 0}, 5, 0, 5},
        ArcCase{"FullCircle", 2, {{WORD_I, 5}}, 0, {0, 0, 0}, 5, 0, 5},
        ArcCase{"Helix", 3, {{WORD_I, 5}, {WORD_Z, -2}}, 0, {0, 0, -2}, 5, 0, 5},
        ArcCase{"OffsetWithR", 2, {{WORD_X, 10}, {WORD_Y, 0}, {WORD_I, 5}, {WORD_R, 5}}, 53, {}, 0, 0, 0},
        // An end point without centre or radius names no arc: refused, never a
        // block that moves nowhere and leaves the next one to cut from its start.
        ArcCase{"NoCentreWord", 2, {{WORD_X, 10}, {WORD_Y, 0}}, 53, {}, 0, 0, 0},
        ArcCase{"KeptCoordinateOutsideCircle", 2, {{WORD_X, 11}, {WORD_Y, 7}, {WORD_I, 5}}, 53, {}, 0, 0, 0},
        ArcCase{"ZeroRadius", 2, {{WORD_X, 10}, {WORD_I, 0}, {WORD_J, 0}}, -1, {}, 0, 0, 0},
        // Tolerance ARC_TOLERANCE_ABS + ARC_TOLERANCE_REL x radius: 0.025 at
        // radius 5, 0.12 at radius 100; each row pair lies on both sides.
        ArcCase{"EndOffOutsideWithin", 2, {{WORD_X, 10.024}, {WORD_Y, 0}, {WORD_I, 5}}, 0, {10, 0, 0}, 5, 0, 5},
        ArcCase{"EndOffOutsideBeyond", 2, {{WORD_X, 10.026}, {WORD_Y, 0}, {WORD_I, 5}}, 53, {}, 0, 0, 0},
        ArcCase{"EndOffInsideWithin", 2, {{WORD_X, 9.976}, {WORD_Y, 0}, {WORD_I, 5}}, 0, {10, 0, 0}, 5, 0, 5},
        ArcCase{"EndOffInsideBeyond", 2, {{WORD_X, 9.974}, {WORD_Y, 0}, {WORD_I, 5}}, 53, {}, 0, 0, 0},
        ArcCase{"EndOffSidewaysWithin", 2, {{WORD_X, 10}, {WORD_Y, 0.49}, {WORD_I, 5}}, 0,
                {5 + std::sqrt(25 - 0.49 * 0.49), 0.49, 0}, 5, 0, 5},
        ArcCase{"EndOffSidewaysBeyond", 2, {{WORD_X, 10}, {WORD_Y, 0.51}, {WORD_I, 5}}, 53, {}, 0, 0, 0},
        ArcCase{"EndOffByATenth", 2, {{WORD_X, 10}, {WORD_Y, 1}, {WORD_I, 5}, {WORD_J, 0}}, 53, {}, 0, 0, 0},
        ArcCase{"LargeRadiusEndWithin", 3, {{WORD_X, 200.11}, {WORD_I, 100}}, 0, {200, 0, 0}, 100, 0, 100},
        ArcCase{"LargeRadiusEndBeyond", 3, {{WORD_X, 200.13}, {WORD_I, 100}}, 53, {}, 0, 0, 0},
        ArcCase{"RShortWithin", 2, {{WORD_X, 10}, {WORD_Y, 0}, {WORD_R, 4.98}}, 0, {10, 0, 0}, 5, 0, 5},
        ArcCase{"RShortBeyond", 2, {{WORD_X, 10}, {WORD_Y, 0}, {WORD_R, 4.97}}, 53, {}, 0, 0, 0},
        ArcCase{"NegativeRShortWithin", 3, {{WORD_X, 10}, {WORD_Y, 0}, {WORD_R, -4.98}}, 0, {10, 0, 0}, 5, 0, 5},
        ArcCase{"NegativeRShortBeyond", 3, {{WORD_X, 10}, {WORD_Y, 0}, {WORD_R, -4.97}}, 53, {}, 0, 0, 0},
        ArcCase{"LargeRShortWithin", 2, {{WORD_X, 200}, {WORD_R, 99.89}}, 0, {200, 0, 0}, 100, 0, 100},
        ArcCase{"LargeRShortBeyond", 2, {{WORD_X, 200}, {WORD_R, 99.87}}, 53, {}, 0, 0, 0},
        ArcCase{"RThreeTimesTooShort", 2, {{WORD_X, 30}, {WORD_Y, 0}, {WORD_R, 5}}, 53, {}, 0, 0, 0},
        ArcCase{"RBackToStart", 2, {{WORD_R, 10}}, 53, {}, 0, 0, 0},
        ArcCase{"RTiny", 2, {{WORD_X, 10}, {WORD_R, 1e-12}}, -1, {}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionPrepTest, SignOfRPicksTheSideOfTheChord) {
  double cy[2];
  const double radii[2] = {10, -10};
  for (int k = 0; k < 2; ++k) {
    gMachinePos.fill(0);
    Words({{WORD_X, 10}, {WORD_Y, 0}, {WORD_R, radii[k]}});
    ASSERT_EQ(Move(2), 0);
    EXPECT_NEAR(Seg().centre[0], 5, 1e-9);
    EXPECT_NEAR(Newest().radius, 10, 1e-12);
    EXPECT_NEAR(std::hypot(Seg().centre[0], Seg().centre[1]), 10, 1e-9) << "start lies on the circle";
    cy[k] = Seg().centre[1];
  }
  EXPECT_LT(cy[0] * cy[1], 0) << cy[0] << " " << cy[1];
}

// An end within the tolerance is moved onto the circle. A point with the
// start's first coordinate is taken as the start itself when it is on the
// start's side (a full circle), else mirrored to the other side.
TEST_F(MotionPrepTest, EndSnapWithinTolerance) {
  struct Case {
    double x, y;
    Five end;
  };
  // Centre (3, 4) from the origin: a = -3, b = -4, radius 5.
  const Case cases[] = {
      {0, -0.001, {0, 0, 0}},  // a = c, b*d > 0: full circle
      {0, 8.001, {0, 8, 0}},   // a = c, b*d < 0: (a, -b)
      {6.001, 0, {6, 0, 0}},   // b = d, a*c < 0: (-a, b)
      {3.01, 9, {3.01, 4 + std::sqrt(25 - 0.01 * 0.01), 0}},  // keeps x, y recomputed
  };
  for (const Case& c : cases) {
    gMachinePos.fill(0);
    Words({{WORD_X, c.x}, {WORD_Y, c.y}, {WORD_I, 3}, {WORD_J, 4}});
    ASSERT_EQ(Move(2), 0);
    EXPECT_NEAR(gMachinePos[0], c.end[0], 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(gMachinePos[1], c.end[1], 1e-12) << c.x << "," << c.y;
  }
  gMachinePos.fill(0);
  Words({{WORD_X, 3}, {WORD_Y, 100}, {WORD_I, 3}, {WORD_J, 4}});
  EXPECT_EQ(Move(2), 53) << "a far-off end is no longer moved onto the circle";
}

TEST_F(MotionPrepTest, PlaneOrderAndDirectionPerPlane) {
  struct Case {
    int plane, g;
    int32_t motion;
    Five start;
  };
  const Case cases[] = {
      {17, 2, 0, {1, 2, 3, 0, 0}}, {17, 3, 1, {1, 2, 3, 0, 0}},
      {18, 2, 1, {1, 3, 2, 0, 0}}, {18, 3, 0, {1, 3, 2, 0, 0}},
      {19, 2, 0, {2, 3, 1, 0, 0}}, {19, 3, 1, {2, 3, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    gMachinePos = {1, 2, 3, 0, 0};
    gModalG[2] = c.plane;
    const int centreWord = c.plane == 19 ? WORD_J : WORD_I;  // first plane axis
    Words({{centreWord, 5}});
    ASSERT_EQ(Move(c.g), 0) << c.plane;
    EXPECT_EQ(Seg().plane, c.plane - 17);
    EXPECT_EQ(Seg().motion, c.motion) << "G" << c.g << " in G" << c.plane;
    EXPECT_EQ(Seg().start, c.start) << c.plane;
    EXPECT_EQ(Seg().centre[0], c.start[0] + 5);
    EXPECT_EQ(gMachinePos, (Five{1, 2, 3, 0, 0})) << "full circle: back in machine order";
  }
  gModalG[2] = 18;
  gMachinePos = {1, 2, 3, 0, 0};
  Words({{WORD_X, 4}, {WORD_Y, 7}, {WORD_Z, 5}});
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(Seg().end, (Five{4, 5, 7, 0, 0}));
  EXPECT_EQ(gMachinePos, (Five{4, 7, 5, 0, 0}));
}

TEST_F(MotionPrepTest, BadPlaneBadMotionAndFullRing) {
  gModalG[2] = 20;
  EXPECT_EQ(Move(1), 54);
  EXPECT_EQ(Move(2), 54) << "the arc check passes a bad plane on to the builder";
  gModalG[2] = 17;

  CompRingEntry e{};
  gModalG[1] = 1;
  EXPECT_EQ(Interp_ArcEntry(e), 51);

  gCompRingStart = 3;
  gCompRingCount = 0;
  for (int n = 1; n <= 5; ++n) {
    e.seg.feed = n;
    ASSERT_EQ(Interp_PushCompEntry(e), 0);
  }
  EXPECT_EQ(gCompRing[3].seg.feed, 1);
  EXPECT_EQ(gCompRing[2].seg.feed, 5) << "wraps round";
  e.seg.feed = 6;
  EXPECT_EQ(Interp_PushCompEntry(e), 55);
  EXPECT_EQ(gCompRingCount, 5);
  for (const auto& slot : gCompRing) EXPECT_NE(slot.seg.feed, 6);
}

TEST_F(MotionPrepTest, AxesThatDoNotTakePartDoNotMove) {
  Words({{WORD_X, 10}});
  ASSERT_EQ(Move(1), 0);
  gAxisEnabled[0] = 0;  // #1800 = 0
  gMachinePos[0] = 10;
  gTargetPos[0] = 25;  // a stale target from earlier
  Words({{WORD_Y, 5}});
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(Seg().end[0] - Seg().start[0], 0);
  EXPECT_EQ(Seg().end[1], 5);
  EXPECT_EQ(gMachinePos[0], 10);

  gAxisEnabled[0] = 1;
  gSpindleAxis = 2;
  Param_Set(PARAM_SPINDLE_MODE, 1);  // Z is the spindle, driven as an axis
  gTargetPos[2] = 40;
  Words({{WORD_Z, 30}, {WORD_X, 1}});
  ASSERT_EQ(Move(1), 0);
  EXPECT_EQ(Seg().end[2], Seg().start[2]);
  EXPECT_EQ(gMachinePos, (Five{1, 5, 0, 0, 0}));
}

}  // namespace
