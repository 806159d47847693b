// The walk of a tool-centre-point line: step counts, sub-pulse carry, the
// hand-over to the queue (recorded by the fake), the pickup move, the tip
// staying on the programmed line for every structure, pulses adding up over
// chained lines, the refusals with error 58, stops and arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "planner/geometry.h"
#include "tests/fakes/fake_seg_plan.h"
#include "tests/planner/rtcp_models.h"

using namespace rtcp_test;

namespace {

// One pulse is 0.001 on a length axis and 0.0001 degree on a rotary axis; the rounding
// expectations below follow from these two scales.
constexpr double kLengthPpu = 1000;  // pulses per unit on length axes
constexpr double kAnglePpu = 10000;  // pulses per degree on rotary axes and joints
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Lines are built by Line, walked by Rtcp_StartLine and read back from gFakeLineCalls. The walk's
// own state stays in gRtcp, so tests that loop over cases have to reset it themselves.
class RtcpWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRtcp = RtcpState{};
    // This replaces the whole structure, so it must come before SetPpu, which fills in the pulses
    // per unit.
    gFakePlanPara = PlanPara{};
    FakeSegPlan_Reset();
    gAxisCount = 5;
    gStopRequest = 0;
    // The rapid feed is the ceiling for node speeds that the hand-over test checks.
    Param_Set(PARAM_RAPID_FEED, 6000);
    SetPpu({kLengthPpu, kLengthPpu, kLengthPpu, kAnglePpu, kAnglePpu});
  }
  void TearDown() override {
    // The stop request is a global too; left at 1, it would end the walks of whatever test ran
    // next.
    gStopRequest = 0;
    FakeSegPlan_Reset();
  }

  static void SetPpu(const std::array<double, 5>& u) { gFakePlanPara.pulsesPerUnit = u; }
  static void Enable(const std::array<double, 5>& programPos) { Rtcp_Enable(programPos); }

  // A line item to the program point p (machine = program + offsets).
  CompSegment Line(const std::array<double, 5>& p, double feed = 600, const std::array<double, 5>& off = {}) {
    CompSegment s;
    s.kind = COMP_KIND_LINE;
    s.motion = 1;
    s.plane = PLANE_XY;
    s.feed = feed;
    s.state.line = 42;
    s.state.workOffsetNow = off;
    for (size_t a = 0; a < 5; ++a) s.end[a] = p[a] + off[a];
    return s;
  }

  // Turns a recorded move back into whole pulses: a delta of 0.001 at 1000 pulses per unit is 1.
  // Rounding removes only floating-point noise, as the hand-over test checks that deltas are whole
  // pulses.
  static std::array<int64_t, 5> Pulses(const FakeLineCall& c) {
    std::array<int64_t, 5> p{};
    for (size_t a = 0; a < 5; ++a) p[a] = std::llround(c.delta[a] * gFakePlanPara.pulsesPerUnit[a]);
    return p;
  }
};

// These positions exclude the work offsets, unlike the start positions passed to the queue.
std::array<double, 5> AxisPos() {
  std::array<double, 5> p{};
  for (size_t a = 0; a < 5; ++a) p[a] = gRtcp.axes[a].axisPos;
  return p;
}

// Value 0 is a pass-through, so axis deltas equal path steps. Length 10 with step 3 gives three
// full steps and a rest of 1; a step longer than the line is cut to the line; length 0 succeeds
// without queueing anything.
TEST_F(RtcpWalkTest, StepCountsAndTheLastShortStep) {
  struct Row {
    double length, step;
    std::vector<double> deltas;
  } rows[] = {
      {10, 3, {3, 3, 3, 1}},
      {2, 3, {2}},
      {0, 3, {}},
      {1, 0.25, {0.25, 0.25, 0.25, 0.25}},
  };
  for (const Row& r : rows) {
    gRtcp = RtcpState{};
    FakeSegPlan_Reset();
    Publish(RotaryGeo(0, {}, r.step));
    Enable({0, 0, 0, 0, 0});
    ASSERT_EQ(Rtcp_StartLine(Line({r.length, 0, 0, 0, 0})), 0);
    ASSERT_EQ(gFakeLineCalls.size(), r.deltas.size()) << r.length;
    double x = 0;
    for (size_t i = 0; i < r.deltas.size(); ++i) {
      // Each start must be the sum of the earlier deltas, so consecutive nodes join without a gap.
      EXPECT_DOUBLE_EQ(gFakeLineCalls[i].start[0], x);
      EXPECT_DOUBLE_EQ(gFakeLineCalls[i].delta[0], r.deltas[i]);
      x += r.deltas[i];
    }
    EXPECT_DOUBLE_EQ(gRtcp.axes[RTCP_X].axisPos, r.length);
    EXPECT_DOUBLE_EQ(gRtcp.pose.x, r.length);
    EXPECT_DOUBLE_EQ(gRtcpWalked, r.length);
  }
}

// At 1000 pulses per unit, the first step of 0.0004 is 0.4 pulse and rounds to none. The second
// reaches 0.8, which rounds to 1, so one node of 0.001 goes out.
TEST_F(RtcpWalkTest, SubPulseDifferencesCarryToTheNextStep) {
  Publish(RotaryGeo(0, {}, 0.0004));
  Enable({0, 0, 0, 0, 0});
  ASSERT_EQ(Rtcp_StartLine(Line({0.0008, 0, 0, 0, 0})), 0);
  ASSERT_EQ(gFakeLineCalls.size(), 1u);  // nothing after the first 0.0004
  EXPECT_DOUBLE_EQ(gFakeLineCalls[0].delta[0], 0.001);
  EXPECT_EQ(gFakeLineCalls[0].steps, 1);
  // The axis position records what was queued, not the 0.0008 asked for. The next step is measured
  // from here, which is how the difference of -0.2 pulse carries on.
  EXPECT_DOUBLE_EQ(gRtcp.axes[RTCP_X].axisPos, 0.001);
  // The node covers the tool distance of both steps: 0.001 in 0.0008 / F.
  EXPECT_NEAR(gFakeLineCalls[0].targetSpeed, 600 * 0.001 / 0.0008, 1e-9);
}

TEST_F(RtcpWalkTest, HandOverArgumentsAndTimeAtFeed) {
  const RotaryGeometry g{{5, -10, -60}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  Publish(RotaryGeo(146, g, 0.5));
  const std::array<double, 5> off{1.5, -2, 3, 0, 0};
  Enable({20, 10, 5, 0, 0});
  // The program point does not change, yet the line is needed: a structure takes effect when a
  // line starts. The reset after it leaves only the calls of the line under test.
  ASSERT_EQ(Rtcp_StartLine(Line({20, 10, 5, 0, 0}, 600, off)), 0);  // picks the structure up
  FakeSegPlan_Reset();
  const double F = 900;
  std::array<double, 5> before = AxisPos();
  ASSERT_EQ(Rtcp_StartLine(Line({60, -30, 25, 45, 75}, F, off)), 0);
  // The tool path is sqrt(40² + 40² + 20²) = 60, so a step of 0.5 gives 120 steps.
  ASSERT_GT(gFakeLineCalls.size(), 100u);
  double time = 0;
  std::array<double, 5> pos = before;
  for (const FakeLineCall& c : gFakeLineCalls) {
    EXPECT_EQ(c.motion, 1);
    EXPECT_EQ(c.feed, F);
    EXPECT_EQ(c.blockLine, 42);
    std::array<int64_t, 5> p = Pulses(c);
    int64_t most = 0;
    int lead = 0;
    double len2 = 0;
    for (int a = 0; a < 5; ++a) {
      size_t i = static_cast<size_t>(a);
      EXPECT_NEAR(c.start[i], pos[i] + off[i], 1e-9) << "start is the walked position plus the offsets";
      EXPECT_NEAR(c.delta[i] * gFakePlanPara.pulsesPerUnit[i], static_cast<double>(p[i]), 1e-6);
      // The strict comparison keeps the lowest axis index on a tie, and the dominant axis is
      // expected to follow the same rule.
      if (std::llabs(p[i]) > most) most = std::llabs(p[i]), lead = a;
      pos[i] += c.delta[i];
      // The node length is taken over all five axes, degrees and length units together;
      // targetSpeed refers to this combined length, not to the tool path.
      len2 += c.delta[i] * c.delta[i];
    }
    EXPECT_EQ(c.steps, most);
    EXPECT_EQ(c.dominantAxis, lead);
    EXPECT_LE(c.targetSpeed, 6000 + 1e-9);
    time += std::sqrt(len2) / c.targetSpeed;
  }
  // Whatever the axes have to do, the tool should cover its path at the programmed feed: the node
  // times add up to about 60 / 900 = 0.0667. One percent is left for pulse rounding.
  EXPECT_NEAR(time, gRtcp.pose.lineLength / F, 0.01 * gRtcp.pose.lineLength / F);
}

TEST_F(RtcpWalkTest, QueueResultEndsTheWalk) {
  Publish(RotaryGeo(0, {}, 1));
  Enable({0, 0, 0, 0, 0});
  // The failure index counts from 0: the first step is accepted and the second refused. The fake
  // does not record the refused call, so one call remains, and the queue's result comes back
  // unchanged.
  gFakeLineFailAt = 1;
  gFakeLineResult = 101;
  EXPECT_EQ(Rtcp_StartLine(Line({10, 0, 0, 0, 0})), 101);
  EXPECT_EQ(gFakeLineCalls.size(), 1u);
  EXPECT_DOUBLE_EQ(gRtcp.axes[RTCP_X].axisPos, 1);  // the refused step did not move
}

// Enable leaves the axes at the program position, but family B needs both offsets added even at
// zero angles. The first call must make up that difference of 1+4, 2+5 and 3+6 before the line
// itself begins.
TEST_F(RtcpWalkTest, PickupAfterSwitchOnOfAnOffsetStructure) {
  Publish(RotaryGeo(121, {{1, 2, 3}, {1, 0, 0}, {4, 5, 6}, {0, 1, 0}}, 1));
  Enable({0, 0, 0, 0, 0});
  testing::internal::CaptureStdout();
  ASSERT_EQ(Rtcp_StartLine(Line({10, 0, 0, 0, 0}, 500)), 0);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_GE(gFakeLineCalls.size(), 2u);
  const FakeLineCall& pick = gFakeLineCalls[0];
  for (size_t a = 0; a < 5; ++a) EXPECT_DOUBLE_EQ(pick.start[a], 0);
  EXPECT_DOUBLE_EQ(pick.delta[0], 5);
  EXPECT_DOUBLE_EQ(pick.delta[1], 7);
  EXPECT_DOUBLE_EQ(pick.delta[2], 9);
  // The pickup runs at the feed of the line that triggers it.
  EXPECT_EQ(pick.targetSpeed, 500);
  EXPECT_NE(out.find("pickup"), std::string::npos) << out;
  EXPECT_DOUBLE_EQ(gFakeLineCalls[1].start[0], 5);
  EXPECT_DOUBLE_EQ(gFakeLineCalls[1].delta[0], 1);
  // The program end 10 plus the offset sum 5.
  EXPECT_NEAR(gRtcp.axes[RTCP_X].axisPos, 15, 1e-9);
}

// ---- the tip stays on the programmed line -------------------------------------

struct TipLine {
  const char* name;
  // The geometry is also passed to the tip function, because lambdas without captures are needed
  // for a plain function pointer.
  RtcpGeometry geo;
  std::array<double, 5> ppu;
  std::array<double, 5> from, to;
  // Forward model: the tip reached by five axis values, computed independently of the transform
  // under test.
  Vec (*tip)(const RtcpGeometry&, const std::array<double, 5>&);
};

// The order must match the members of RotaryGeometry: offset and direction of A, then those of B.
RotaryGeometry Rotary(const RtcpGeometry& g) {
  return {g.offset[RTCP_A], g.axisDir[RTCP_A], g.offset[RTCP_B], g.axisDir[RTCP_B]};
}

const std::array<double, 5> kRotaryPpu{kLengthPpu, kLengthPpu, kLengthPpu, kAnglePpu, kAnglePpu};

// The scale shows what an axis is: kAnglePpu marks a rotary axis or joint. D has joints on its
// first two axes and a length on the third, while E and F have joints on all five. The test uses
// this to find the axes that turn.
const TipLine kTipLines[] = {
    {"A", RotaryGeo(146, {{5, -10, -60}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}}), kRotaryPpu, {20, 10, 5, 0, 0},
     {60, -30, 25, 45, 75},
     [](const RtcpGeometry& g, const std::array<double, 5>& m) { return TipFamilyA(Rotary(g), {m[0], m[1], m[2]}, m[3], m[4], 0); }},
    {"B", RotaryGeo(112, {{0, 0, 40}, {1, 0, 0}, {0, 0, 80}, {0, 1, 0}}), kRotaryPpu, {0, 0, 0, 0, 0},
     {50, 40, -20, 60, -40},
     [](const RtcpGeometry& g, const std::array<double, 5>& m) { return TipFamilyB(Rotary(g), {m[0], m[1], m[2]}, m[3], m[4], 0); }},
    {"C", RotaryGeo(124, {{0, 0, 60}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}}), kRotaryPpu, {30, 20, 0, 0, 0},
     {-20, 50, 10, 50, 90},
     [](const RtcpGeometry& g, const std::array<double, 5>& m) { return TipFamilyC(Rotary(g), {m[0], m[1], m[2]}, m[3], m[4], 0); }},
    {"D", ArmDGeo(100, 100), {kAnglePpu, kAnglePpu, kLengthPpu, kAnglePpu, kAnglePpu}, {150, 30, 0, 0, 0},
     {40, 140, 10, 30, 0},
     [](const RtcpGeometry& g, const std::array<double, 5>& m) {
       return TipFamilyD(g.offset[RTCP_X][1], g.offset[RTCP_Y][1], {m[0], m[1], m[2], m[3], m[4], 0});
     }},
    {"E", ArmGeo(376), {kAnglePpu, kAnglePpu, kAnglePpu, kAnglePpu, kAnglePpu}, {300, 100, 300, 0, 0},
     {100, 300, 400, 30, 20},
     [](const RtcpGeometry&, const std::array<double, 5>& m) {
       return ArmChain(kArm, {m[0], m[1], m[2], m[3], m[4], 0}, 0, {0, 0, -kWrist});
     }},
    {"F", ArmGeo(378, kArm, kWrist, {0, 0, -20}), {kAnglePpu, kAnglePpu, kAnglePpu, kAnglePpu, kAnglePpu},
     {300, 100, 300, 0, 0}, {150, 320, 380, -25, 30},
     [](const RtcpGeometry&, const std::array<double, 5>& m) {
       return ArmChain(kArm, {m[0], m[1], m[2], m[3], m[4], 0}, 0, {0, 0, -20});
     }},
};

// The clamp measures points past an end to that end: for the segment from (0,0,0) to (10,0,0),
// point (13,4,0) gives t = 1.3, clamped to 1, and distance 5. The two ends must differ, or the
// division is 0/0.
double DistanceToSegment(const Vec& p, const Vec& a, const Vec& b) {
  Vec ab = Sub(b, a);
  double t = std::clamp(Dot(Sub(p, a), ab) / Dot(ab, ab), 0.0, 1.0);
  return Norm(Sub(p, Add(a, Scale(ab, t))));
}

TEST_F(RtcpWalkTest, TipStaysOnTheProgrammedLineForEveryStructure) {
  for (const TipLine& t : kTipLines) {
    // The fine step must hold the line; 1e6 exceeds every line and makes a single node. The coarse
    // run shows that the measurement does notice a tip that leaves the line.
    for (double step : {0.5, 1e6}) {
      gRtcp = RtcpState{};
      FakeSegPlan_Reset();
      SetPpu(t.ppu);
      RtcpGeometry geo = t.geo;
      geo.step = step;
      Publish(geo);
      // Switch on, and a short first line whose pickup brings the axes to the
      // structure's positions; the line under test starts where it ends.
      Enable(t.from);
      std::array<double, 5> from = t.from;
      // The shift gives the first line some length of its own. Distances are later measured from
      // this point, not from t.from.
      from[0] += 0.01;
      ASSERT_EQ(Rtcp_StartLine(Line(from)), 0) << t.name;
      FakeSegPlan_Reset();
      std::array<double, 5> startJoints = AxisPos();
      ASSERT_EQ(Rtcp_StartLine(Line(t.to)), 0) << t.name;
      ASSERT_FALSE(gFakeLineCalls.empty());
      double worst = 0;
      for (const FakeLineCall& c : gFakeLineCalls) {
        // Dividing by 19 puts the first and last of the 20 samples exactly on the node's ends. In
        // between, the axes move linearly, which is where the tip bows away from the line.
        for (int i = 0; i < 20; ++i) {
          std::array<double, 5> m{};
          for (size_t a = 0; a < 5; ++a) m[a] = c.start[a] + c.delta[a] * i / 19.0;
          Vec tip = t.tip(geo, m);
          worst = std::max(worst, DistanceToSegment(tip, {from[0], from[1], from[2]}, {t.to[0], t.to[1], t.to[2]}));
        }
      }
      double turned = 0;
      for (size_t a = 0; a < 5; ++a) {
        if (t.ppu[a] == kAnglePpu) turned = std::max(turned, std::fabs(gRtcp.axes[a].axisPos - startJoints[a]));
      }
      // Guards the test itself: with little rotation the tip would stay close to the line even
      // without small steps.
      EXPECT_GE(turned, 30) << t.name;
      if (step < 1) {
        EXPECT_LE(worst, 0.005) << t.name;
      } else {
        EXPECT_GT(worst, 2) << t.name << ": one straight machine move leaves the line";
      }
    }
  }
}

// ---- pulses add up over chained lines ------------------------------------------

TEST_F(RtcpWalkTest, PulsesAddUpOverChainedRandomLines) {
  Random rnd(0x5eed06);
  // Any orientation is allowed here, since the rotary structures have no reach limit.
  auto pointA = [&] {
    return std::array<double, 5>{rnd.Uniform(-100, 100), rnd.Uniform(-100, 100), rnd.Uniform(-50, 50),
                                 rnd.Uniform(-90, 90), rnd.Uniform(-180, 180)};
  };
  // The radius stays at or below sqrt(120² + 100²) = 156.2, within the reach of 200 of two links
  // of 100, and x >= 40 keeps it off the base axis. The ranges form a box, so a straight line
  // between two points cannot leave it either.
  auto pointD = [&] {
    return std::array<double, 5>{rnd.Uniform(40, 120), rnd.Uniform(-100, 100), rnd.Uniform(-50, 50),
                                 rnd.Uniform(-90, 90), rnd.Uniform(-90, 90)};
  };
  auto pointE = [&] {
    return std::array<double, 5>{rnd.Uniform(200, 400), rnd.Uniform(-100, 200), rnd.Uniform(200, 400),
                                 rnd.Uniform(-30, 30), rnd.Uniform(-30, 30)};
  };
  struct Case {
    RtcpGeometry geo;
    std::array<double, 5> ppu;
    std::function<std::array<double, 5>()> point;
  } cases[] = {
      {RotaryGeo(154, {{5, -10, -60}, {1, 0, 0}, {3, 4, 5}, {0, 0, 1}}, 0.7), kRotaryPpu, pointA},
      {RotaryGeo(131, {{0, 0, 40}, {1, 0, 0}, {0, 0, 80}, {0, 1, 0}}, 0.7), {1000, 800, 1250, 3600, 1000}, pointA},
      {ArmDGeo(100, 100, 0.7), {kAnglePpu, kAnglePpu, kLengthPpu, kAnglePpu, kAnglePpu}, pointD},
      {ArmGeo(376, kArm, kWrist, {0, 0, 0}, 0.7), {3000, 3000, 3000, 3000, 3000}, pointE},
  };
  for (const Case& cs : cases) {
    gRtcp = RtcpState{};
    SetPpu(cs.ppu);
    Publish(cs.geo);
    Enable(cs.point());
    for (int line = 0; line < 50; ++line) {
      FakeSegPlan_Reset();
      // Taken before the line, so the sum below includes a pickup move if there is one.
      std::array<double, 5> before = AxisPos();
      ASSERT_EQ(Rtcp_StartLine(Line(cs.point(), 1000)), 0) << "line " << line;
      // After the walk the pose is the end of the line, so this is the unrounded axis target.
      RtcpAxisPos target = Rtcp_Transform(gRtcp.pose);
      ASSERT_EQ(gRtcp.status, 0);
      std::array<int64_t, 5> sum{};
      for (const FakeLineCall& c : gFakeLineCalls) {
        std::array<int64_t, 5> p = Pulses(c);
        for (size_t a = 0; a < 5; ++a) sum[a] += p[a];
      }
      for (size_t a = 0; a < 5; ++a) {
        // Each node is rounded from the position already queued. After n pulses the last node adds
        // round(x - n), so the sum is round(x) for the whole line, however many steps it had.
        // Rounding each step by itself would drift.
        EXPECT_EQ(sum[a], std::llround((target[a] - before[a]) * cs.ppu[a])) << "axis " << a << " line " << line;
        // Half a pulse is the limit after the fiftieth line as after the first: errors do not pile
        // up from line to line.
        EXPECT_LE(std::fabs(gRtcp.axes[a].axisPos - target[a]) * cs.ppu[a], 0.5 + 1e-6) << "axis " << a;
      }
      // A wrong carry would fail on nearly every following line, so the first failing line ends
      // the test.
      if (HasFailure()) return;
    }
  }
}

TEST_F(RtcpWalkTest, RebuildDuringAWalkTakesEffectAtTheNextLine) {
  const RtcpGeometry before = RotaryGeo(146, {{5, -10, -60}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, 0.5);
  Publish(before);
  Enable({20, 10, 5, 0, 0});
  ASSERT_EQ(Rtcp_StartLine(Line({20, 10, 5, 0, 0})), 0);
  RtcpPose target = Pose(60, -30, 25, 45, 75, 0);
  // Must be computed before the walk, while the old structure is still the one in use; the hook
  // publishes another halfway.
  RtcpAxisPos expected = Rtcp_Transform(target);
  gFakeLineHook = [](int index) {
    // Publishing from inside a queue call puts the rebuild in the middle of the walk. The
    // remaining steps must still use the structure and step size picked up at the start of the
    // line, or the axes would jump between two geometries.
    if (index == 2) Publish(RotaryGeo(100, {{50, 50, 50}, {0, 1, 0}, {9, 9, 9}, {1, 0, 0}}, 3));
  };
  ASSERT_EQ(Rtcp_StartLine(Line({60, -30, 25, 45, 75})), 0);
  for (size_t a = 0; a < 5; ++a) EXPECT_NEAR(gRtcp.axes[a].axisPos, expected[a], 1e-3) << a;
  EXPECT_EQ(gRtcp.machineType, 7546);
  // The program point is unchanged, and even so starting the line takes over the new type and
  // step.
  ASSERT_EQ(Rtcp_StartLine(Line({60, -30, 25, 45, 75})), 0);
  EXPECT_EQ(gRtcp.machineType, 7500);
  EXPECT_EQ(gRtcp.step, 3);
}

// ---- refusals -----------------------------------------------------------------

TEST_F(RtcpWalkTest, UncomputableLinesGive58WithOneLineAndNothingQueued) {
  // Turning about a zero vector is undefined, and a length of 1.002 would scale the turned vector;
  // both must be refused, even though the second yields finite numbers.
  RtcpGeometry noAxisDir = RotaryGeo(145, {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
  RtcpGeometry slightlyOff = RotaryGeo(145, {{1, 2, 3}, {0, 0, 1.002}, {0, 0, 0}, {0, 0, 1}});
  struct Row {
    const char* what;
    RtcpGeometry geo;
    std::array<double, 5> from, to;
  } rows[] = {
      {"step 0", RotaryGeo(0, {}, 0), {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}},
      {"step -1", RotaryGeo(0, {}, -1), {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}},
      {"step NaN", RotaryGeo(0, {}, kNaN), {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}},
      {"step far too small", RotaryGeo(0, {}, 1e-9), {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}},
      {"target NaN", RotaryGeo(0, {}, 1), {0, 0, 0, 0, 0}, {kNaN, 0, 0, 0, 0}},
      {"E beyond reach", ArmGeo(376), {300, 100, 300, 0, 0}, {2000, 0, 300, 0, 0}},
      {"E inside |Lu-L3|", ArmGeo(376), {300, 100, 300, 0, 0}, {60, 0, 210, 0, 0}},
      {"F beyond reach", ArmGeo(378, kArm, kWrist, {0, 0, -20}), {300, 100, 300, 0, 0}, {1500, 900, 300, 0, 0}},
      {"F fy 0", ArmGeo(378, {50, 300, 400, 0, 350}, kWrist, {0, 0, -20}), {300, 100, 300, 0, 0}, {310, 100, 300, 0, 0}},
      {"D at the base axis", ArmDGeo(100, 100), {100, 50, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"D beyond reach", ArmDGeo(100, 100), {100, 50, 0, 0, 0}, {250, 0, 0, 0, 0}},
      {"A axis direction unset", noAxisDir, {0, 0, 0, 0, 0}, {10, 0, 0, 10, 0}},
      {"A axis direction not a unit vector", slightlyOff, {0, 0, 0, 0, 0}, {10, 0, 0, 10, 0}},
  };
  for (const Row& r : rows) {
    // A fresh state for each row, so that neither a structure nor a position of the row before is
    // carried along.
    gRtcp = RtcpState{};
    FakeSegPlan_Reset();
    Publish(r.geo);
    Enable(r.from);
    // A refusal must leave the axes where they were: the target is checked before the pickup, so
    // not even that move may be queued.
    std::array<double, 5> before = AxisPos();
    testing::internal::CaptureStdout();
    int32_t res = Rtcp_StartLine(Line(r.to));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(res, 58) << r.what;
    EXPECT_TRUE(gFakeLineCalls.empty()) << r.what;
    EXPECT_EQ(AxisPos(), before) << r.what;
    // Exactly one message per refused line, ended by a single newline.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << r.what << ": " << out;
    EXPECT_NE(out.find("line 42"), std::string::npos) << out;
    EXPECT_NE(out.find("cannot be computed"), std::string::npos) << out;
  }
}

// The end point is as reachable as the start, so the check of the target passes and the failure
// only shows during the walk. Unlike the refusals above, the steps already queued remain.
TEST_F(RtcpWalkTest, LineThroughAnUnreachableZoneStopsAtTheFailingStep) {
  // Links 100 and 60 cannot fold closer than 40 to the base axis.
  SetPpu({kAnglePpu, kAnglePpu, kLengthPpu, kAnglePpu, kAnglePpu});
  Publish(ArmDGeo(100, 60));
  Enable({80, 10, 0, 0, 0});
  testing::internal::CaptureStdout();
  EXPECT_EQ(Rtcp_StartLine(Line({-80, 10, 0, 0, 0})), 58);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("unreachable"), std::string::npos) << out;
  // At x = 39 the radius is sqrt(39² + 10²) = 40.3, just outside the limit of 40; at x = 38 it is
  // 39.3 and the step fails. From 80 down to 39 the tool has walked 41.
  EXPECT_GT(gFakeLineCalls.size(), 10u);  // pickup and the steps before the zone stay queued
  for (const FakeLineCall& c : gFakeLineCalls) {
    for (size_t a = 0; a < 5; ++a) {
      // An arm angle for an unreachable point comes out as NaN; none of it may reach the queue or
      // the axis positions.
      EXPECT_TRUE(std::isfinite(c.start[a]) && std::isfinite(c.delta[a]));
    }
    EXPECT_TRUE(std::isfinite(c.targetSpeed));
  }
  for (double p : AxisPos()) EXPECT_TRUE(std::isfinite(p));
  // |x| < 38.7 is out of reach along y = 10: the walk ends at x = 39.
  EXPECT_DOUBLE_EQ(gRtcpWalked, 41);
}

// The whole line is 0.1 pulse, so no step would ever call the queue. The walk has to look at the
// stop request itself, or it would run through every step before reacting.
TEST_F(RtcpWalkTest, StopIsSeenAtEveryStepOfASubPulseWalk) {
  Publish(RotaryGeo(0, {}, 1e-10));
  Enable({0, 0, 0, 0, 0});
  gStopRequest = 1;
  // The same result as a queue that refuses a node. The tiny step is accepted here, while 1e-9
  // over a length of 10 is refused: the number of steps decides, not the step size.
  EXPECT_EQ(Rtcp_StartLine(Line({0.0001, 0, 0, 0, 0})), 101);  // a 10^6-step walk
  EXPECT_EQ(gRtcpWalked, 0);
  EXPECT_TRUE(gFakeLineCalls.empty());
}

// ---- arcs while the mode is on ----------------------------------------------------

TEST_F(RtcpWalkTest, ArcMovesThePoseAndTheAxesOn) {
  Publish(RotaryGeo(0, {}, 1));
  const std::array<double, 5> off{1, 2, 3, 0, 0};
  Enable({0, 0, 0, 0, 0});
  CompSegment arc;
  arc.kind = COMP_KIND_ARC;
  arc.plane = PLANE_XZ;  // plane order X, Z, Y
  // Start and end are in plane order, the offsets in axis order. The end is X 11.0004, Z 3, Y 12;
  // less the offsets 1, 2 and 3 the program point is X 10.0004, Y 10, Z 0. Reading it in axis
  // order would swap Y and Z.
  arc.start = {1, 3, 2, 0, 0};
  arc.end = {11.0004, 3, 12, 0, 0};
  arc.state.workOffsetNow = off;
  Rtcp_FollowArc(arc);
  EXPECT_NEAR(gRtcp.pose.x, 10.0004, 1e-12);
  EXPECT_NEAR(gRtcp.pose.y, 10, 1e-12);
  // 10.0004 is 10000.4 pulses, rounded to 10000. The pose keeps the exact value, so the rest is
  // available to the next line.
  EXPECT_NEAR(gRtcp.axes[RTCP_X].axisPos, 10, 1e-12);  // whole pulses
  EXPECT_NEAR(gRtcp.axes[RTCP_Y].axisPos, 10, 1e-12);
  ASSERT_EQ(Rtcp_StartLine(Line({20, 10, 0, 0, 0}, 600, off)), 0);
  ASSERT_FALSE(gFakeLineCalls.empty());
  EXPECT_NEAR(gFakeLineCalls[0].start[0], 11, 1e-12);  // where the arc ended
  EXPECT_NEAR(gFakeLineCalls[0].start[1], 12, 1e-12);
  EXPECT_NEAR(gRtcp.axes[RTCP_X].axisPos, 20, 1e-12);

  gRtcp.pose.active.store(0);  // off: arcs are none of the mode's business
  // The same arc would put X back at 10 if it were followed; 20 shows that it was ignored.
  Rtcp_FollowArc(arc);
  EXPECT_NEAR(gRtcp.axes[RTCP_X].axisPos, 20, 1e-12);
}

}  // namespace
